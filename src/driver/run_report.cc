/*
 * Collects what a run does and turns it into a report. During the run, events arrive in order:
 * file regularization (OnRegularizeStart, OnFileStart, OnFileDone, OnModuleReplaced), then module
 * compiles (OnModuleStart, OnModuleDone), then SetLibraries. While progress is on, each start
 * event redraws one progress line on standard error. Finish joins these events with the catalogue
 * and the modules left uncompiled in the WorkingMap, builds a JSON document and an HTML page from
 * it, and writes both into the output directory. PrintSummary then prints counts from that
 * document, so it only prints after a successful Finish.
 */
#include "driver/run_report.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>

#include "base/log.h"
#include "driver/html_report.h"
#include "driver/version.h"
#include "platform/platform.h"
#include "res/ui_texts.h"
#include "scan/scanner.h"
#include "tables/module_renames.h"
#include "tables/standard_modules.h"

namespace {

using json = nlohmann::ordered_json;

// The cast to unsigned char keeps bytes above 127, such as those of non-ASCII names, from reaching
// toupper as negative values, which would be undefined.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Upper case, a "-MIB" suffix and hyphens and underscores dropped: the forms that
// RFC-1213, rfc1213-mib and RFC1213-MIB share.
std::string Folded(const std::string& name) {
  std::string s = Upper(name);
  // The size check leaves a bare "-MIB" as it is. For example, "rfc1213-mib" becomes
  // "RFC1213-MIB", then "RFC1213", and "RFC-1213" folds to the same "RFC1213".
  if (s.size() > 4 && s.compare(s.size() - 4, 4, "-MIB") == 0) s.resize(s.size() - 4);
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '-' || c == '_'; }), s.end());
  return s;
}

