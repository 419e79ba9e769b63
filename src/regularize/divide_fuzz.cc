// libFuzzer target: dividing an arbitrary file writes only <module>.my pieces and mib.log
// into the output directory, each piece a listed module, and leaves the source alone.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/run_state.h"
#include "platform/platform.h"
#include "regularize/mib_file_divide.h"

namespace {

// Stops the run with the broken rule on standard error.
void Check(bool ok, const char* rule) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", rule);
  std::abort();
}

// Names of a directory's entries, "." and ".." left out.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<platform::DirEntry> entries;
  std::vector<std::string> names;
  if (platform::ListDirectory(dir, "*.*", &entries) != 0) return names;
  for (const platform::DirEntry& e : entries) {
    if (e.name != "." && e.name != "..") names.push_back(e.name);
  }
  return names;
}

void Empty(const std::string& dir) {
  for (const std::string& n : Names(dir)) platform::RemoveFile(platform::JoinPath(dir, n));
}

struct Scratch {
  std::string root, in, out, source;
  Scratch() {
    std::string tmpl =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/divide_fuzz.XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    in = platform::JoinPath(root, "in");
    out = platform::JoinPath(root, "out");
    platform::MakeDirectory(in);
    platform::MakeDirectory(out);
    source = platform::JoinPath(in, "f.txt");
  }
  ~Scratch() {
    Empty(in);
    Empty(out);
    rmdir(in.c_str());
    rmdir(out.c_str());
    rmdir(root.c_str());
  }
};

std::string ReadAll(const std::string& path) {
  std::string bytes;
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return bytes;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) bytes.append(buf, n);
  std::fclose(fp);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch* scratch = new Scratch;  // removed at exit by the atexit below
  static bool registered = [] {
    std::atexit([] { delete scratch; });
    return true;
  }();
  (void)registered;
  const Scratch& s = *scratch;

  ResetRunState();
  theMibChktbl.m_strInputDir = s.in;
  theMibChktbl.m_strOutputDir = s.out;
  theMibChktbl.m_strLogFile = platform::JoinPath(s.out, "mib.log");
  theMibChktbl.m_lstCompiledMib = {"SNMPv2-SMI", "SNMPv2-TC", "RFC1155-SMI"};
  OutputMibDir = s.out;

  const std::string input(reinterpret_cast<const char*>(data), size);
  FILE* fp = std::fopen(s.source.c_str(), "wb");
  if (!fp) std::abort();
  std::fwrite(input.data(), 1, input.size(), fp);
  std::fclose(fp);

  std::vector<std::string> listed;
  {
    CMibFileDivide divide(s.source, s.out);
    Check(divide.Execute() && divide.WriteLog(), "divide and log succeed");
    listed = divide.m_lstDivideFile;
  }

  // Nothing beside the two directories, the source untouched, and in the output only
  // the log and the listed pieces: no scratch file left, no name that escapes.
  Check(Names(s.root) == std::vector<std::string>{"in", "out"}, "nothing beside the directories");
  Check(Names(s.in) == std::vector<std::string>{"f.txt"}, "input directory unchanged");
  Check(ReadAll(s.source) == input, "source unchanged");
  for (const std::string& n : Names(s.out)) {
    if (n == "mib.log") continue;
    Check(std::find(listed.begin(), listed.end(), n) != listed.end(), "only listed pieces");
    const std::string piece = ReadAll(platform::JoinPath(s.out, n));
    Check(piece.size() >= 2 && piece.compare(piece.size() - 2, 2, "\r\n") == 0,
          "every piece ends in CR LF");
  }
  for (const std::string& n : listed) {
    Check(n.find(platform::kPathSep) == std::string::npos, "no separator in a piece name");
  }
  Empty(s.out);
  return 0;
}
