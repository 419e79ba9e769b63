// The run driver: command line, directories, settings, the run sequence and its result.
#ifndef KVQO_DRIVER_DRIVER_H_
#define KVQO_DRIVER_DRIVER_H_

#include <string>
#include <vector>

// What the command line asks of the run beyond the directories and the flags.
struct CommandLineOptions {
  std::vector<std::string> library_dirs;  // full paths of the -l directories, in order
  bool rebuild = false;                   // -rebuild: compile every module again
  bool workers = false;                   // -workers: compile workers, not the server
};
// 1 when the command line is valid; fills InputMibDir, OutputMibDir, WorkDir and the flags,
// and `options` (when given). On 0, `reason` (when given) receives one line that says what
// is wrong.
int ParseCommandLine(int argc, const char* const* argv, std::string* reason = nullptr,
                     CommandLineOptions* options = nullptr);
// Fills ProgramDir from the running program's path. Returns 0 (RunState 1, a message on
// standard error) when the program's path cannot be read.
int GetProgramDir();
// Cuts a program path at its last separator (a path without one stays whole).
std::string ProgramDirOf(const std::string& program_path);
// The default library directories of the settings: the value "MIB Library Path" of the
// installation's key, directories separated by platform::kSearchPathSep, in search order.
std::vector<std::string> ReadLibraryDirs();
// Reads the installation directory and stores the five paths in theMibChktbl. Returns 1.
int SetParam(const std::string& input_dir, const std::string& output_dir);
// Checks and creates the directories of the run (RunState 1 and a message on failure).
// Returns 1 to go on.
int PrepareDirectories();
// Prints the result message for RunState.
void ReportResult();
// The whole run; returns the exit status.
int RunMain(int argc, const char* const* argv);

#endif  // KVQO_DRIVER_DRIVER_H_
