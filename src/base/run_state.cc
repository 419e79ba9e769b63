/*
 * Defines the process-wide run state that the header declares, with its start-up values, a reset
 * that restores them, and a copy of the paths and options into a RunContext value for the steps
 * that take one.
 */
#include "base/run_state.h"

std::string InputMibDir;
std::string OutputMibDir;
std::string WorkDir;
std::string ProgramDir;
int OutputDirGiven = 0;
int WorkDirGiven = 0;
int DebugMode = 0;
int NoWait = 0;
int CompileJobs = 0;
int NoCompileServer = 0;
int ConvertWarning = 0;
int RunState = 0;
std::string ResultDetail;
std::string DiagText;
ProgressLine* ActiveProgressLine = nullptr;
CMibChktbl theMibChktbl;

void ResetRunState() {
  InputMibDir.clear();
  OutputMibDir.clear();
  WorkDir.clear();
  ProgramDir.clear();
  OutputDirGiven = WorkDirGiven = DebugMode = NoWait = ConvertWarning = RunState = 0;
  CompileJobs = 0;
  NoCompileServer = 0;
  ResultDetail.clear();
  DiagText.clear();
  ActiveProgressLine = nullptr;
  theMibChktbl.Clear();
}

// The mib, log and error paths are read from the check table, not from globals, so they must be
// set there first. The libraries and language stay empty, and workers and rebuild stay false.
RunContext RunContextOfRunState() {
  RunContext c;
  c.input_dir = InputMibDir;
  c.output_dir = OutputMibDir;
  c.work_dir = WorkDir;
  c.program_dir = ProgramDir;
  c.mib_dir = theMibChktbl.GetMibDir();
  c.log_file = theMibChktbl.GetLogFile();
  c.err_file = theMibChktbl.GetErrFile();
  // CompileJobs is copied as is, so a 0 that is still unset gives jobs 0, not the struct's default
  // of 1.
  c.jobs = CompileJobs;
  c.debug = DebugMode != 0;
  c.no_server = NoCompileServer != 0;
  return c;
}