// The digits in order, e.g. "RFC1213-MIB" gives "1213". SpellingHint only proposes a near-miss
// whose digit string is identical.
std::string Digits(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (std::isdigit(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

// Levenshtein distance kept in one row. Before row[j] is overwritten, diagonal holds the previous
// row's value at j-1. For example, "ATM-MIB" against "RTM-MIB" gives 1.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      // The three terms are deletion, insertion, and substitution, or a free match when the
      // characters are equal.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The value of a file's "outcome" in the report. kNotProcessed, and any value not listed, come out
// as "not-processed".
const char* OutcomeName(FileOutcome outcome) {
  switch (outcome) {
    case FileOutcome::kCopied:
      return "copied";
    case FileOutcome::kRenamed:
      return "renamed";
    case FileOutcome::kDivided:
      return "divided";
    case FileOutcome::kInstalled:
      return "installed";
    case FileOutcome::kNotProcessed:
      break;
  }
  return "not-processed";
}

// Minutes and seconds, truncated and not capped at an hour: 125.7 gives "2:05" and 3700 gives
// "61:40".
std::string Elapsed(double seconds) {
  int whole = static_cast<int>(seconds);
  return StrFormat("%d:%02d", whole / 60, whole % 60);
}

// Drops the last three characters, the ".my" extension: "IF-MIB.my" gives "IF-MIB".
std::string ModuleOfMyFile(const std::string& file_name) {
  return file_name.substr(0, file_name.size() - 3);
}

// Every string of the report as UTF-8: file names, module names and the compiler's quotes
// of vendor files come in whatever code page the vendor used. (The keys are the report's
// own ASCII names.)
void ConvertStringsToUtf8(json* root) {
  // An explicit stack walks the tree without recursion. Iterating an object yields only its
  // values, so the keys are left unchanged.
  std::vector<json*> stack = {root};
  while (!stack.empty()) {
    json* j = stack.back();
    stack.pop_back();
    if (j->is_string()) {
      std::string& text = j->get_ref<std::string&>();
      // Only text that is not already valid UTF-8 is converted.
      if (!platform::IsUtf8(text)) text = platform::ToUtf8(text);
    } else if (j->is_structured()) {
      for (json& element : *j) stack.push_back(&element);
    }
  }
}

}  // namespace

namespace {

// The line that says why a module failed: its first error as "file:line: text" (a
// conversion error's first line), else its first diagnostic.
std::string FirstError(const std::vector<Diagnostic>& diagnostics) {
  // An "error" diagnostic is preferred. Without one, the first diagnostic of any severity is used,
  // and with no diagnostics at all the result is "[NG]".
  auto it = std::find_if(diagnostics.begin(), diagnostics.end(),
                         [](const Diagnostic& d) { return d.severity == "error"; });
  if (it == diagnostics.end()) it = diagnostics.begin();
  if (it == diagnostics.end()) return "[NG]";
  // Only the first line is kept, with trailing spaces and carriage returns removed. A diagnostic
  // with no file gives the bare text.
  std::string text = it->text.substr(0, it->text.find('\n'));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  if (it->file.empty()) return text;
  return StrFormat("%s:%d: %s", it->file.c_str(), it->line, text.c_str());
}

}  // namespace

// Returns the candidate closest to an absent name, or an empty string. A candidate that folds to
// the same form counts as distance 0, even for short names where edits is 0. For example,
// "HOST-RESOURCES-MIB" (18 characters, 2 edits, no digits) matches "HOST-RESOURCE-MIB" at distance
// 1.
std::string SpellingHint(const std::string& absent, const std::vector<std::string>& candidates) {
  const std::string folded = Folded(absent);
  const std::string upper = Upper(absent);
  // Edits allowed by length: between short names one edit is another module entirely. A
  // different number is another module too (RFC1316-MIB is no misspelt RFC1213-MIB).
  const std::size_t edits = upper.size() >= 14 ? 2 : upper.size() >= 7 ? 1 : 0;
  const std::string digits = Digits(absent);
  std::string best;
  // Starting one above the allowance means only distances up to edits are ever accepted.
  std::size_t best_distance = edits + 1;
  for (const std::string& c : candidates) {
    // The absent name itself, if a candidate carries it, is no misspelling of itself.
    if (c == absent) continue;
    std::size_t distance = 0;
    if (Folded(c) != folded) {
      if (edits == 0 || Digits(c) != digits) continue;
      distance = EditDistance(upper, Upper(c));
    }
    // On equal distance, the name that sorts first wins, so the hint does not depend on the order
    // of candidates.
    if (distance < best_distance || (distance == best_distance && c < best)) {
      best = c;
      best_distance = distance;
    }
  }
  return best;
}

// The steady clock measures the elapsed time, while the wall-clock start_time_ gives the report's
// "started" stamp.
RunReport::RunReport(bool progress, bool summary)
    : progress_(progress),
      summary_(summary),
      start_(std::chrono::steady_clock::now()),
      start_time_(std::time(nullptr)) {
  // Registered only while progress is drawn. The destructor unregisters only if this object is
  // still the one registered.
  if (progress_) ActiveProgressLine = this;
}

RunReport::~RunReport() {
  // Erases a progress line still on the console, so later output does not start in the middle of
  // it.
  Clear();
  if (ActiveProgressLine == this) ActiveProgressLine = nullptr;
}

double RunReport::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// Does nothing without progress. Setting drawn_ lets Clear know there is a line to erase.
void RunReport::Draw(const std::string& text) {
  if (!progress_) return;
  // Carriage return, the text, and "erase to the end of the line" over the last drawing,
  // in one write (each character a call of the console otherwise, on Windows).
  platform::WriteText(stderr, "\r" + platform::CutUtf8(text, 79) + "\033[K");
  drawn_ = true;
}

void RunReport::Clear() {
  // Without a drawing, nothing is written, so runs that are not on a terminal never see the escape
  // codes.
  if (!drawn_) return;
  platform::WriteText(stderr, "\r\033[K");
  drawn_ = false;
}

void RunReport::OnRegularizeStart(int entries) {
  file_total_ = entries;
  // The entry count is kept as the total shown in each progress line ("index of total").
  files_.reserve(static_cast<std::size_t>(entries));
}

void RunReport::OnFileStart(int index, const std::string& file_name) {
  if (!progress_) return;
  Draw(StrFormat(LoadUiText(UiText::kProgressRegularizing).c_str(), index, file_total_,
                 file_name.c_str()));
}

void RunReport::OnFileDone(const std::string& file_name, FileOutcome outcome,
                           const std::vector<std::string>& written, const std::string& module,
                           const std::string& reason) {
  // The replaced list starts empty and is filled later by OnModuleReplaced.
  files_.push_back({file_name, outcome, written, module, reason, {}});
}

void RunReport::OnModuleReplaced(const std::string& file_name, const std::string& module,
                                 const std::string& by_file) {
  // Every record with that file name receives the entry, not just the first one.
  for (FileRecord& f : files_) {
    if (f.name == file_name) f.replaced.emplace_back(module, by_file);
  }
}

void RunReport::OnModuleStart(int level, int levels, int index, int modules,
                              const std::string& name) {
  if (!progress_) return;
  Draw(StrFormat(LoadUiText(UiText::kProgressCompiling).c_str(), level, levels, index, modules,
                 Elapsed(Seconds()).c_str(), name.c_str()));
}

void RunReport::OnModuleDone(const ModuleResult& result) {
  // Keyed by module name, so a second result for the same module replaces the first.
  compiled_[result.name] = result;
}

// Module names come from the files actually written, so a file divided into several modules
// contributes each one. Duplicates collapse in the set.
std::set<std::string> RunReport::ModulesWritten() const {
  std::set<std::string> modules;
  for (const FileRecord& f : files_) {
    for (const std::string& w : f.written) modules.insert(ModuleOfMyFile(w));
  }
  return modules;
}

void RunReport::SetLibraries(std::vector<std::string> libraries, std::vector<LibraryModule> taken) {
  libraries_ = std::move(libraries);
  library_modules_ = std::move(taken);
}

void RunReport::Finish(const CompileOrderArray& order, const WorkingMap& left_over) {
  // The progress line is cleared first so that later messages start on a clean line. The duration
  // is taken before rendering, so building the report is not counted.
  Clear();
  duration_ = Seconds();
  finished_ = true;
  const bool any_module = std::any_of(files_.begin(), files_.end(), [](const FileRecord& f) {
    return f.outcome != FileOutcome::kNotProcessed;
  });
  // An otherwise successful run with no module from any file prints a notice but still writes its
  // report.
  if (RunState == kRunOk && !any_module) {
    PrintError(StrFormat(LoadUiText(UiText::kNoMibFile).c_str(), InputMibDir.c_str()));
  }
  const std::string path = platform::JoinPath(OutputMibDir, kReportFileName);
  const std::string page_path = platform::JoinPath(OutputMibDir, kHtmlReportFileName);
  // finished_ is already set while json_ stays null, so PrintSummary prints nothing after this
  // early return.
  if (RunState != kRunOk) {
    // A run that stopped leaves no report, and none of an earlier run that would pass for
    // this one's: a full disk or a directory it cannot write gets nothing more.
    platform::RemoveFile(path);
    platform::RemoveFile(page_path);
    return;
  }
  const std::string bytes = Render(order, left_over);
  std::string page;
  // An empty string from Render means it ran out of memory, so no page is rendered either. The
  // page's own allocation failure leaves it empty as well.
  if (!bytes.empty()) {
    try {
      page = RenderHtmlReport(json_, root_causes_, OutputMibDir);
    } catch (const std::bad_alloc&) {
      page.clear();
    }
  }
  for (const auto& [target, text] :
       {std::pair{&path, &bytes}, std::pair{&page_path, static_cast<const std::string*>(&page)}}) {
    // The JSON is written before the page. An empty text can only come from an allocation failure,
    // so it is reported as ENOMEM, and a failure on the JSON skips the page.
    const int err = text->empty() ? ENOMEM : WriteFileByRename(*target, *text);
    if (err != 0) {
      PrintDiag("write File = %s errno = %d FILE = %s LINE = %d", target->c_str(), err, KVQO_HERE);
      SetRunFailure(kRunFileWrite, "file=%s, err=%d: %s", target->c_str(), err, std::strerror(err));
      return;
    }
  }
}

std::string RunReport::Render(const CompileOrderArray& order, const WorkingMap& left_over) {
  // On bad_alloc, json_ is reset to null so that PrintSummary skips the summary instead of reading
  // a half-built document.
  try {
    Build(order, left_over);
    ConvertStringsToUtf8(&json_);
    return json_.dump(2) + "\n";
  } catch (const std::bad_alloc&) {
    json_ = nullptr;
    return "";
  }
}

// Builds json_ from compiled_, files_ and library_modules_, the catalogue, the compile order, and
// the left-over modules. It also sets root_causes_, which the HTML page and the summary read
// afterwards.
void RunReport::Build(const CompileOrderArray& order, const WorkingMap& left_over) {
  std::map<std::string, int> level_of;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Levels are numbered from 1: the modules of order[0] are level 1.
    for (const std::string& name : order[i]) level_of[name] = static_cast<int>(i + 1);
  }
  const auto& catalogue = theMibChktbl.m_mapMibInfo;
  const std::vector<std::string>& installed = theMibChktbl.m_lstCompiledMib;
  const std::set<std::string> installed_set(installed.begin(), installed.end());
  // Candidates for hints are the installed modules, then the catalogue's modules. A name in both
  // lists appears twice, which does not change the closest match.
  std::vector<std::string> candidates(installed_set.begin(), installed_set.end());
  for (const auto& entry : catalogue) candidates.push_back(entry.first);

  // Diagnostics and the module each 2012 failure found missing, by upper-cased name (the
  // include names a module as written in the IMPORTS, the .DEFS file is upper-cased).
  std::map<std::string, std::vector<Diagnostic>> diagnostics;
  std::map<std::string, std::string> missing_of;
  std::map<std::string, std::string> name_of_upper;
  for (const auto& [name, record] : compiled_) {
    diagnostics[name] = record.diagnostics;
    // emplace keeps the first module of names that differ only in case.
    name_of_upper.emplace(Upper(name), name);
    if (!record.ok() && !record.missing_defs.empty()) missing_of[name] = record.missing_defs;
  }
  // The first cause of a 2012 failure: follow the missing modules while they failed the
  // same way, stopping at a module seen before.
  auto first_cause = [&](const std::string& name) {
    std::string current = name;
    std::set<std::string> seen = {name};
    for (;;) {
      auto missing = missing_of.find(current);
      if (missing == missing_of.end()) break;
      auto module = name_of_upper.find(Upper(missing->second));
      if (module == name_of_upper.end() || !seen.insert(module->second).second) break;
      current = module->second;
    }
    return current == name ? std::string() : current;
  };

  // Blocking imports of the modules left over.
  auto reaches = [&](const std::string& from, const std::string& target) {
    // Depth-first search through the imports of left-over modules only. Compiled or absent modules
    // are not expanded, so a true result means a cycle among the left-over modules.
    std::vector<std::string> stack = {from};
    std::set<std::string> seen;
    while (!stack.empty()) {
      std::string n = stack.back();
      stack.pop_back();
      if (n == target) return true;
      auto it = left_over.find(n);
      if (it == left_over.end() || !seen.insert(n).second) continue;
      for (const std::string& i : it->second.m_lstImport) stack.push_back(i);
    }
    return false;
  };
  // The first absent module behind a held-back import (depth first, imports in order).
  auto first_absent_behind = [&](const std::string& from) {
    // Imports are pushed in reverse so that the first import is popped first. The result is empty
    // when everything behind the import is left over and only leads back into cycles.
    std::vector<std::string> stack = {from};
    std::set<std::string> seen;
    while (!stack.empty()) {
      std::string n = stack.back();
      stack.pop_back();
      auto it = left_over.find(n);
      if (it == left_over.end()) return n;
      if (!seen.insert(n).second) continue;
      const auto& imports = it->second.m_lstImport;
      for (auto i = imports.rbegin(); i != imports.rend(); ++i) stack.push_back(*i);
    }
    return std::string();
  };
  // For each absent module, the number of blocking import entries that name it, reported as
  // "needed_by".
  std::map<std::string, int> absent_needed;

  std::map<std::string, std::string> source_of;
  for (const LibraryModule& l : library_modules_) source_of[l.module] = l.library_dir;

  json modules = json::array();
  int ok = 0, ok_warnings = 0, ng = 0, undefined = 0;
  std::set<std::string> listed;
  // The status is chosen in this order: left over (undefined), no compile result (not-compiled),
  // then ng, ok-with-warnings, or ok.
  for (const auto& [name, info] : catalogue) {
    listed.insert(name);
    json m = {{"name", name}, {"file", name + ".my"}};
    auto from_library = source_of.find(name);
    // The library directory the module was taken from, or "input" when it came from the input set.
    m["source"] = from_library == source_of.end() ? "input" : from_library->second;
    auto level = level_of.find(name);
    auto result = compiled_.find(name);
    if (level != level_of.end()) {
      m["level"] = level->second;
    } else {
      m["level"] = "undefined";
    }
    if (left_over.count(name) != 0) {
      m["status"] = "undefined";
      ++undefined;
      json blocked = json::array();
      for (const std::string& import : left_over.at(name).m_lstImport) {
        json b = {{"module", import}};
        // An import that is not left over is treated as absent. A left-over import is circular
        // when it leads back to this module, and held back otherwise.
        if (left_over.count(import) == 0) {
          b["kind"] = "absent";
          ++absent_needed[import];
        } else if (reaches(import, name)) {
          b["kind"] = "circular";
        } else {
          b["kind"] = "held-back";
          // The first absent module behind it; behind a cycle alone, its own first import.
          std::string by = first_absent_behind(import);
          const auto& behind = left_over.at(import).m_lstImport;
          // Behind a pure cycle there is no absent module, so the import's own first import is
          // named instead. With no imports at all, "by" is null.
          if (by.empty() && !behind.empty()) by = behind.front();
          b["by"] = by.empty() ? json(nullptr) : json(by);
        }
        blocked.push_back(std::move(b));
      }
      m["blocked_by"] = std::move(blocked);
    } else if (result == compiled_.end()) {
      m["status"] = "not-compiled";  // the run stopped before its turn
    } else {
      const ModuleResult& r = result->second;
      if (!r.ok()) {
        m["status"] = "ng";
        ++ng;
      } else if (r.warnings()) {
        m["status"] = "ok-with-warnings";
        ++ok_warnings;
      } else {
        m["status"] = "ok";
        ++ok;
      }
      json diags = json::array();
      for (const Diagnostic& d : diagnostics[name]) {
        json j = {{"file", d.file.empty() ? json(nullptr) : json(d.file)},
                  {"line", d.line == 0 ? json(nullptr) : json(d.line)},
                  {"severity", d.severity},
                  {"text", d.text}};
        if (d.code != 0) j["code"] = d.code;
        diags.push_back(std::move(j));
      }
      m["diagnostics"] = std::move(diags);
      auto missing = missing_of.find(name);
      if (missing != missing_of.end()) {
        m["missing_defs"] = missing->second;
        const std::string cause = first_cause(name);
        m["cause"] = cause.empty() ? json(nullptr) : json(cause);
      }
    }
    modules.push_back(std::move(m));
  }
  // Module files of the output directory that were not catalogued (named on standard
  // error by the catalogue) are listed all the same.
  std::vector<platform::DirEntry> entries;
  // The ".my" extension is matched case-sensitively. The size check leaves at least one character
  // of module name.
  if (platform::ListDirectory(OutputMibDir, "*.*", &entries) == 0) {
    for (const platform::DirEntry& e : entries) {
      if (e.is_dir || e.name.size() <= 3 || e.name.compare(e.name.size() - 3, 3, ".my") != 0) {
        continue;
      }
      const std::string name = ModuleOfMyFile(e.name);
      if (listed.count(name) != 0) continue;
      modules.push_back(
          {{"name", name}, {"file", e.name}, {"level", nullptr}, {"status", "not-compiled"}});
    }
  }

  json absent = json::array();
  std::map<std::string, std::string> hint_of;
  std::map<std::string, std::string> standard_of;
  // std::map iterates in name order, so the absent modules are listed alphabetically.
  for (const auto& [name, needed] : absent_needed) {
    // A standard module is missing as named, so no near-miss is guessed for it (ATM-MIB
    // is no misspelt RTM-MIB). Other names: a misspelling of a module of the set or the
    // installation, else the new name of a renamed module (which the set then lacks too).
    const char* standard = tables::StandardModuleSource(name);
    // An empty hint means "none". Renamed modules are consulted only when no spelling hint is
    // found.
    std::string hint = standard ? "" : SpellingHint(name, candidates);
    if (hint.empty()) {
      if (const char* renamed = tables::ModuleReplacement(name)) hint = renamed;
    }
    hint_of[name] = hint;
    if (standard) standard_of[name] = standard;
    absent.push_back({{"name", name},
                      {"needed_by", needed},
                      {"standard", standard ? json(standard) : json(nullptr)},
                      {"hint", hint.empty() ? json(nullptr) : json(hint)},
                      {"searched", libraries_}});
  }

  json files = json::array();
  int not_processed = 0;
  // Files appear in the order OnFileDone reported them.
  for (const FileRecord& f : files_) {
    json j = {{"name", f.name}, {"outcome", OutcomeName(f.outcome)}};
    switch (f.outcome) {
      case FileOutcome::kDivided: {
        json into = json::array();
        for (const std::string& w : f.written) into.push_back(ModuleOfMyFile(w));
        j["modules"] = std::move(into);
        break;
      }
      case FileOutcome::kCopied:
      case FileOutcome::kRenamed:
        j["module"] = f.module;
        // Only the first written file is reported as the destination.
        j["to"] = f.written.empty() ? json(nullptr) : json(f.written.front());
        break;
      case FileOutcome::kInstalled:
        j["module"] = f.module;
        break;
      case FileOutcome::kNotProcessed:
        ++not_processed;
        j["reason"] = f.reason;
        break;
    }
    if (!f.replaced.empty()) {
      // The modules of this file that are not compiled: a later file defines them too.
      json left_out = json::array();
      for (const auto& [module, by] : f.replaced) {
        left_out.push_back({{"module", module}, {"compiled_from", by}});
      }
      j["left_out"] = std::move(left_out);
    }
    files.push_back(std::move(j));
  }

  std::vector<FailedModule> failed;
  for (const auto& [name, record] : compiled_) {
    if (record.ok()) continue;
    // stopped_by stays empty unless the missing module is itself a compiled module, found
    // regardless of case.
    FailedModule f{name, "", FirstError(diagnostics[name])};
    auto missing = missing_of.find(name);
    if (missing != missing_of.end()) {
      auto module = name_of_upper.find(Upper(missing->second));
      if (module != name_of_upper.end()) f.stopped_by = module->second;
    }
    failed.push_back(std::move(f));
  }
  // The ranking comes back as is. Only absent and circular causes get their first_error rewritten
  // below; other kinds keep the text they came with.
  root_causes_ = RankRootCauses(failed, left_over);
  json causes = json::array();
  for (RootCause& c : root_causes_) {
    if (c.kind == "absent") {
      // Where a standard module comes from tells more than any guess at a misspelling.
      const std::string& hint = hint_of[c.module];
      auto standard = standard_of.find(c.module);
      if (standard != standard_of.end()) {
        c.first_error = StrFormat(LoadUiText(UiText::kRootCauseAbsentStandard).c_str(),
                                  standard->second.c_str());
      } else {
        c.first_error = hint.empty() ? LoadUiText(UiText::kRootCauseAbsent)
                                     : StrFormat(LoadUiText(UiText::kRootCauseAbsentHint).c_str(),
                                                 hint.c_str());
      }
    } else if (c.kind == "circular") {
      std::string members;
      // Members are joined with ", ", e.g. "A, B, C".
      for (const std::string& m : c.members) members += (members.empty() ? "" : ", ") + m;
      c.first_error = StrFormat(LoadUiText(UiText::kRootCauseCircular).c_str(), members.c_str());
    }
    causes.push_back({{"module", c.module},
                      {"holds_back", c.holds_back},
                      {"first_error", c.first_error},
                      {"kind", c.kind}});
  }

  // "YYYY-MM-DDTHH:MM:SSZ" is 20 characters plus the terminator, well within 32. The time is UTC
  // from gmtime.
  char started[32];
  std::strftime(started, sizeof started, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&start_time_));
  // The duration is truncated to milliseconds: 12.34567 s becomes 12345 and then 12.345. The
  // "modules" count includes the uncatalogued .my files added above.
  json_ = {
      {"run",
       {{"program", "KvQoMibchk"},
        {"version", kVersion},
        {"started", started},
        {"input_dir", InputMibDir},
        {"output_dir", OutputMibDir},
        {"work_dir", WorkDir},
        {"mib_dir", theMibChktbl.GetMibDir()},
        {"duration_seconds", static_cast<double>(static_cast<long long>(duration_ * 1000)) / 1000},
        {"completed", RunState == kRunOk},
        {"counts",
         {{"files", static_cast<int>(files_.size())},
          {"files_not_processed", not_processed},
          {"modules", static_cast<int>(modules.size())},
          {"levels", static_cast<int>(order.size())},
          {"ok", ok},
          {"ok_with_warnings", ok_warnings},
          {"ng", ng},
          {"undefined", undefined},
          {"absent_modules", static_cast<int>(absent.size())},
          {"from_libraries", static_cast<int>(library_modules_.size())}}}}},
      {"files", std::move(files)},
      {"modules", std::move(modules)},
      {"absent_modules", std::move(absent)},
      {"root_causes", std::move(causes)},
  };
}

