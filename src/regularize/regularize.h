// The regularization pass: input files to one <module>.my per module in the output
// directory.
#ifndef KVQO_REGULARIZE_REGULARIZE_H_
#define KVQO_REGULARIZE_REGULARIZE_H_

#include <set>
#include <string>

#include "base/run_observer.h"
#include "scan/known_sources.h"

// What the pass does with one input file.
enum OperationModeValue {
  MODE_COPY = 0,    // one module, already named <module>.my: copied unchanged
  MODE_RENAME = 1,  // one module, named otherwise: copied as <module>.my
  MODE_DIVIDE = 2,  // several modules: one <module>.my each
  MODE_SKIP = 3,    // one module that the installation has compiled: nothing
};

// 1 when every entry of the input directory was handled, 0 when the pass stopped on a
// failure (RunState and ResultDetail set).
// `observer`, when given, hears of every file and what became of it. A file that `known`
// (the last run's record) knows as one module's source whose .my file is in place is
// neither scanned nor copied again. `copied`, when given, receives the modules whose .my
// file is a whole copy of an input file of that one module.
int RegularizesMibFile(RegularizeObserver* observer = nullptr, const KnownSources* known = nullptr,
                       std::set<std::string>* copied = nullptr);
// 1 with the file's mode in OperationMode, 0 when the file is left out. `module` (when
// given) receives the module name of a one-module file, `reason` the reason a file is
// left out.
int GetOperationMode(const std::string& path, int& OperationMode, std::string* module = nullptr,
                     std::string* reason = nullptr);

#endif  // KVQO_REGULARIZE_REGULARIZE_H_
