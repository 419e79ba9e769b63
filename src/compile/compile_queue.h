// The compile step: every module of the compile levels, in order, through the compilers,
// and each result to the writers (mib.log, mib.err, the observer, the run record).
#ifndef KVQO_COMPILE_COMPILE_QUEUE_H_
#define KVQO_COMPILE_COMPILE_QUEUE_H_

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/content_hash.h"
#include "base/module_result.h"
#include "base/run_context.h"
#include "base/run_observer.h"
#include "catalog/ordering.h"
#include "compile/compile_driver.h"
#include "compile/mosy_server.h"
#include "compile/run_record.h"

// What a rerun keeps of the last one: the identity of everything that is the same for all
// modules (the tool, the compiler, the message language, the installation, the library
// directories and the compilers' search path).
ContentHash RunIdentity(const RunContext& context);

// The record of the last run, read once before the run's first step: the regularization
// uses it as well. Vouches for nothing under -rebuild.
struct LastRun {
  ContentHash identity;
  RunRecord record;
};
void ReadLastRun(const RunContext& context, LastRun* last);

class CompileQueue {
 public:
  // `last`, when given, is the record read before the run; else the queue reads it.
  // `copied`, when given, names the modules whose .my file the regularization copied whole
  // from an input file of one module.
  CompileQueue(const RunContext& context, CompileObserver* observer, const LastRun* last = nullptr,
               const std::set<std::string>* copied = nullptr);
  ~CompileQueue();
  CompileQueue(const CompileQueue&) = delete;
  CompileQueue& operator=(const CompileQueue&) = delete;

  // Compiles the levels and writes the report; 1, or 0 when mib.log cannot be opened or a
  // report file cannot be written (RunState set).
  int Run(const CompileOrderArray& array, const WorkingMap& map);

 private:
  struct Slot {
    std::string name;
    MosyCompile compile;
    int result = kCompileOk;
    bool kept = false;  // the record vouches for the module's results
  };

  void RemoveResults(const std::string& name);
  std::string SourcePath(const std::string& name) const;
  // Everything the module's results depend on, as one hash.
  ContentHash Key(const std::string& name, const FileRecord& source,
                  const std::vector<std::string>& supports);
  // The hash of the module's .my file ("-" when it has none).
  std::string SourceHash(const std::string& name);
  // Adds the names and source hashes of `module` and of every module it imports, directly or
  // not: what the compiler parses when it loads it.
  void AddLoadedSources(const std::string& module, HashBuilder* b);
  // Why the module must be compiled, or "" when the record vouches for its results. Fills
  // `record` with what the new record will hold of the module's inputs.
  std::string ReasonToCompile(const std::string& name, ModuleRecord* record);
  void Start(const std::string& name, int level, int levels, int index, int modules);
  void FinishFirst();
  void Write(const ModuleResult& result);
  void WriteUndefined(const WorkingMap& map);
  void SaveRecord();
  // What the compile of `name` is handed to: the compile server, a compile worker, or
  // nullptr for a compiler process of its own.
  MosyServer* Compiler(const std::string& name);
  MosyServer* Server();
  // Of the workers with the fewest compiles handed over, the one that holds the most of the
  // module's imports loaded.
  MosyServer* Worker(const std::string& name);
  std::size_t Window() const;

  const RunContext& context_;
  CompileObserver* observer_;
  FILE* report_ = nullptr;
  bool ok_ = true;
  std::size_t jobs_ = 1;
  const LastRun* last_;  // the one given, or own_last_ once Run has read it
  const std::set<std::string>* copied_;
  LastRun own_last_;
  std::map<std::string, ModuleRecord> next_;   // the record this run writes
  std::map<std::string, FileRecord> sources_;  // the .my file of each module seen
  // What the sources read in this run support (the others' is in the last run's record).
  std::map<std::string, std::vector<std::string>> supports_;
  std::map<std::string, std::string> by_folded_name_;  // upper-cased name -> module
  std::map<std::string, int> level_of_;                // module -> its compile level
  std::map<std::string, std::string> result_owner_;    // result file name -> module
  std::set<std::string> imported_;                     // modules that some module imports
  std::deque<Slot> slots_;
  std::vector<char> load_trace_;
  MosyServer server_;
  bool server_tried_ = false;
  std::vector<std::unique_ptr<MosyServer>> workers_;  // -workers: one per compile at once
  // What the work directory and its scratch directory held when the run began (a module's
  // results and scratch files appear there only once it has started).
  platform::ListedNames work_names_;
  platform::ListedNames scratch_names_;
  bool workers_refused_ = false;
};

#endif  // KVQO_COMPILE_COMPILE_QUEUE_H_
