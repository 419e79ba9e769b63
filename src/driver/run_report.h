// What one run did, gathered while it works: the progress line on a terminal, the summary
// at the end, and the machine-readable report mib-report.json in the output directory.
#ifndef KVQO_DRIVER_RUN_REPORT_H_
#define KVQO_DRIVER_RUN_REPORT_H_

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/module_result.h"
#include "base/run_observer.h"
#include "base/run_state.h"
#include "catalog/ordering.h"
#include "driver/root_causes.h"
#include "regularize/library.h"

inline constexpr const char* kReportFileName = "mib-report.json";
// Root causes listed in the summary; mib-report.json holds them all.
inline constexpr std::size_t kRootCausesShown = 10;

// A name among `candidates` that `absent` was probably meant to be: the same but for
// case, hyphens or a "-MIB" suffix, or with the same digits and within one edit (names
// of seven or more characters) or two (fourteen or more).
// "" when none fits.
std::string SpellingHint(const std::string& absent, const std::vector<std::string>& candidates);

class RunReport : public RegularizeObserver, public CompileObserver, public ProgressLine {
 public:
  // `progress`: draw the progress line; `summary`: print the summary at the end.
  RunReport(bool progress, bool summary);
  ~RunReport() override;
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;

  void OnRegularizeStart(int entries) override;
  void OnFileStart(int index, const std::string& file_name) override;
  void OnFileDone(const std::string& file_name, FileOutcome outcome,
                  const std::vector<std::string>& written, const std::string& module,
                  const std::string& reason) override;
  void OnModuleReplaced(const std::string& file_name, const std::string& module,
                        const std::string& by_file) override;
  void OnModuleStart(int level, int levels, int index, int modules,
                     const std::string& name) override;
  void OnModuleDone(const ModuleResult& result) override;
  void Clear() override;

  // The modules that the input's files gave this run (the .my files written for them).
  std::set<std::string> ModulesWritten() const;
  // The library directories the run searched, in order, and the modules it took from them.
  void SetLibraries(std::vector<std::string> libraries, std::vector<LibraryModule> taken);

  // After the run's steps: takes the levels and the modules left over, says so on standard
  // error when the input directory held no MIB file, and writes mib-report.json (a write
  // that fails sets RunState 9). A run that stopped on an error removes the report of an
  // earlier run instead and prints no summary.
  void Finish(const CompileOrderArray& order, const WorkingMap& left_over);
  // The text of mib-report.json for the run observed so far: valid UTF-8 JSON whatever
  // bytes the names and texts hold. "" when memory ran out.
  std::string Render(const CompileOrderArray& order, const WorkingMap& left_over);
  // The report as written (valid after Finish).
  const nlohmann::ordered_json& Json() const { return json_; }
  // The summary on standard error when asked for (after the result message).
  void PrintSummary();

 private:
  struct FileRecord {
    std::string name;
    FileOutcome outcome;
    std::vector<std::string> written;
    std::string module;
    std::string reason;
    // Modules of this file that a later file of the same module replaced, with that file.
    std::vector<std::pair<std::string, std::string>> replaced;
  };
  void Draw(const std::string& text);
  double Seconds() const;
  void Build(const CompileOrderArray& order, const WorkingMap& left_over);

  bool progress_;
  bool summary_;
  bool drawn_ = false;
  bool finished_ = false;
  std::chrono::steady_clock::time_point start_;
  std::time_t start_time_;
  double duration_ = 0;
  int file_total_ = 0;  // entries the regularization pass looks at
  std::vector<FileRecord> files_;
  std::map<std::string, ModuleResult> compiled_;
  std::vector<RootCause> root_causes_;
  std::vector<std::string> libraries_;
  std::vector<LibraryModule> library_modules_;
  nlohmann::ordered_json json_;
};

#endif  // KVQO_DRIVER_RUN_REPORT_H_