void RunReport::PrintSummary() {
  // Printing needs the summary option, a finished run, and a rendered document, which is null
  // after a stopped run or an out-of-memory render.
  if (!summary_ || !finished_ || json_.is_null()) return;
  const json& counts = json_["run"]["counts"];
  auto line = [](UiText id, auto value) {
    std::fprintf(stderr, "%s\n", StrFormat(LoadUiText(id).c_str(), value).c_str());
  };
  std::fprintf(stderr, "%s\n", LoadUiText(UiText::kSummaryTitle).c_str());
  // The "ok" line counts modules with warnings too, so it equals ok plus ok_with_warnings, and the
  // next line shows how many of them had warnings.
  line(UiText::kSummaryOk, counts["ok"].get<int>() + counts["ok_with_warnings"].get<int>());
  line(UiText::kSummaryOkWarnings, counts["ok_with_warnings"].get<int>());
  line(UiText::kSummaryNg, counts["ng"].get<int>());
  line(UiText::kSummaryUndefined, counts["undefined"].get<int>());
  line(UiText::kSummaryNotProcessed, counts["files_not_processed"].get<int>());
  line(UiText::kSummaryMissing, counts["absent_modules"].get<int>());
  if (!library_modules_.empty()) {
    line(UiText::kSummaryFromLibraries, static_cast<int>(library_modules_.size()));
  }
  line(UiText::kSummaryLog, theMibChktbl.GetLogFile().c_str());
  line(UiText::kSummaryErr, theMibChktbl.GetErrFile().c_str());
  line(UiText::kSummaryReport,
       StrFormat("%s%c%s", OutputMibDir.c_str(), platform::kPathSep, kReportFileName).c_str());
  line(UiText::kSummaryTime, StrFormat("%.1f s", duration_).c_str());
  if (!root_causes_.empty()) {
    std::fprintf(stderr, "%s\n", LoadUiText(UiText::kSummaryRootCauses).c_str());
    // At most kRootCausesShown causes are printed, in the ranked order. The count of the rest
    // follows on one line.
    const std::size_t shown = std::min<std::size_t>(root_causes_.size(), kRootCausesShown);
    for (std::size_t i = 0; i < shown; ++i) {
      const RootCause& c = root_causes_[i];
      std::fprintf(stderr, "%s\n",
                   StrFormat(LoadUiText(UiText::kSummaryRootCause).c_str(), c.holds_back,
                             c.module.c_str(), c.first_error.c_str())
                       .c_str());
    }
    if (root_causes_.size() > shown) {
      line(UiText::kSummaryRootCausesMore, static_cast<int>(root_causes_.size() - shown));
    }
  }
  std::fflush(stderr);
}
