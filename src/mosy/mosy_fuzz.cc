// libFuzzer target: mosy on a fuzzed module, in process. Whatever the source holds, the
// compile ends with one of its exit codes, leaves its report and log and no half-written
// output, and writes the .DEFS exactly when the exit code says it compiled. Imports are
// looked up beside the source and in the build's mibs/ directory (the programs of the
// build tree are in bin/, this one in fuzz/).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "mosy/mosy.h"
#include "platform/platform.h"

namespace {

using namespace fuzz_support;

// <root>/src holds the module, <root>/out the .DEFS; the reports go to <root>/cwd, the
// current directory.
struct Scratch : fuzz_support::ScratchTree {
  Scratch() : ScratchTree("mosy_fuzz", {"src", "out", "cwd"}) {
    if (chdir(cwd.c_str()) != 0) std::abort();
  }
  std::string src = dir(0), out = dir(1), cwd = dir(2);
  std::string program = platform::JoinPath(
      platform::JoinPath(
          platform::DirectoryPart(platform::DirectoryPart(platform::GetProgramPath())), "bin"),
      "mosy");
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Scratch s;  // removed with the static objects at exit

  const std::string source = platform::JoinPath(s.src, "MOD.my");
  const std::string defs = platform::JoinPath(s.out, "MOD.DEFS");
  FILE* fp = std::fopen(source.c_str(), "wb");
  if (!fp) std::abort();
  std::fwrite(data, 1, size, fp);
  std::fclose(fp);

  const int code = mosy::RunMosy({"-o", defs, source}, s.program);

  const bool compiled = code == mosy::kExitOk || code == mosy::kExitWarnings;
  Check(compiled || code == mosy::kExitErrors, "exit code 0, 1 or 8");
  Check(Names(s.out) ==
            (compiled ? std::vector<std::string>{"MOD.DEFS"} : std::vector<std::string>{}),
        "the .DEFS written exactly when compiled, nothing half-written");
  Check(Names(s.cwd) == std::vector<std::string>{"MOD.err", "MOD.log"}, "report and log written");
  Check(Names(s.src) == std::vector<std::string>{"MOD.my"}, "source directory untouched");
  Check(Names(s.root()) == std::vector<std::string>{"cwd", "out", "src"},
        "nothing beside the directories");
  Empty(s.out);
  Empty(s.cwd);
  return 0;
}
