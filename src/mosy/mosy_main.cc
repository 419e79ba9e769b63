#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mosy/compile_server.h"
#include "mosy/mosy.h"
#include "platform/platform.h"
#include "tables/compile_server_protocol.h"

// In a LeakSanitizer build, libsmi's own allocations (it keeps parts of its parse state,
// and error texts formatted with vasprintf, for good) are not our leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libsmi.so\nleak:__vasprintf_internal\n";
}

extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == tables::kServerOption) {
    if (!platform::kCanFork) {
      // Not greeting as a server leaves the tool to compile each module otherwise.
      std::fprintf(stderr, "mosy: --server needs fork, which this system lacks; see --worker\n");
      return mosy::kExitParameter;
    }
    // --server [-j <compiles at once>]
    int jobs = 0;
    if (args.size() == 3 && args[1] == tables::kServerJobsOption) {
      jobs = std::atoi(args[2].c_str());
    } else if (args.size() != 1) {
      std::fprintf(stderr, "usage: mosy --server [-j <compiles at once>]\n");
      return mosy::kExitParameter;
    }
    return mosy::RunCompileServer(platform::GetProgramPath(), jobs);
  }
  if (!args.empty() && args[0] == tables::kWorkerOption) {
    if (args.size() != 1) {
      std::fprintf(stderr, "usage: mosy --worker\n");
      return mosy::kExitParameter;
    }
    return mosy::RunCompileWorker(platform::GetProgramPath());
  }
  return mosy::RunMosy(args, platform::GetProgramPath());
}
