#include "mosy/mosy.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mosy/defs_writer.h"
#include "mosy/diagnostic_rules.h"
#include "mosy/imports_clause.h"
#include "mosy/parse_record.h"
#include "mosy/smi_api.h"
#include "platform/platform.h"
#include "tables/module_renames.h"

namespace mosy {
namespace {

// libsmi's callbacks carry no context, so the diagnostics of the one compile this process
// runs are collected here, and the parse events go to the recorder of a compile server's
// session.
std::vector<Diagnostic>* g_diagnostics = nullptr;
ParseRecorder* g_recorder = nullptr;

std::string OneLine(const char* text) {
  std::string s = text ? text : "";
  for (char& c : s) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return s;
}

void CollectDiagnostic(char* path, int line, int severity, char* msg, char* tag) {
  if (severity > kLastReportedSeverity) return;
  Diagnostic d{path ? path : "", line, severity, OneLine(msg), tag ? tag : ""};
  if (g_recorder) g_recorder->OnDiagnostic(d);
  if (g_diagnostics) g_diagnostics->push_back(std::move(d));
}

void CollectParseEvent(int event, const char* name, const char* path) {
  if (g_recorder) g_recorder->OnParse(event, name, path);
}

// Starts a libsmi session that searches imports along `path`.
void StartSession(const std::string& path) {
  // A NULL tag reads neither /etc/smi.conf nor ~/.smirc: no configuration of the
  // machine or the user changes what is loaded or reported.
  smiInit(nullptr);
  smiSetErrorHandler(CollectDiagnostic);
  smiSetParseHandler(CollectParseEvent);
  smiSetErrorLevel(kLastReportedSeverity);
  smiSetFlags(SMI_FLAG_ERRORS | SMI_FLAG_RECURSIVE | SMI_FLAG_NODESCR);
  smiSetPath(path.c_str());
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// <prefix>/mibs for a program installed as <prefix>/bin/mosy.
std::string InstalledMibsDir(const std::string& program_path) {
  if (program_path.empty()) return "";
  std::string prefix = platform::DirectoryPart(platform::DirectoryPart(program_path));
  return platform::JoinPath(prefix, "mibs");
}

// The search path for imports: the source's own directory, the installation's sources,
// then SMIPATH. libsmi separates entries with the platform's search-path separator (':', or
// ';' on Windows), so a directory holding one is left out.
std::string SearchPath(const std::string& source, const std::string& program_path,
                       std::vector<std::string>* skipped) {
  std::vector<std::string> dirs;
  dirs.push_back(platform::DirectoryPart(source));
  std::string mibs = InstalledMibsDir(program_path);
  if (!mibs.empty()) dirs.push_back(mibs);
  if (const char* env = std::getenv("SMIPATH")) {
    for (std::string& d : platform::SplitSearchPath(env)) dirs.push_back(std::move(d));
  }
  std::string path;
  for (const std::string& d : dirs) {
    if (d.find(platform::kSearchPathSep) != std::string::npos) {
      skipped->push_back(d);
      continue;
    }
    if (!path.empty()) path += platform::kSearchPathSep;
    path += d;
  }
  return path;
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return (std::fclose(f) == 0) && ok;
}

std::string FormatDiagnostic(const std::string& file, int line, int severity,
                             const std::string& message) {
  char head[64];
  std::snprintf(head, sizeof head, ":%d: [%d] ", line, severity);
  return file + head + message + "\n";
}

// A diagnostic of libsmi's error severity that leaves the module whole keeps that
// severity in its line, and says how it counts.
std::string FormatWarning(const std::string& file, int line, int severity,
                          const std::string& message) {
  if (severity > kLastErrorSeverity) return FormatDiagnostic(file, line, severity, message);
  return FormatDiagnostic(file, line, severity,
                          message + " (a warning here: the module's tree is complete)");
}

// The label named by libsmi's "unknown object identifier label `%s'".
std::string QuotedLabel(const std::string& message) {
  std::size_t open = message.find('`');
  std::size_t close = message.rfind('\'');
  if (open == std::string::npos || close == std::string::npos || close <= open) return "";
  return message.substr(open + 1, close - open - 1);
}

// The names quoted in a libsmi message, in order ("`a' ... `b'").
std::vector<std::string> QuotedNames(const std::string& message) {
  std::vector<std::string> names;
  for (std::size_t open = message.find('`'); open != std::string::npos;
       open = message.find('`', open + 1)) {
    std::size_t close = message.find('\'', open + 1);
    if (close == std::string::npos) break;
    names.push_back(message.substr(open + 1, close - open - 1));
    open = close;
  }
  return names;
}

std::string ValueText(const SmiValue& v) {
  switch (v.basetype) {
    case SMI_BASETYPE_INTEGER32:
      return std::to_string(v.value.integer32);
    case SMI_BASETYPE_UNSIGNED32:
      return std::to_string(v.value.unsigned32);
    case SMI_BASETYPE_INTEGER64:
      return std::to_string(v.value.integer64);
    case SMI_BASETYPE_UNSIGNED64:
      return std::to_string(v.value.unsigned64);
    default:
      return "?";
  }
}

// A type as its syntax reads: a named type by its module and name, an unnamed one (a
// restriction written in the object) by the type it restricts, its ranges and labels.
std::string SyntaxText(SmiType* type) {
  if (!type) return "";
  if (type->name) {
    SmiModule* m = smiGetTypeModule(type);
    return std::string(m && m->name ? m->name : "") + "." + type->name;
  }
  std::string text = SyntaxText(smiGetParentType(type)) + "/" + std::to_string(type->basetype);
  for (SmiRange* r = smiGetFirstRange(type); r; r = smiGetNextRange(r)) {
    text += " " + ValueText(r->minValue) + ".." + ValueText(r->maxValue);
  }
  for (SmiNamedNumber* n = smiGetFirstNamedNumber(type); n; n = smiGetNextNamedNumber(n)) {
    text += " " + std::string(n->name ? n->name : "") + "(" + ValueText(n->value) + ")";
  }
  return text;
}

// Whether the objects `a` and `b` of `module` are of one kind with one syntax, so that
// either of them at their shared OID gives the same tree.
bool SameKindAndSyntax(SmiModule* module, const std::string& a, const std::string& b) {
  SmiNode* x = smiGetNode(module, a.c_str());
  SmiNode* y = smiGetNode(module, b.c_str());
  return x && y && x->nodekind == y->nodekind &&
         SyntaxText(smiGetNodeType(x)) == SyntaxText(smiGetNodeType(y));
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The one module that a file of the search path `path` holds under `name` in other letter
// case (EtherLike-MIB.my for ETHERLIKE-MIB), as libsmi names its files (the module name,
// bare or with one of its extensions); "" when there is none or more than one.
std::string ModuleByCase(const std::string& name, const std::string& path) {
  static const char* const kExtensions[] = {"",       ".my",  ".smiv1", ".smiv2",
                                            ".sming", ".mib", ".txt"};
  std::set<std::string> found;
  for (const std::string& dir : platform::SplitSearchPath(path)) {
    std::vector<platform::DirEntry> entries;
    if (platform::ListDirectory(dir, "*.*", &entries) != 0) continue;
    for (const platform::DirEntry& e : entries) {
      if (e.is_dir) continue;
      for (const char* ext : kExtensions) {
        if (!EndsWith(e.name, ext)) continue;
        std::string stem = e.name.substr(0, e.name.size() - std::string(ext).size());
        if (stem != name && EqualsIgnoringCase(stem, name)) found.insert(stem);
      }
    }
  }
  return found.size() == 1 ? *found.begin() : "";
}

// Adds the files a load parsed to the session's records, with what the writer reads of
// their modules.
void AddToSession(Session* session, std::vector<std::shared_ptr<FileParse>> files) {
  for (auto& f : files) {
    // Walked once here, while the session holds the fewest modules it will hold.
    if (!f->module.empty()) {
      if (SmiModule* m = smiGetModule(f->module.c_str()); m && !session->loaded.trees.count(m)) {
        session->loaded.trees.emplace(m, FindModuleTree(m));
      }
    }
    if (!session->loaded.imports.count(f->path)) {
      session->loaded.imports.emplace(f->path, ImportsClauseModulesOfFile(f->path));
    }
    session->files.emplace(f->path, std::move(f));
  }
}

// Whether libsmi holds a module named `name`, without loading it.
bool IsLoaded(const std::string& name) {
  for (SmiModule* m = smiGetFirstModule(); m; m = smiGetNextModule(m)) {
    if (m->name && name == m->name) return true;
  }
  return false;
}

class Compile {
 public:
  Compile(std::string out, std::string source, bool force, std::string program_path,
          Session* session)
      : out_(std::move(out)),
        source_(std::move(source)),
        force_(force),
        program_path_(std::move(program_path)),
        session_(session) {}

  bool err_failed() const { return err_failed_; }
  bool may_join_session() const { return may_join_session_; }

  // In a worker's session, after the compile: keeps its module loaded when `whole` (it may
  // join) and its importers' loads by name read the file it was loaded from; else, when
  // the compile loaded anything, empties the session.
  void SettleWorkerSession(bool whole) {
    if (!session_ || !session_->keeps_compiled) return;
    session_->kept_last = false;
    session_->emptied_last = false;
    if (!session_changed_) return;
    if (whole && in_session_ && module_ && module_->name && module_->path) {
      char* file = smiGetModuleFile(module_->name);
      const bool same_file = file && load_ == file;
      smiFree(file);
      if (same_file) {
        smiUnviewModule(module_->name);
        AddToSession(session_, std::move(live_files_));
        session_->kept_last = true;
        return;
      }
    }
    EmptySession(session_);
    session_->emptied_last = true;
  }

  int Run(std::FILE* err, std::FILE* log) {
    err_ = err;
    log_ = log;
    std::fprintf(log_, "mosy -o %s %s\n", out_.c_str(), source_.c_str());

    platform::FileStat st;
    std::FILE* probe = nullptr;
    if (platform::StatFile(source_, &st) != 0 || st.is_dir ||
        !(probe = std::fopen(source_.c_str(), "rb"))) {
      Report(platform::FileNamePart(source_) + ":0: [0] the source file cannot be opened\n");
      return Finish(kExitSourceOpen);
    }
    std::fclose(probe);

    std::vector<Diagnostic> diagnostics;
    g_diagnostics = &diagnostics;
    std::vector<std::string> skipped;
    std::string path = SearchPath(source_, program_path_, &skipped);
    search_path_ = path;
    std::fprintf(log_, "search path: %s\n", path.c_str());
    for (const std::string& d : skipped) {
      std::fprintf(log_, "left out of the search path (holds '%c'): %s\n", platform::kSearchPathSep,
                   d.c_str());
    }

    // libsmi takes a name with a separator as a file, anything else as a module name.
    load_ = source_;
    if (platform::LastSeparator(load_) == std::string::npos)
      load_ = std::string(".") + platform::kPathSep + load_;
    if (session_ && session_->keeps_compiled && session_->started && session_->path == path)
      load_ = ByNameSpelling(load_);
    SmiModule* module = nullptr;
    session_changed_ = session_ != nullptr;
    if (!LoadIntoSession(path, &diagnostics, &module)) {
      if (session_) smiExit();
      diagnostics.clear();
      module = Load(load_, path);
    }
    // Modules imported under an old or misspelled name that libsmi cannot find are
    // taken from their replacement: everything is loaded again, from scratch copies of
    // the sources that name the replacements, line for line as written.
    std::vector<RenamedImport> renamed;
    if (std::string reload = RenamedImportsCopies(&renamed); !reload.empty()) {
      may_join_session_ = false;
      in_session_ = false;  // the session's modules go with it
      smiExit();
      diagnostics.clear();
      load_ = reload;
      module = Load(load_, scratch_dir_ + platform::kSearchPathSep + path);
    }
    std::fprintf(log_, "module: %s\n", module ? module->name : "(none)");
    module_ = module;

    int errors = 0;
    int warnings = 0;
    std::string report;
    std::string imported_errors;
    std::set<std::string> broken_paths;
    // The module's own diagnostics, counted once the walk has told how each unknown
    // label is used.
    std::vector<std::pair<const Diagnostic*, Breaks>> own_diagnostics;
    for (const Diagnostic& d : diagnostics) {
      bool own = d.path.empty() || d.path == load_ || d.path == source_;
      std::string file = own ? platform::FileNamePart(source_) : platform::FileNamePart(d.path);
      std::fprintf(log_, "%s",
                   FormatDiagnostic(own ? source_ : d.path, d.line, d.severity, d.message).c_str());
      Breaks breaks = WhatItBreaks(d.tag, d.severity);
      if (!own) {
        // Diagnostics of an imported module belong to that module's own compile. Its
        // errors are quoted, under its file name, only to explain why this module
        // failed; what they break here is reported at this module's lines. A module
        // whose parse may have left a broken node list is not walked.
        if (breaks != Breaks::kNothing) {
          imported_errors += FormatDiagnostic(file, d.line, d.severity, d.message);
        }
        if (breaks == Breaks::kModule) broken_paths.insert(d.path);
        continue;
      }
      if (breaks == Breaks::kModule) ++errors;
      own_diagnostics.emplace_back(&d, breaks);
    }

    // libsmi's node list of a module whose parse failed can be broken (walking it
    // crashes), so the tree is only walked for a module that libsmi read to its end.
    bool walk = module && (errors == 0 || force_);
    UnknownLabelUses uses;
    std::vector<std::string> unknown_labels;
    for (const auto& [d, breaks] : own_diagnostics) {
      if (breaks == Breaks::kUnknownLabel) unknown_labels.push_back(QuotedLabel(d->message));
    }
    if (walk && !unknown_labels.empty()) uses = FindUnknownLabelUses(module, unknown_labels);
    const std::string file = platform::FileNamePart(source_);
    for (const RenamedImport& r : renamed) {
      ++warnings;
      report += FormatDiagnostic(file, r.line, 2,
                                 "mosy: module `" + r.written + "' is not found, `" +
                                     r.replacement + "' is imported in its place");
    }
    for (const auto& [d, breaks] : own_diagnostics) {
      if (breaks == Breaks::kModule) {
        report += FormatDiagnostic(file, d->line, d->severity, d->message);
      } else if (breaks == Breaks::kNothing) {
        ++warnings;
        report += FormatWarning(file, d->line, d->severity, d->message);
      } else if (breaks == Breaks::kSecondRegistration) {
        std::vector<std::string> names = QuotedNames(d->message);
        if (walk && names.size() == 2 && SameKindAndSyntax(module, names[1], names[0])) {
          ++warnings;
          report += FormatWarning(file, d->line, d->severity,
                                  d->message + ", which keeps it: both have one syntax");
        } else {
          ++errors;
          report += FormatDiagnostic(
              file, d->line, d->severity,
              d->message +
                  (walk ? ", with another syntax: the object at that OID is uncertain" : ""));
        }
      } else if (std::string label = QuotedLabel(d->message);
                 !walk || label.empty() || uses.in_tree.count(label)) {
        // An OID, an index or an augmentation depends on it (or the module could not be
        // walked to find out): the tree is incomplete.
        ++errors;
        report += FormatDiagnostic(file, d->line, d->severity, d->message);
      } else {
        // Every OID stays as it is.
        ++warnings;
        const char* use = uses.index_only.count(label)
                              ? ", only in the INDEX or AUGMENTS of a row whose OID is known"
                          : uses.members.count(label) ? ", only listed as a member"
                                                      : ", no OID depends on it";
        report += FormatWarning(file, d->line, d->severity, d->message + use);
      }
    }
    if (!module) {
      if (errors == 0) report += file + ":0: [0] no MIB module found\n";
      ++errors;
    }

    DefsResult defs;
    if (walk && (errors == 0 || force_)) {
      defs = WriteDefs(module, broken_paths, in_session_ ? &session_->loaded : nullptr);
      for (const Omission& o : defs.omissions) {
        std::string line = FormatDiagnostic(platform::FileNamePart(source_), o.line, o.severity,
                                            "mosy: " + o.text + ", left out");
        std::fprintf(log_, "%s", line.c_str());
        report += line;
        if (o.severity <= kLastErrorSeverity) {
          ++errors;
        } else {
          ++warnings;
        }
      }
    }
    if (errors > 0) report += imported_errors;
    bool write = module && (errors == 0 || force_);
    // A server's compile ends with its process, which takes the session with it.
    if (!session_) smiExit();
    g_diagnostics = nullptr;
    RemoveScratch();

    Report(report);
    if (errors > 0 && !write) {
      // A failed compile leaves no .DEFS behind, not even one of an earlier run.
      platform::RemoveFile(out_);
      std::fprintf(log_, "%d error(s), %d warning(s)\n", errors, warnings);
      return Finish(kExitErrors);
    }
    if (!WriteOutput(defs.text)) {
      Report(platform::FileNamePart(out_) + ":0: [0] the output file cannot be written\n");
      return Finish(kExitOutputOpen);
    }
    std::fprintf(log_, "%d error(s), %d warning(s)\n", errors, warnings);
    if (errors > 0) return Finish(kExitErrors);
    return Finish(warnings > 0 ? kExitWarnings : kExitOk);
  }

 private:
  // In a worker's session: the path of the source as a load of its module by name spells
  // it (libsmi joins directory and file name with a separator of its own), when that load
  // reads this file. Loaded under that spelling, the module is, once kept, the very file
  // its importers' loads name.
  std::string ByNameSpelling(const std::string& load) const {
    std::string name = platform::FileNamePart(out_);
    if (EndsWith(name, ".DEFS")) name.resize(name.size() - 5);
    char* file = smiGetModuleFile(name.c_str());
    const std::string found = file ? file : "";
    smiFree(file);
    const bool same = !found.empty() &&
                      platform::DirectoryPart(found) == platform::DirectoryPart(load) &&
                      platform::FileNamePart(found) == platform::FileNamePart(load);
    return same ? found : load;
  }

  // Starts libsmi and loads `load` with the imports searched along `path`.
  static SmiModule* Load(const std::string& load, const std::string& path) {
    StartSession(path);
    const char* loaded = smiLoadModule(load.c_str());
    return loaded ? smiGetModule(loaded) : nullptr;
  }

  // In a compile server's session: loads the module beside the modules loaded before and
  // gives the diagnostics that a load into an empty session reports, from the records of
  // the files that are not parsed again. False, with nothing told, when the session
  // cannot stand for an empty one: another search path, the module itself loaded before,
  // or records that do not tell.
  bool LoadIntoSession(const std::string& path, std::vector<Diagnostic>* diagnostics,
                       SmiModule** module) {
    if (!session_ || !session_->started || session_->path != path) return false;
    // Loaded already, as a module another one names: a second parse beside the first
    // reports otherwise than a first parse.
    if (session_->files.count(load_)) return false;
    g_recorder = &session_->recorder;
    const char* loaded = smiLoadModule(load_.c_str());
    g_recorder = nullptr;
    FileRecords records;
    records.earlier = &session_->files;
    live_files_ = session_->recorder.TakeNewFiles();
    for (const auto& f : live_files_) records.own.emplace(f->path, f);
    if (live_files_.empty() || live_files_.front()->path != load_) return false;
    const FileParse& root = *live_files_.front();
    if (!root.module.empty() && session_->recorder.PathOfModule(root.module) != load_) return false;
    if (!FreshLoad(root, records, diagnostics, &fresh_files_)) return false;
    *module = loaded ? smiGetModule(loaded) : nullptr;
    // What a later load of this module in the server parses is what this load parsed:
    // it may join the session only when none of that is broken.
    may_join_session_ = true;
    for (const auto& f : live_files_) {
      for (const ParseEvent& e : f->events) {
        if (!e.named && WhatItBreaks(e.diagnostic.tag, e.diagnostic.severity) == Breaks::kModule)
          may_join_session_ = false;
      }
    }
    in_session_ = true;
    return true;
  }

  // After the first load: every source libsmi read (this module's and its imports')
  // whose IMPORTS clause names a module libsmi did not find, where it finds that name's
  // replacement, gets a scratch copy naming the replacement instead, in a scratch
  // directory of the current directory. The module's own copy is loaded by its path,
  // an import's copy (named after its module) is found first along the search path.
  // Returns the path of the module's own copy, or "" when nothing was renamed.
  std::string RenamedImportsCopies(std::vector<RenamedImport>* renamed) {
    struct Source {
      std::string path;
      std::string copy_name;
    };
    std::vector<Source> sources = {{source_, platform::FileNamePart(source_)}};
    auto add = [&](const std::string& path, const std::string& name) {
      if (!path.empty() && !name.empty() && path != source_ && path != load_)
        sources.push_back({path, name + ".my"});
    };
    if (in_session_) {
      // The session holds more than this module's load: only the files it parsed count.
      for (const FileParse* f : fresh_files_) add(f->path, f->module);
    } else {
      for (SmiModule* m = smiGetFirstModule(); m; m = smiGetNextModule(m)) {
        add(m->path ? m->path : "", m->name ? m->name : "");
      }
    }
    std::vector<std::pair<Source, std::map<std::string, std::string>>> copies;
    for (const Source& src : sources) {
      std::map<std::string, std::string> renames;
      if (in_session_ && !session_->loaded.imports.count(src.path)) {
        // Kept for the writer, which reads the same clauses: the session is this
        // process's own copy.
        session_->loaded.imports.emplace(src.path, ImportsClauseModulesOfFile(src.path));
      }
      for (const std::string& name : in_session_ ? session_->loaded.ImportsOf(src.path)
                                                 : ImportsClauseModulesOfFile(src.path)) {
        // An old name in the table, as written; else, for a module libsmi did not find,
        // the one module of that name in other case (only then is the path listed).
        std::string replacement;
        if (const char* renamed = tables::ModuleReplacement(name)) {
          if (smiGetModule(name.c_str())) continue;
          replacement = renamed;
        } else {
          if (IsLoaded(name)) continue;
          replacement = ModuleByCase(name, search_path_);
          if (replacement.empty()) continue;
        }
        if (smiGetModule(replacement.c_str()) || smiLoadModule(replacement.c_str()))
          renames[name] = replacement;
      }
      if (!renames.empty()) copies.emplace_back(src, std::move(renames));
    }
    if (copies.empty()) return "";

    scratch_dir_ =
        std::string(".") + platform::kPathSep + platform::FileNamePart(out_) + ".imports-renamed";
    // The directory becomes an entry of libsmi's search path.
    if (scratch_dir_.find(platform::kSearchPathSep) != std::string::npos ||
        MakeEmptyDirectory(scratch_dir_) != 0) {
      std::fprintf(log_, "cannot create %s\n", scratch_dir_.c_str());
      scratch_dir_.clear();
      return "";
    }
    std::string own_copy;
    for (const auto& [src, renames] : copies) {
      std::string text;
      std::vector<RenamedImport> done;
      std::string copy = platform::JoinPath(scratch_dir_, src.copy_name);
      if (!ReadSourceText(src.path, &text)) continue;
      scratch_files_.push_back(copy);
      if (!WriteWholeFile(copy, RenameImportedModules(text, renames, &done))) {
        std::fprintf(log_, "cannot write %s\n", copy.c_str());
        RemoveScratch();
        renamed->clear();
        return "";
      }
      for (const RenamedImport& r : done) {
        std::fprintf(log_, "%s: import %s taken from %s\n", src.path.c_str(), r.written.c_str(),
                     r.replacement.c_str());
      }
      if (src.path == source_) {
        own_copy = copy;
        *renamed = std::move(done);
      }
    }
    // The module itself is loaded from its own copy, or from its source as before.
    return own_copy.empty() ? load_ : own_copy;
  }

  // Creates `dir`, or empties the one a compile that was killed left behind: its copies
  // belong to no compile of now, and an existing directory would otherwise fail this one.
  // Returns 0 or an error number.
  static int MakeEmptyDirectory(const std::string& dir) {
    const int err = platform::MakeDirectory(dir);
    if (err == 0 || !platform::IsDirectory(dir)) return err;
    std::vector<platform::DirEntry> entries;
    if (int list_err = platform::ListDirectory(dir, "*.*", &entries); list_err != 0) {
      return list_err;
    }
    for (const platform::DirEntry& e : entries) {
      if (e.name == "." || e.name == "..") continue;
      if (int rm_err = platform::RemoveFile(platform::JoinPath(dir, e.name)); rm_err != 0) {
        return rm_err;
      }
    }
    return 0;
  }

  void RemoveScratch() {
    for (const std::string& f : scratch_files_) platform::RemoveFile(f);
    scratch_files_.clear();
    if (!scratch_dir_.empty()) platform::RemoveEmptyDirectory(scratch_dir_);
    scratch_dir_.clear();
  }

  void Report(const std::string& text) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), err_) != text.size())
      err_failed_ = true;
  }

