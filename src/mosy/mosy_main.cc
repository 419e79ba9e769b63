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
  if (args.size() == 1 && args[0] == tables::kServerOption) {
    return mosy::RunCompileServer(platform::GetProgramPath());
  }
  return mosy::RunMosy(args, platform::GetProgramPath());
}
