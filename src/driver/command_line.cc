#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/run_state.h"
#include "driver/driver.h"
#include "platform/platform.h"
#include "res/ui_texts.h"

namespace {

enum class Awaited { kNone, kOutput, kWork, kJobs, kLibrary };

bool IsOption(const char* arg) {
  // "/" introduces an option only where no absolute path begins with it (Windows).
  return arg[0] == '-' || (platform::kSlashOptions && arg[0] == '/');
}

bool EqualsIgnoreCase(const char* a, const char* b) {
  return strcasecmp(a, b) == 0;
}

// Says why the command line is rejected (when the caller asks) and returns 0.
int Reject(std::string* reason, std::string text) {
  if (reason != nullptr) *reason = std::move(text);
  return 0;
}

std::string RejectText(UiText id, const char* arg1 = "", const char* arg2 = "") {
  return StrFormat(LoadUiText(id).c_str(), arg1, arg2);
}

constexpr int kMaxCompileJobs = 256;

// A number of compilers from 1 to kMaxCompileJobs, written in decimal digits only; 0 for
// anything else.
int ParseJobs(const char* text) {
  if (*text == '\0') return 0;
  int n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return 0;
    n = n * 10 + (*p - '0');
    if (n > kMaxCompileJobs) return 0;
  }
  return n;
}

}  // namespace

int ParseCommandLine(int argc, const char* const* argv, std::string* reason,
                     CommandLineOptions* options) {
  Awaited awaited = Awaited::kNone;
  const char* awaiting = "";  // the option whose value is awaited
  bool input_seen = false;
  std::string input, output, work;
  std::vector<std::string> libraries;
  bool rebuild = false;
  bool workers = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (IsOption(arg)) {
      if (awaited != Awaited::kNone) {
        return Reject(reason, RejectText(UiText::kRejectValueIsOption, awaiting, arg));
      }
      const char* opt = arg + 1;
      if (EqualsIgnoreCase(opt, "d")) {
        DebugMode = 1;
      } else if (EqualsIgnoreCase(opt, "nowait")) {
        NoWait = 1;
      } else if (EqualsIgnoreCase(opt, "noserver")) {
        NoCompileServer = 1;
      } else if (EqualsIgnoreCase(opt, "rebuild")) {
        rebuild = true;
      } else if (EqualsIgnoreCase(opt, "workers")) {
        workers = true;
      } else if (EqualsIgnoreCase(opt, "o")) {
        awaited = Awaited::kOutput;
        awaiting = arg;
      } else if (EqualsIgnoreCase(opt, "w")) {
        awaited = Awaited::kWork;
        awaiting = arg;
      } else if (EqualsIgnoreCase(opt, "j")) {
        awaited = Awaited::kJobs;
        awaiting = arg;
      } else if (EqualsIgnoreCase(opt, "l")) {
        awaited = Awaited::kLibrary;
        awaiting = arg;
      } else if (opt[0] == 'j' || opt[0] == 'J') {
        CompileJobs = ParseJobs(opt + 1);
        if (CompileJobs == 0)
          return Reject(reason, RejectText(UiText::kRejectBadJobs, "-j", opt + 1));
      } else if (opt[0] == 'o' || opt[0] == 'O') {
        if (OutputDirGiven) return Reject(reason, RejectText(UiText::kRejectSecondOutput, opt + 1));
        output = opt + 1;
        OutputDirGiven = 1;
      } else if (opt[0] == 'w' || opt[0] == 'W') {
        if (WorkDirGiven) return Reject(reason, RejectText(UiText::kRejectSecondWork, opt + 1));
        work = opt + 1;
        WorkDirGiven = 1;
      } else if (opt[0] == 'l' || opt[0] == 'L') {
        libraries.push_back(opt + 1);
      } else {
        return Reject(reason, RejectText(UiText::kRejectUnknownOption, arg));
      }
      continue;
    }
    // A second directory of the same kind is refused: which one the run would use is not
    // for the tool to guess.
    if (awaited == Awaited::kOutput) {
      if (OutputDirGiven) return Reject(reason, RejectText(UiText::kRejectSecondOutput, arg));
      output = arg;
      OutputDirGiven = 1;
    } else if (awaited == Awaited::kWork) {
      if (WorkDirGiven) return Reject(reason, RejectText(UiText::kRejectSecondWork, arg));
      work = arg;
      WorkDirGiven = 1;
    } else if (awaited == Awaited::kLibrary) {
      libraries.push_back(arg);
    } else if (awaited == Awaited::kJobs) {
      CompileJobs = ParseJobs(arg);
      if (CompileJobs == 0)
        return Reject(reason, RejectText(UiText::kRejectBadJobs, awaiting, arg));
    } else {
      if (input_seen) return Reject(reason, RejectText(UiText::kRejectSecondInput, arg));
      input = arg;
      input_seen = true;
    }
    awaited = Awaited::kNone;
  }
  if (awaited != Awaited::kNone) {
    return Reject(reason, RejectText(UiText::kRejectMissingValue, awaiting));
  }
  if (!input_seen) return Reject(reason, RejectText(UiText::kRejectNoInput));
  if (!OutputDirGiven) output = input + platform::kPathSep + "out";
  if (!WorkDirGiven) work = input + platform::kPathSep + "work";
  // A directory too long for the platform is refused, never cut.
  for (auto [given, full] : {std::pair{&input, &InputMibDir}, std::pair{&output, &OutputMibDir},
                             std::pair{&work, &WorkDir}}) {
    if (!platform::FullPath(*given, full)) {
      return Reject(reason, RejectText(UiText::kRejectPathTooLong, given->c_str()));
    }
  }
  // The same directories under other names (a symbolic link, a case-insensitive mount)
  // count as equal: writing the output into the input directory would change the user's
  // files.
  auto same = [](const std::string& a, const std::string& b) {
    return a == b || platform::IsSameFile(a, b);
  };
  if (same(InputMibDir, OutputMibDir))
    return Reject(reason, RejectText(UiText::kRejectOutputIsInput));
  if (same(OutputMibDir, WorkDir)) return Reject(reason, RejectText(UiText::kRejectWorkIsOutput));
  if (same(InputMibDir, WorkDir)) return Reject(reason, RejectText(UiText::kRejectWorkIsInput));
  // Libraries are only read: one that is the output or the work directory would be read
  // while the run writes it.
  std::vector<std::string> full_libraries;
  for (const std::string& given : libraries) {
    std::string full;
    if (!platform::FullPath(given, &full)) {
      return Reject(reason, RejectText(UiText::kRejectPathTooLong, given.c_str()));
    }
    if (same(full, OutputMibDir) || same(full, WorkDir)) {
      return Reject(reason, RejectText(UiText::kRejectLibraryIsOutput, given.c_str()));
    }
    full_libraries.push_back(std::move(full));
  }
  if (options != nullptr) {
    options->library_dirs = std::move(full_libraries);
    options->rebuild = rebuild;
    options->workers = workers;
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
      std::fprintf(stderr, "%s\n", LoadUiText(UiText::kUsage).c_str());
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
    case kRunUnexpected:
      std::fprintf(
          stderr, "%s\n",
          StrFormat(LoadUiText(UiText::kUnexpectedFailure).c_str(), ResultDetail.c_str()).c_str());
      break;
    default:
      break;
  }
}
