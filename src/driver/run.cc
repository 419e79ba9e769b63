#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/run_state.h"
#include "catalog/catalogue.h"
#include "catalog/ordering.h"
#include "compile/compile_driver.h"
#include "compile/compile_report.h"
#include "driver/driver.h"
#include "driver/help.h"
#include "driver/html_report.h"
#include "driver/run_report.h"
#include "platform/platform.h"
#include "regularize/library.h"
#include "regularize/regularize.h"
#include "res/ui_texts.h"

namespace {

int DirectoryFailure(const char* format, const std::string& dir) {
  PrintError(StrFormat(format, dir.c_str()));
  RunState = kRunDirectoryError;
  ResultDetail = dir;
  return 0;
}

// A default directory is created when it is missing or not readable and writable; a given
// one must exist. Either must be a directory: a file of that name would otherwise fail the
// run later with a copy or write error that names no directory.
int CheckOrCreate(const std::string& dir, bool given, const char* missing_message,
                  const char* create_message, UiText not_directory) {
  if (platform::Exists(dir) && !platform::IsDirectory(dir)) {
    return DirectoryFailure(LoadUiText(not_directory).c_str(), dir);
  }
  if (given) {
    if (!platform::Exists(dir)) return DirectoryFailure(missing_message, dir);
    return 1;
  }
  // A directory that another run created between the check and mkdir is no failure; one
  // that existed but is not readable and writable is.
  if (!platform::IsReadWritable(dir) && platform::MakeDirectory(dir) != 0 &&
      !platform::IsReadWritable(dir)) {
    return DirectoryFailure(create_message, dir);
  }
  return 1;
}

// Holds the output and the work directory for this run, so that two runs never write the
// same directory at once. Both locks are taken in byte order of their paths, so that two
// runs with the directories crossed cannot wait for each other forever. A lock file that
// cannot be made (a directory this run cannot write, a file where a directory is wanted)
// leaves that directory unlocked: the run fails there anyway, with the message of the step
// that meets the failure.
int LockDirectories(platform::FileLock* locks) {
  std::string dirs[2] = {OutputMibDir, WorkDir};
  if (dirs[1] < dirs[0]) std::swap(dirs[0], dirs[1]);
  for (int i = 0; i < 2; ++i) {
    const std::string path = platform::JoinPath(dirs[i], kRunLockFileName);
    if (platform::AcquireFileLock(path, false, &locks[i]) != platform::kErrLockHeld) continue;
    if (NoWait) {
      return DirectoryFailure("Another run is using the directory. ( directory = %s )", dirs[i]);
    }
    PrintError(
        StrFormat("Another run is using the directory; waiting for it to end. ( directory = %s )",
                  dirs[i].c_str()));
    platform::AcquireFileLock(path, true, &locks[i]);
  }
  return 1;
}

// Anything that throws past the run's steps ends the run here, with one line naming the step
// instead of an abort; every result file is moved into place whole, so what was written
// before stays as it is.
void StopOnUnexpectedFailure(UiText step, const char* what) {
  RunState = kRunUnexpected;
  ResultDetail = StrFormat("%s: %s", LoadUiText(step).c_str(), what);
  if (ResultDetail.size() > kResultDetailMax) ResultDetail.resize(kResultDetailMax);
}

// The library directories of the run in search order: those of the command line, those of
// the settings, then the installation's own sources (<prefix>/mibs) when it has them. A
// library that does not exist or cannot be read stops the run before anything is written.
int CheckLibraryDirectories(std::vector<std::string>* dirs) {
  for (const std::string& configured : ReadLibraryDirs()) {
    std::string full;
    if (!platform::FullPath(configured, &full)) full = configured;
    dirs->push_back(std::move(full));
  }
  for (const std::string& dir : *dirs) {
    const int err = CheckLibraryDirectory(dir);
    if (err == platform::kErrFileNotFound) {
      return DirectoryFailure("Library directory doesn't exist. ( directory = %s )", dir);
    }
    if (err != 0) {
      return DirectoryFailure(
          StrFormat("Library directory cannot be read. ( directory = %%s, err=%d: %s )", err,
                    std::strerror(err))
              .c_str(),
          dir);
    }
  }
  return 1;
}

// A module that a compile looks up without importing it (the module an AGENT-CAPABILITIES
// SUPPORTS) is found in the libraries too, as it would be in a merged input directory:
// the compilers search SMIPATH after the source's own directory.
void LetCompilersSearchLibraries(const std::vector<std::string>& libraries) {
  std::string path;
  for (const std::string& dir : libraries) {
    // A directory whose name holds the separator cannot stand in the path.
    if (dir.find(platform::kSearchPathSep) != std::string::npos) continue;
    path += (path.empty() ? "" : std::string(1, platform::kSearchPathSep)) + dir;
  }
  if (path.empty()) return;
  if (const char* user = std::getenv("SMIPATH"); user != nullptr && *user != '\0') {
    path += platform::kSearchPathSep + std::string(user);
  }
  platform::SetEnvironmentValue("SMIPATH", path);
}

}  // namespace

