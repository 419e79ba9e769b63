// The compile loop and the compile-order report in mib.log, error blocks in mib.err.
#ifndef KVQO_COMPILE_COMPILE_REPORT_H_
#define KVQO_COMPILE_COMPILE_REPORT_H_

#include "base/run_context.h"
#include "base/run_observer.h"
#include "catalog/ordering.h"
#include "compile/compile_queue.h"

// 1 when the report was written, 0 when mib.log cannot be opened (RunState 3 set) or a
// report file cannot be written (RunState 9). `observer`, when given, hears of every module
// before and after its compile.
// `last`, when given, is the record of the last run as the run read it before its first step;
// `copied`, the modules whose .my file the regularization copied whole from an input file.
int CreateCompileOrderFile(const RunContext& context, const CompileOrderArray& array,
                           const WorkingMap& map, CompileObserver* observer = nullptr,
                           const LastRun* last = nullptr,
                           const std::set<std::string>* copied = nullptr);
// The same for the run described by the run state.
int CreateCompileOrderFile(const CompileOrderArray& array, const WorkingMap& map,
                           CompileObserver* observer = nullptr);

#endif  // KVQO_COMPILE_COMPILE_REPORT_H_
