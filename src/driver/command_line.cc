#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/log.h"
#include "base/run_state.h"
#include "driver/driver.h"
#include "platform/platform.h"

namespace {

enum class Awaited { kNone, kOutput, kWork };

bool IsOption(const char* arg) {
  // Only "-" introduces an option here: every absolute path begins with the separator.
  return arg[0] == '-' || (platform::kPathSep != '/' && arg[0] == '/');
}

bool EqualsIgnoreCase(const char* a, const char* b) {
  return strcasecmp(a, b) == 0;
}

}  // namespace

int ParseCommandLine(int argc, const char* const* argv) {
  Awaited awaited = Awaited::kNone;
  bool input_seen = false;
  std::string input, output, work;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (IsOption(arg)) {
      if (awaited != Awaited::kNone) return 0;
      const char* opt = arg + 1;
      if (EqualsIgnoreCase(opt, "d")) {
        DebugMode = 1;
      } else if (EqualsIgnoreCase(opt, "nowait")) {
        NoWait = 1;
      } else if (EqualsIgnoreCase(opt, "o")) {
        awaited = Awaited::kOutput;
      } else if (EqualsIgnoreCase(opt, "w")) {
        awaited = Awaited::kWork;
      } else if (opt[0] == 'o' || opt[0] == 'O') {
        output = opt + 1;
        OutputDirGiven = 1;
      } else if (opt[0] == 'w' || opt[0] == 'W') {
        work = opt + 1;
        WorkDirGiven = 1;
      } else {
        return 0;
      }
      continue;
    }
    if (awaited == Awaited::kOutput) {
      output = arg;
      OutputDirGiven = 1;
    } else if (awaited == Awaited::kWork) {
      work = arg;
      WorkDirGiven = 1;
    } else {
      if (input_seen) return 0;
      input = arg;
      input_seen = true;
    }
    awaited = Awaited::kNone;
  }
  if (awaited != Awaited::kNone || !input_seen) return 0;
  if (!OutputDirGiven) output = input + platform::kPathSep + "out";
  if (!WorkDirGiven) work = input + platform::kPathSep + "work";
  // A directory too long for the platform is refused, never cut.
  if (!platform::FullPath(input, &InputMibDir) || !platform::FullPath(output, &OutputMibDir) ||
      !platform::FullPath(work, &WorkDir)) {
    return 0;
  }
  if (InputMibDir == OutputMibDir || OutputMibDir == WorkDir || InputMibDir == WorkDir) return 0;
  // The same directories under other names (a symbolic link, a case-insensitive mount):
  // writing the output into the input directory would change the user's files.
  if (platform::IsSameFile(InputMibDir, OutputMibDir) ||
      platform::IsSameFile(OutputMibDir, WorkDir) || platform::IsSameFile(InputMibDir, WorkDir)) {
    return 0;
  }
  return 1;
}

std::string ProgramDirOf(const std::string& program_path) {
  // A path without a separator stays whole (and is refused by the caller when empty).
  if (platform::LastSeparator(program_path) == std::string::npos) return program_path;
  const std::string dir = platform::DirectoryPart(program_path);
  return dir == platform::kPathSepStr ? std::string() : dir;
}

int GetProgramDir() {
  const std::string program = platform::GetProgramPath();
  ProgramDir = ProgramDirOf(program);
  // Without its own path the program would look for the compiler and the installation at
  // the root of the file system.
  if (program.empty() || ProgramDir.empty()) {
    PrintError("Cannot find the directory of this program, where mosy is installed.");
    RunState = kRunDirectoryError;
    ResultDetail.clear();
    return 0;
  }
  return 1;
}

void ReportResult() {
  switch (RunState) {
    case kRunOk:
      if (DebugMode) std::printf("complete.\n");
      break;
    case kRunUsage:
      std::fprintf(stderr, "%s", "usage: InputMibDir [-o OutputMibDir] [-w WorkDir] [-nowait]\n");
      break;
    case kRunFileOpen:
      std::fprintf(stderr, "Failed to open file. ( %s )\n", ResultDetail.c_str());
      break;
    case kRunDirectoryList:
      std::fprintf(stderr, "Failed to open directory. ( %s )\n", ResultDetail.c_str());
      break;
    case kRunFileCopy:
      std::fprintf(stderr, "Failed to file copy. ( %s )\n", ResultDetail.c_str());
      break;
    case kRunFileWrite:
      std::fprintf(stderr, "Failed to write file. ( %s )\n", ResultDetail.c_str());
      break;
    default:
      break;
  }
}