  int Finish(int code) {
    std::fprintf(log_, "exit %d\n", code);
    return code;
  }

  // Through a temporary file renamed into place, so that a reader never sees half a file.
  bool WriteOutput(const std::string& text) {
    std::string tmp = out_ + ".part";
    bool ok = WriteWholeFile(tmp, text) && platform::RenameFile(tmp, out_) == 0;
    if (!ok) {
      std::fprintf(log_, "cannot write %s\n", out_.c_str());
      platform::RemoveFile(tmp);
    }
    return ok;
  }

  std::string out_;
  std::string source_;
  bool force_;
  std::string program_path_;
  Session* session_;
  bool session_changed_ = false;  // the compile loaded into, or ended, the session's libsmi
  bool in_session_ = false;       // loaded beside the session's modules
  SmiModule* module_ = nullptr;   // the compiled module, while libsmi holds it
  bool may_join_session_ = false;
  std::vector<std::shared_ptr<FileParse>> live_files_;  // what the load in the session parsed
  std::vector<const FileParse*> fresh_files_;           // what a load into an empty session parses
  std::string search_path_;                             // where libsmi looks for the imports
  std::string load_;  // what libsmi is asked to load: the source, or its scratch copy
  std::string scratch_dir_;
  std::vector<std::string> scratch_files_;
  std::FILE* err_ = nullptr;
  std::FILE* log_ = nullptr;
  bool err_failed_ = false;
};

}  // namespace

