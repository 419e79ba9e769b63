/*
 * Wraps CompileQueue::Run as the run's entry point. One overload takes an explicit run context;
 * the other takes the context from the run state and passes no last-run record and no copied set.
 */
#include "compile/compile_report.h"

#include "base/log.h"
#include "base/run_state.h"
#include "compile/compile_queue.h"

int CreateCompileOrderFile(const RunContext& context, const CompileOrderArray& array,
                           const WorkingMap& map, CompileObserver* observer, const LastRun* last,
                           const std::set<std::string>* copied) {
  StepTrace("Call CreateCompileOrderFile()");
  CompileQueue queue(context, observer, last, copied);
  // On failure the closing trace is not written.
  if (!queue.Run(array, map)) return 0;
  StepTrace("End CreateCompileOrderFile()");
  return 1;
}

int CreateCompileOrderFile(const CompileOrderArray& array, const WorkingMap& map,
                           CompileObserver* observer) {
  return CreateCompileOrderFile(RunContextOfRunState(), array, map, observer);
}
