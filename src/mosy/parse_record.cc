#include "mosy/parse_record.h"

#include <utility>

#include "mosy/smi_api.h"

namespace mosy {

FileParse* ParseRecorder::Current() {
  return stack_.empty() ? nullptr : stack_.back().get();
}

// The file of the loaded module `module`, as libsmi's lookup by name finds it; "" when
// none is loaded. *unfinished tells a module whose parse has not ended.
std::string ParseRecorder::LoadedPath(const std::string& module, bool* unfinished) const {
  *unfinished = false;
  if (auto it = module_paths_.find(module); it != module_paths_.end()) return it->second;
  // Not finished yet, or not loaded: only libsmi's list of modules tells.
  for (SmiModule* m = smiGetFirstModule(); m; m = smiGetNextModule(m)) {
    if (m->name && module == m->name) {
      *unfinished = true;
      return m->path ? m->path : "";
    }
  }
  return "";
}

void ParseRecorder::OnDiagnostic(Diagnostic d) {
  awaiting_ = nullptr;
  if (FileParse* f = Current()) {
    ParseEvent e;
    e.diagnostic = std::move(d);
    f->events.push_back(std::move(e));
  }
}

void ParseRecorder::OnParse(int event, const char* name, const char* path) {
  const std::string file = path ? path : "";
  switch (event) {
    case SMI_PARSE_BEGIN: {
      if (awaiting_) awaiting_->resolved = file;
      awaiting_ = nullptr;
      auto f = std::make_shared<FileParse>();
      f->path = file;
      new_files_.push_back(f);
      stack_.push_back(std::move(f));
      break;
    }
    case SMI_PARSE_END:
      awaiting_ = nullptr;
      if (!stack_.empty()) {
        if (name) {
          stack_.back()->module = name;
          module_paths_.emplace(name, stack_.back()->path);
        }
        stack_.pop_back();
      }
      break;
    case SMI_PARSE_MODULE_NAMED: {
      awaiting_ = nullptr;
      FileParse* f = Current();
      if (!f || !name) break;
      ParseEvent e;
      e.named = true;
      e.module = name;
      bool unfinished = false;
      e.resolved = LoadedPath(e.module, &unfinished);
      if (unfinished) f->named_unfinished = true;
      f->events.push_back(std::move(e));
      // Not loaded: a parse that begins now is the one libsmi starts for it.
      if (f->events.back().resolved.empty()) awaiting_ = &f->events.back();
      break;
    }
    default:
      break;
  }
}

std::vector<std::shared_ptr<FileParse>> ParseRecorder::TakeNewFiles() {
  awaiting_ = nullptr;
  return std::exchange(new_files_, {});
}

std::string ParseRecorder::PathOfModule(const std::string& module) const {
  auto it = module_paths_.find(module);
  return it == module_paths_.end() ? "" : it->second;
}

const FileParse* FileRecords::Find(const std::string& path) const {
  if (auto it = own.find(path); it != own.end()) return it->second.get();
  if (earlier) {
    if (auto it = earlier->find(path); it != earlier->end()) return it->second.get();
  }
  return nullptr;
}

namespace {

class FreshLoadReplay {
 public:
  FreshLoadReplay(const FileRecords& records, std::vector<Diagnostic>* out,
                  std::vector<const FileParse*>* files)
      : records_(records), out_(out), files_(files) {}

  // libsmi adds a module to its list when the parse reaches its name, before its imports:
  // from then on, naming it again loads nothing.
  bool Expand(const FileParse& f) {
    if (f.named_unfinished || !parsing_.insert(&f).second) return false;
    files_->push_back(&f);
    if (!f.module.empty()) loaded_.insert(f.module);
    for (const ParseEvent& e : f.events) {
      if (!e.named) {
        out_->push_back(e.diagnostic);
        continue;
      }
      if (loaded_.count(e.module) || e.resolved.empty()) continue;
      const FileParse* next = records_.Find(e.resolved);
      if (!next || !Expand(*next)) return false;
    }
    parsing_.erase(&f);
    return true;
  }

 private:
  const FileRecords& records_;
  std::vector<Diagnostic>* out_;
  std::vector<const FileParse*>* files_;
  std::set<std::string> loaded_;
  std::set<const FileParse*> parsing_;
};

}  // namespace

bool FreshLoad(const FileParse& root, const FileRecords& records, std::vector<Diagnostic>* out,
               std::vector<const FileParse*>* files) {
  out->clear();
  files->clear();
  return FreshLoadReplay(records, out, files).Expand(root);
}

}  // namespace mosy