int RunMosy(const std::vector<std::string>& args, const std::string& program_path, Session* session,
            bool* may_join_session) {
  if (may_join_session) *may_join_session = false;
  std::size_t i = 0;
  bool force = false;
  if (args.size() == 4 && args[0] == kForceDefsOption) {
    force = true;
    i = 1;
  }
  if (args.size() != i + 3 || args[i] != "-o" || args[i + 1].empty() || args[i + 2].empty()) {
    std::fprintf(stderr, "usage: mosy -o <dir>/<NAME>.DEFS <source>\n");
    return kExitParameter;
  }
  const std::string& out = args[i + 1];
  const std::string& source = args[i + 2];
  std::string name = platform::FileNamePart(out);
  if (EndsWith(name, ".DEFS")) name.resize(name.size() - 5);
  if (name.empty() || name == "." || name == "..") {
    std::fprintf(stderr, "mosy: the output file has no name: %s\n", out.c_str());
    return kExitParameter;
  }

  std::string err_path = name + ".err";
  std::string log_path = name + ".log";
  std::FILE* err = std::fopen(err_path.c_str(), "wb");
  if (!err) {
    std::fprintf(stderr, "mosy: cannot open %s\n", err_path.c_str());
    return kExitErrOpen;
  }
  std::FILE* log = std::fopen(log_path.c_str(), "wb");
  if (!log) {
    std::fclose(err);
    std::fprintf(stderr, "mosy: cannot open %s\n", log_path.c_str());
    return kExitLogOpen;
  }
  if (const char* crash = std::getenv(kTestCrashVariable); crash && name == crash) {
    // Test hook: a compiler that dies of a signal partway, as a libsmi fault would
    // (an abnormal end where there are no signals to die of).
#ifdef SIGKILL
    std::raise(SIGKILL);
#else
    std::abort();
#endif
  }
  Compile compile(out, source, force, program_path, session);
  int code = compile.Run(err, log);
  bool err_ok = !compile.err_failed() && std::fflush(err) == 0 && !std::ferror(err);
  err_ok = (std::fclose(err) == 0) && err_ok;
  std::fclose(log);
  if (!err_ok) {
    // The report is the only description of what went wrong, so a lost report fails
    // the compile, and the .DEFS goes with it.
    std::fprintf(stderr, "mosy: cannot write %s\n", err_path.c_str());
    platform::RemoveFile(out);
    compile.SettleWorkerSession(false);
    return kExitErrWrite;
  }
  const bool whole = compile.may_join_session() && (code == kExitOk || code == kExitWarnings);
  if (may_join_session) *may_join_session = whole;
  compile.SettleWorkerSession(whole);
  return code;
}

std::string ImportSearchPath(const std::string& source, const std::string& program_path) {
  std::vector<std::string> skipped;
  return SearchPath(source, program_path, &skipped);
}

bool PrepareSession(Session* session, const std::string& source, const std::string& program_path) {
  const std::string path = ImportSearchPath(source, program_path);
  if (!session->started) {
    StartSession(path);
    session->path = path;
    session->started = true;
  }
  return path == session->path;
}

void JoinSession(Session* session, const std::string& source, const std::string& program_path) {
  if (!PrepareSession(session, source, program_path)) return;
  std::string name = platform::StripExtension(platform::FileNamePart(source));
  g_recorder = &session->recorder;
  // Loaded as an import is: smiLoadModule() would also add the module to libsmi's view,
  // which decides what an OID's parent node is named after in every later compile.
  smiGetModule(name.c_str());
  g_recorder = nullptr;
  AddToSession(session, session->recorder.TakeNewFiles());
}

void EmptySession(Session* session) {
  if (session->started) smiExit();
  Session empty;
  empty.keeps_compiled = session->keeps_compiled;
  *session = std::move(empty);
}

}  // namespace mosy
