// What libsmi reports while it parses files: the diagnostics and the modules each file
// names, recorded per file, so that the diagnostics of a load into an empty session can be
// told in the order libsmi gives them, even when some of the files were parsed earlier.
#ifndef KVQO_MOSY_PARSE_RECORD_H_
#define KVQO_MOSY_PARSE_RECORD_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mosy {

struct Diagnostic {
  std::string path;
  int line = 0;
  int severity = 0;
  std::string message;
  std::string tag;
};

// One thing a file's parse reported: a diagnostic, or a module it named (in IMPORTS, a
// MODULE clause or SUPPORTS) with the file that libsmi took for that module.
struct ParseEvent {
  bool named = false;  // a module named; otherwise a diagnostic
  Diagnostic diagnostic;
  std::string module;    // the module named
  std::string resolved;  // the file parsed for it or holding it already; "" for none
};

struct FileParse {
  std::string path;
  std::string module;  // the module the file defined; "" for none
  std::vector<ParseEvent> events;
  // It named a module whose parse had begun and not ended (imports in a circle): what it
  // reported depends on the order in which the files were reached.
  bool named_unfinished = false;
};

// Records the parse events of libsmi (its parse handler and error handler feed it). The
// files of every load recorded so far stay known, so that a module named again is
// resolved to the file that defined it.
class ParseRecorder {
 public:
  void OnDiagnostic(Diagnostic d);
  void OnParse(int event, const char* name, const char* path);

  // The files whose parse began since the last call, in the order their parses began.
  std::vector<std::shared_ptr<FileParse>> TakeNewFiles();
  // The file that defined `module` first; "" when none did.
  std::string PathOfModule(const std::string& module) const;

 private:
  FileParse* Current();
  std::string LoadedPath(const std::string& module, bool* unfinished) const;

  std::vector<std::shared_ptr<FileParse>> new_files_;
  std::vector<std::shared_ptr<FileParse>> stack_;  // the files being parsed, innermost last
  // The module named last by the innermost file, while libsmi may still begin a parse
  // for it.
  ParseEvent* awaiting_ = nullptr;
  std::map<std::string, std::string> module_paths_;  // module -> the file that defined it
};

// The files a compile can take records from: those of its own load first, then those the
// session recorded before.
struct FileRecords {
  std::map<std::string, std::shared_ptr<FileParse>> own;
  const std::map<std::string, std::shared_ptr<FileParse>>* earlier = nullptr;
  const FileParse* Find(const std::string& path) const;
};

// The diagnostics that loading `root` into an empty session gives, in libsmi's order, and
// the files that load parses, in the order their parses begin. False when that cannot be
// told from the records (a file without a record, imports in a circle).
bool FreshLoad(const FileParse& root, const FileRecords& records, std::vector<Diagnostic>* out,
               std::vector<const FileParse*>* files);

}  // namespace mosy

#endif  // KVQO_MOSY_PARSE_RECORD_H_
