// What the mosy fuzz targets share: their scratch tree and the rules every compile keeps.
#ifndef KVQO_MOSY_MOSY_FUZZ_SUPPORT_H_
#define KVQO_MOSY_MOSY_FUZZ_SUPPORT_H_

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "mosy/mosy.h"
#include "platform/platform.h"

namespace fuzz_support {

// <root>/src holds the modules, <root>/out the .DEFS; the reports go to <root>/cwd, the
// current directory. Imports are looked up beside the source and in the build's mibs/
// directory (the programs of the build tree are in bin/, the fuzz targets in fuzz/).
struct MosyScratch : ScratchTree {
  explicit MosyScratch(const char* name) : ScratchTree(name, {"src", "out", "cwd"}) {
    if (chdir(cwd.c_str()) != 0) std::abort();
  }
  static std::string Parent(const std::string& path) {
    std::size_t at = path.rfind(platform::kPathSep);
    return at == std::string::npos ? std::string(".") : path.substr(0, at);
  }
  std::string src = dir(0), out = dir(1), cwd = dir(2);
  std::string program = platform::JoinPath(
      platform::JoinPath(Parent(Parent(platform::GetProgramPath())), "bin"), "mosy");
};

// Whatever the sources hold, the compile of MOD.my ends with one of mosy's exit codes,
// leaves its report and log and no half-written output, writes the .DEFS exactly when the
// exit code says it compiled, and leaves the sources (`sources`, in name order) as they
// were. Empties the output and report directories for the next input.
inline void CheckCompileOutcome(const MosyScratch& s, int code,
                                const std::vector<std::string>& sources) {
  const bool compiled = code == mosy::kExitOk || code == mosy::kExitWarnings;
  Check(compiled || code == mosy::kExitErrors, "exit code 0, 1 or 8");
  Check(Names(s.out) ==
            (compiled ? std::vector<std::string>{"MOD.DEFS"} : std::vector<std::string>{}),
        "the .DEFS written exactly when compiled, nothing half-written");
  Check(Names(s.cwd) == std::vector<std::string>{"MOD.err", "MOD.log"}, "report and log written");
  Check(Names(s.src) == sources, "source directory untouched");
  Check(Names(s.root()) == std::vector<std::string>{"cwd", "out", "src"},
        "nothing beside the directories");
  Empty(s.out);
  Empty(s.cwd);
}

}  // namespace fuzz_support

#endif  // KVQO_MOSY_MOSY_FUZZ_SUPPORT_H_
