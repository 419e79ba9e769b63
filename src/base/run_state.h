// The state that the steps of one run share. It is process-wide and single-threaded; no
// other file adds global state of its own.
#ifndef KVQO_BASE_RUN_STATE_H_
#define KVQO_BASE_RUN_STATE_H_

#include <string>

#include "base/mib_chktbl.h"
#include "base/run_context.h"

// Full paths of the three directories of the run.
extern std::string InputMibDir;
extern std::string OutputMibDir;
extern std::string WorkDir;
// Directory of the running program, without a trailing separator.
extern std::string ProgramDir;

extern int OutputDirGiven;
extern int WorkDirGiven;
extern int DebugMode;  // -d: console trace
extern int NoWait;     // -nowait: stop at once when another run holds a directory
// -j: how many compilers run at once (the modules of one level); 0 until the command line
// or the driver's default sets it.
extern int CompileJobs;
// -noserver: each module is compiled by a compiler process of its own, not by a compile
// server that keeps the modules it has loaded.
extern int NoCompileServer;
extern int ConvertWarning;  // the current module compiled with compiler warnings

// Result state of the run: 0 success, 1 directory error, 2 usage, 3 file open,
// 6 directory listing, 8 file copy, 9 a report file that cannot be written, 10 an
// unexpected failure (an exception) in one of the steps.
extern int RunState;
// Text that fills the result message (at most kResultDetailMax characters).
extern std::string ResultDetail;
// The last diagnostic line (at most kDiagTextMax characters).
extern std::string DiagText;

inline constexpr std::size_t kResultDetailMax = 4095;
inline constexpr std::size_t kDiagTextMax = 4095;

// The progress line that a run draws on a terminal's standard error, or nullptr. Whatever
// writes to standard error clears it first (PrintError does), so that no message lands in
// the middle of it.
class ProgressLine {
 public:
  virtual ~ProgressLine() = default;
  virtual void Clear() = 0;
};
extern ProgressLine* ActiveProgressLine;

// The one check table of the program.
extern CMibChktbl theMibChktbl;

enum RunStateValue {
  kRunOk = 0,
  kRunDirectoryError = 1,
  kRunUsage = 2,
  kRunFileOpen = 3,
  kRunDirectoryList = 6,
  kRunFileCopy = 8,
  kRunFileWrite = 9,
  kRunUnexpected = 10,
};

// The directories and options above as one value (libraries: none).
RunContext RunContextOfRunState();

// Puts every value above back to its start-up state (for tests that run several times in
// one process).
void ResetRunState();

#endif  // KVQO_BASE_RUN_STATE_H_
