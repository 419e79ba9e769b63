// libFuzzer target: dividing an arbitrary file writes only <module>.my pieces and mib.log
// into the output directory, each piece a listed module, and leaves the source alone.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "regularize/mib_file_divide.h"

namespace {

using namespace fuzz_support;

// <root>/in holds the source, <root>/out receives the pieces.
struct Scratch : fuzz_support::ScratchTree {
  Scratch() : ScratchTree("divide_fuzz", {"in", "out"}) {}
  std::string in = dir(0), out = dir(1), source = platform::JoinPath(dir(0), "f.txt");
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Scratch s;  // removed with the static objects at exit

  ResetRunState();
  theMibChktbl.m_strInputDir = s.in;
  theMibChktbl.m_strOutputDir = s.out;
  theMibChktbl.m_strLogFile = platform::JoinPath(s.out, "mib.log");
  theMibChktbl.m_lstCompiledMib = {"SNMPv2-SMI", "SNMPv2-TC", "RFC1155-SMI"};
  OutputMibDir = s.out;

  const std::string input(reinterpret_cast<const char*>(data), size);
  WriteBytes(s.source, input);

  std::vector<std::string> listed;
  {
    CMibFileDivide divide(s.source, s.out);
    Check(divide.Execute() && divide.WriteLog(), "divide and log succeed");
    listed = divide.m_lstDivideFile;
  }

  // Nothing beside the two directories, the source untouched, and in the output only
  // the log and the listed pieces: no scratch file left, no name that escapes.
  Check(Names(s.root()) == std::vector<std::string>{"in", "out"}, "nothing beside the directories");
  Check(Names(s.in) == std::vector<std::string>{"f.txt"}, "input directory unchanged");
  Check(ReadBytes(s.source) == input, "source unchanged");
  for (const std::string& n : Names(s.out)) {
    if (n == "mib.log") continue;
    Check(std::find(listed.begin(), listed.end(), n) != listed.end(), "only listed pieces");
    const std::string piece = ReadBytes(platform::JoinPath(s.out, n));
    Check(piece.size() >= 2 && piece.compare(piece.size() - 2, 2, "\r\n") == 0,
          "every piece ends in CR LF");
  }
  for (const std::string& n : listed) {
    Check(n.find(platform::kPathSep) == std::string::npos, "no separator in a piece name");
  }
  Empty(s.out);
  return 0;
}