int PrepareDirectories() {
  if (!platform::Exists(InputMibDir)) {
    return DirectoryFailure(LoadUiText(UiText::kInputDirMissing).c_str(), InputMibDir);
  }
  if (!platform::IsDirectory(InputMibDir)) {
    return DirectoryFailure(LoadUiText(UiText::kInputNotDirectory).c_str(), InputMibDir);
  }
  if (!CheckOrCreate(
          OutputMibDir, OutputDirGiven, "Output directory doesn't exist. ( directory = %s )",
          "Failed to create Output directory. ( directory = %s )", UiText::kOutputNotDirectory)) {
    return 0;
  }
  if (!CheckOrCreate(WorkDir, WorkDirGiven, "Work directory doesn't exist. ( directory = %s )",
                     "Failed to create Work directory. ( directory = %s )",
                     UiText::kWorkNotDirectory)) {
    return 0;
  }
  const std::string tmp = CompileScratchDir();
  if (tmp.size() > platform::MaxPathLength()) {
    return DirectoryFailure("Work directory path is too long. ( directory = %s )", WorkDir);
  }
  if (platform::Exists(tmp) && !platform::IsDirectory(tmp)) {
    return DirectoryFailure(LoadUiText(UiText::kWorkNotDirectory).c_str(), tmp);
  }
  if (!platform::Exists(tmp) && platform::MakeDirectory(tmp) != 0 && !platform::Exists(tmp)) {
    return DirectoryFailure("Failed to create Work directory. ( directory = %s )", tmp);
  }
  // Every module's results pass through both directories: one that cannot take a file
  // would otherwise fail each module in turn while the run reports success.
  for (const std::string& dir : {WorkDir, tmp}) {
    int err = platform::ProbeWritable(dir);
    if (err != 0) {
      PrintError(StrFormat("Work directory cannot be written. ( directory = %s, err=%d: %s )",
                           dir.c_str(), err, std::strerror(err)));
      RunState = kRunDirectoryError;
      ResultDetail = dir;
      return 0;
    }
  }
  return 1;
}

int RunMain(int argc, const char* const* argv) {
  CompileOrderArray order;
  WorkingMap working;
  platform::FileLock locks[2];  // held until the run returns (or the process ends)
  ResultDetail.clear();
  ProgramDir.clear();

  LongOptions long_options;
  std::vector<const char*> args;
  TakeLongOptions(argc, argv, &long_options, &args);
  if (long_options.help || long_options.version) {
    if (long_options.help) PrintHelp();
    if (long_options.version) PrintVersion();
    std::fflush(stdout);
    return 0;
  }
  // On a terminal the run shows its progress (not under -d, whose trace has the console)
  // and ends with a summary; elsewhere the streams carry only what they always did.
  const bool terminal = platform::StandardErrorIsTerminal();
  std::unique_ptr<RunReport> report;
  std::string rejected;
  CommandLineOptions options;
  std::vector<std::string>& libraries = options.library_dirs;
  std::vector<LibraryModule> taken;  // modules taken from the libraries
  // What the run is doing, for the one line that an unexpected failure prints.
  UiText step = UiText::kStepCommandLine;
  try {
    if (!ParseCommandLine(static_cast<int>(args.size()), args.data(), &rejected, &options)) {
      RunState = kRunUsage;
      PrintError(rejected);
    } else if ((step = UiText::kStepDirectories, CheckLibraryDirectories(&libraries)) &&
               PrepareDirectories() && LockDirectories(locks) && GetProgramDir()) {
      // The compilers search the installation's sources themselves.
      const std::vector<std::string> compiler_libraries = libraries;
      const std::string installed_sources =
          platform::JoinPath(platform::DirectoryPart(ProgramDir), "mibs");
      if (platform::IsDirectory(installed_sources)) libraries.push_back(installed_sources);
      if (CompileJobs == 0) CompileJobs = platform::ProcessorCount();
      // A run that ends before its report is written must not leave an earlier run's
      // report to pass for its own.
      platform::RemoveFile(platform::JoinPath(OutputMibDir, kReportFileName));
      platform::RemoveFile(platform::JoinPath(OutputMibDir, kHtmlReportFileName));
      SetParam(InputMibDir, OutputMibDir);
      report =
          std::make_unique<RunReport>(terminal && !DebugMode, terminal || long_options.summary);
      LetCompilersSearchLibraries(compiler_libraries);
      RunContext context = RunContextOfRunState();
      context.libraries = libraries;
      context.rebuild = options.rebuild;
      context.workers = options.workers;
      context.language = LoadUiText(UiText::kUsage);
      // Read once, for the regularization and the compile step.
      LastRun last;
      ReadLastRun(context, &last);
      step = UiText::kStepRegularize;
      std::set<std::string> copied;
      if (LoadCompiledMib() && RegularizesMibFile(report.get(), &last.record, &copied) &&
          (step = UiText::kStepCatalogue, LoadMibInfoFromOutputDirMibFile()) &&
          TakeLibraryModules(libraries, report->ModulesWritten(), CompileScratchDir(), &taken)) {
        step = UiText::kStepCompile;
        GetCompileOrderArray(&working, &order);
        CreateCompileOrderFile(context, order, working, report.get(), &last, &copied);
      }
      step = UiText::kStepReport;
      report->SetLibraries(std::move(libraries), std::move(taken));
      report->Finish(order, working);
    }
  } catch (const std::exception& e) {
    StopOnUnexpectedFailure(step, e.what());
  } catch (...) {
    StopOnUnexpectedFailure(step, "unknown exception");
  }
  ReportResult();
  if (report) report->PrintSummary();
  ReleaseCompileOrder(&order, &working);
  std::fflush(stdout);
  return RunState != 0 ? 1 : 0;
}
