// What the regularization pass and the compile loop tell an onlooker (the progress line,
// the JSON report) while they work. Both take an optional observer; without one they run
// as before.
#ifndef KVQO_BASE_RUN_OBSERVER_H_
#define KVQO_BASE_RUN_OBSERVER_H_

#include <string>
#include <vector>

#include "base/module_result.h"

// What became of one input file.
enum class FileOutcome {
  kCopied,        // one module, already named <module>.my
  kRenamed,       // one module, copied as <module>.my
  kDivided,       // several modules, one <module>.my each
  kInstalled,     // one module that the installation has compiled: left out
  kNotProcessed,  // no module in it, or it cannot be used
};

class RegularizeObserver {
 public:
  virtual ~RegularizeObserver() = default;
  // Before the first file: how many entries the pass will look at.
  virtual void OnRegularizeStart(int entries) = 0;
  // Before file `index` (from 1).
  virtual void OnFileStart(int index, const std::string& file_name) = 0;
  // After the file: the .my files written for it (empty unless copied, renamed or divided),
  // the module names found in it, and for kNotProcessed the reason.
  virtual void OnFileDone(const std::string& file_name, FileOutcome outcome,
                          const std::vector<std::string>& written, const std::string& module,
                          const std::string& reason) = 0;
  // After a later file (`by_file`) has written the .my file of `module` that the earlier
  // file `file_name` wrote: the module of `file_name` is left out, the one of `by_file` is
  // compiled. Comes after OnFileDone of `by_file`; `file_name`'s own OnFileDone named the
  // .my file among its written ones.
  virtual void OnModuleReplaced(const std::string& file_name, const std::string& module,
                                const std::string& by_file) {
    (void)file_name;
    (void)module;
    (void)by_file;
  }
};

class CompileObserver {
 public:
  virtual ~CompileObserver() = default;
  // Before module `index` (from 1, counted over all levels) of level `level` (from 1).
  virtual void OnModuleStart(int level, int levels, int index, int modules,
                             const std::string& name) = 0;
  // After it, with what became of it (compiled now, or kept from the last run).
  virtual void OnModuleDone(const ModuleResult& result) = 0;
};

#endif  // KVQO_BASE_RUN_OBSERVER_H_
