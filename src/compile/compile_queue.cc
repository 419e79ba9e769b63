#include "compile/compile_queue.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/log.h"
#include "base/run_state.h"
#include "mibext/mibext.h"
#include "platform/platform.h"
#include "res/messages.h"
#include "scan/scanner.h"

namespace {

constexpr const char* kRule = "----------------------------------------------------------";
// A compile server runs `jobs` compiles at once and keeps the rest waiting (as `jobs` compile
// workers do), so more may be handed over: the compilers go on while this process converts
// and reports.
constexpr std::size_t kServerWindowPerJob = 4;

// Ends the run on a report file that cannot be written: a report with lines missing would
// otherwise pass for a complete one.
int ReportWriteFailure(const std::string& path, int err) {
  SetRunFailure(kRunFileWrite, "file=%s, err=%d: %s", path.c_str(), err, std::strerror(err));
  PrintDiag("write File = %s errno = %d FILE = %s LINE = %d", path.c_str(), err, KVQO_HERE);
  return 0;
}

// Appends one module's block to mib.err. Returns 0 (run state set) when the file cannot be
// opened or written.
int AppendErrorBlock(const std::string& err_file, const std::string& name,
                     const std::string& text) {
  errno = 0;
  FILE* fp = std::fopen(err_file.c_str(), "ab");
  if (fp == nullptr) {
    int e = ErrnoOr(EIO);
    ReportOpenFailure(err_file, e, KVQO_HERE);
    return 0;
  }
  std::fprintf(fp, "[%s]\r\n", name.c_str());
  // The text as a C string: what a compiler's report holds after a NUL byte is not shown.
  std::fprintf(fp, "%s\r\n", text.c_str());
  std::fprintf(fp, "%s\r\n", kRule);
  errno = 0;
  bool failed = std::fflush(fp) != 0 || std::ferror(fp) != 0;
  int e = ErrnoOr(EIO);
  if (std::fclose(fp) != 0 && !failed) {
    failed = true;
    e = ErrnoOr(EIO);
  }
  if (failed) return ReportWriteFailure(err_file, e);
  return 1;
}

void WriteSectionHeader(FILE* fp, const std::string& title) {
  std::fprintf(fp, "%s\n", kRule);
  std::fprintf(fp, "                      %s\n", title.c_str());
  std::fprintf(fp, "%s\n", kRule);
}

// Flushes the report; 0 (run state set) when what was written did not all reach the file.
int FlushReport(FILE* report, const std::string& path) {
  errno = 0;
  if (std::fflush(report) != 0 || std::ferror(report) != 0) {
    return ReportWriteFailure(path, ErrnoOr(EIO));
  }
  return 1;
}

std::string ResultPath(const RunContext& context, const std::string& name, const char* extension) {
  return StrFormat("%s%c%s.%s", context.work_dir.c_str(), platform::kPathSep,
                   ModuleBaseName(name).c_str(), extension);
}

// Adds what a directory holds, by name (in the listing's byte order), size and modification
// time, to `b`.
void AddListing(const std::string& dir, HashBuilder* b) {
  std::vector<platform::DirEntry> entries;
  b->Add(dir);
  if (platform::ListDirectory(dir, "*", &entries) != 0) {
    b->Add("unreadable");
    return;
  }
  for (const platform::DirEntry& e : entries) {
    platform::FileIdentity id;
    b->Add(e.name);
    if (!e.is_dir && platform::StatIdentity(platform::JoinPath(dir, e.name), &id) == 0) {
      b->Add(static_cast<std::int64_t>(id.size)).Add(id.mtime_ns);
    }
  }
}

// The module names that follow SUPPORTS in a module's text (one in a comment too: a
// dependency too many only costs a compile).
std::vector<std::string> SupportedModules(const std::string& text) {
  std::vector<std::string> modules;
  auto word_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  };
  const std::string keyword = "SUPPORTS";
  for (std::size_t at = text.find(keyword); at != std::string::npos;
       at = text.find(keyword, at + keyword.size())) {
    if ((at > 0 && word_char(text[at - 1])) ||
        (at + keyword.size() < text.size() && word_char(text[at + keyword.size()]))) {
      continue;
    }
    std::size_t start = at + keyword.size();
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    std::size_t end = start;
    while (end < text.size() && word_char(text[end])) ++end;
    if (end > start) modules.push_back(text.substr(start, end - start));
  }
  std::sort(modules.begin(), modules.end());
  modules.erase(std::unique(modules.begin(), modules.end()), modules.end());
  return modules;
}

}  // namespace

ContentHash RunIdentity(const RunContext& context) {
  HashBuilder b;
  b.Add("1");
  for (const std::string& program : {platform::GetProgramPath(), CompilerProgram(context)}) {
    ContentHash h;
    b.Add(HashFile(program, &h) == 0 ? h.Hex() : "unreadable " + program);
  }
  // The language of the texts that the results hold.
  for (int id = kMsgMakeMibFailed; id <= kMsgUndefinedType; ++id) b.Add(LoadMessage(id));
  b.Add(context.language);
  // The installation's compiled modules are read by every conversion.
  std::vector<platform::DirEntry> installed;
  if (platform::ListDirectory(context.mib_dir, "*", &installed) == 0) {
    for (const platform::DirEntry& e : installed) {
      ContentHash h;
      if (!e.is_dir && HashFile(platform::JoinPath(context.mib_dir, e.name), &h) == 0) {
        b.Add(e.name).Add(h);
      }
    }
  }
  // A compiler finds a module it looks up without importing it in the libraries.
  for (const std::string& dir : context.libraries) AddListing(dir, &b);
  const char* smipath = std::getenv("SMIPATH");
  b.Add(smipath != nullptr ? smipath : "");
  return b.Finish();
}

void ReadLastRun(const RunContext& context, LastRun* last) {
  last->identity = RunIdentity(context);
  if (!context.rebuild) {
    last->record.Load(platform::JoinPath(context.work_dir, kRunRecordFileName), last->identity);
  }
}

CompileQueue::CompileQueue(const RunContext& context, CompileObserver* observer,
                           const LastRun* last, const std::set<std::string>* copied)
    : context_(context), observer_(observer), last_(last), copied_(copied) {}

CompileQueue::~CompileQueue() {
  KeepBetweenConversions("");
  if (report_ != nullptr) std::fclose(report_);
}

void CompileQueue::RemoveResults(const std::string& name) {
  if (!IsUsableModuleName(name)) return;
  for (const char* extension : {"DEFS", "MIB"}) {
    const std::string path = ResultPath(context_, name, extension);
    const std::string file = platform::FileNamePart(path);
    if (!work_names_.MayHold(file)) continue;
    int e = platform::RemoveFile(path);
    if (e == 0 || e == platform::kErrFileNotFound) work_names_.Remove(file);
    if (e == 0) {
      NoteDefsDirChange(context_.work_dir, file, false);
    } else if (e != platform::kErrFileNotFound) {
      PrintDiag("unlink File = %s errno = %d FILE = %s LINE = %d", path.c_str(), e, KVQO_HERE);
    }
  }
}

std::string CompileQueue::SourcePath(const std::string& name) const {
  return StrFormat("%s%c%s.my", context_.output_dir.c_str(), platform::kPathSep, name.c_str());
}

std::string CompileQueue::SourceHash(const std::string& name) {
  auto known = sources_.find(name);
  if (known == sources_.end()) {
    // A module outside the compile levels (one left undefined) whose .my file the
    // compiler may still load.
    FileRecord none;
    known = sources_
                .emplace(name, IsUsableModuleName(name)
                                   ? last_->record.Look(SourcePath(name), FileRecord())
                                   : none)
                .first;
  }
  return known->second.present ? known->second.hash.Hex() : "-";
}

void CompileQueue::AddLoadedSources(const std::string& module, HashBuilder* b) {
  std::set<std::string> loaded;
  std::vector<std::string> todo = {module};
  while (!todo.empty()) {
    std::string m = todo.back();
    todo.pop_back();
    if (auto folded = by_folded_name_.find(platform::AsciiUpper(m));
        folded != by_folded_name_.end()) {
      m = folded->second;
    }
    if (!loaded.insert(m).second) continue;
    if (auto info = theMibChktbl.m_mapMibInfo.find(m); info != theMibChktbl.m_mapMibInfo.end()) {
      todo.insert(todo.end(), info->second.m_lstImport.begin(), info->second.m_lstImport.end());
    }
  }
  for (const std::string& m : loaded) b->Add(m).Add(SourceHash(m));
}

ContentHash CompileQueue::Key(const std::string& name, const FileRecord& source,
                              const std::vector<std::string>& supports) {
  // The module's results depend on its source and on each module the compiler loads for it:
  // those it imports and those its capabilities support. A module of an earlier level is
  // done whenever the key is taken (when the module starts, or after its compile): it counts
  // by its own key (what it depends on in turn) and its .DEFS. Any other, which only a
  // capability can name, counts by the sources of every module its load parses, so that the
  // key does not depend on which compiles happened to overlap.
  HashBuilder b;
  b.Add(last_->identity).Add(name).Add(source.present ? source.hash.Hex() : "-");
  const auto own = level_of_.find(name);
  auto add = [&](const std::string& dependency) {
    b.Add(dependency);
    auto module = by_folded_name_.find(platform::AsciiUpper(dependency));
    auto level = module != by_folded_name_.end() ? level_of_.find(module->second) : level_of_.end();
    auto done = module != by_folded_name_.end() ? next_.find(module->second) : next_.end();
    if (done == next_.end() || level == level_of_.end() || own == level_of_.end() ||
        level->second >= own->second) {
      AddLoadedSources(dependency, &b);
      return;
    }
    b.Add(module->second).Add(SourceHash(module->second));
    b.Add(done->second.key).Add(done->second.defs.present ? done->second.defs.hash.Hex() : "-");
  };
  if (auto info = theMibChktbl.m_mapMibInfo.find(name); info != theMibChktbl.m_mapMibInfo.end()) {
    for (const std::string& import : info->second.m_lstImport) add(import);
  }
  b.Add("supports");
  for (const std::string& module : supports) add(module);
  return b.Finish();
}

std::string CompileQueue::ReasonToCompile(const std::string& name, ModuleRecord* record) {
  const ModuleRecord* old = last_->record.Find(name);
  record->source = sources_[name];
  record->copied = copied_ != nullptr && copied_->count(name) > 0;
  if (old != nullptr) record->supports = old->supports;
  record->key = Key(name, record->source, record->supports);
  if (context_.rebuild) return "-rebuild";
  if (old == nullptr) return "no record of it";
  if (!(record->source == old->source)) return "its source changed";
  if (record->key != old->key) return "a module it imports, or the tool, changed";
  record->defs = last_->record.Look(ResultPath(context_, name, "DEFS"), old->defs);
  record->mib = last_->record.Look(ResultPath(context_, name, "MIB"), old->mib);
  if (!(record->defs == old->defs) || !(record->mib == old->mib)) {
    return "its results are missing or changed";
  }
  record->result = old->result;
  return "";
}

MosyServer* CompileQueue::Server() {
  if (!server_tried_) {
    server_tried_ = true;
    int sys_error = 0;
    if (int r = server_.Start(CompilerProgram(context_), CompileScratchDir(context_),
                              static_cast<int>(jobs_), &sys_error);
        r != 0) {
      LogError("CreateCompileOrderFile::compile server error (%d:%d)", r, sys_error);
    }
  }
  return server_.running() ? &server_ : nullptr;
}

MosyServer* CompileQueue::Worker(const std::string& name) {
  if (workers_refused_) return nullptr;
  while (workers_.size() < jobs_) workers_.push_back(std::make_unique<MosyServer>());
  std::vector<std::string> imports;
  if (auto info = theMibChktbl.m_mapMibInfo.find(name); info != theMibChktbl.m_mapMibInfo.end()) {
    for (const std::string& import : info->second.m_lstImport) {
      auto module = by_folded_name_.find(platform::AsciiUpper(import));
      if (module != by_folded_name_.end()) imports.push_back(SourcePath(module->second));
    }
  }
  MosyServer* chosen = nullptr;
  std::size_t chosen_holds = 0;
  for (const auto& worker : workers_) {
    if (!worker->running()) {
      // Not started yet, or its process ended (a compile that killed it costs that module
      // only: it is compiled again by a process of its own): a new worker takes its place.
      int sys_error = 0;
      if (int r = worker->Start(CompilerProgram(context_), CompileScratchDir(context_), 1,
                                &sys_error, MosyServer::Kind::kWorker);
          r != 0) {
        LogError("CreateCompileOrderFile::compile worker error (%d:%d)", r, sys_error);
        workers_refused_ = true;
        break;
      }
    }
    const std::size_t holds = imports.empty() ? 0 : worker->Holds(imports);
    if (chosen == nullptr || worker->outstanding() < chosen->outstanding() ||
        (worker->outstanding() == chosen->outstanding() && holds > chosen_holds)) {
      chosen = worker.get();
      chosen_holds = holds;
    }
  }
  if (workers_refused_) {
    // Every module from here on is compiled by a process of its own.
    workers_.clear();
    return nullptr;
  }
  return chosen;
}

MosyServer* CompileQueue::Compiler(const std::string& name) {
  if (context_.no_server) return nullptr;
  // Where there is no fork there is no compile server: workers serve by default.
  return context_.workers || !platform::kCanFork ? Worker(name) : Server();
}

std::size_t CompileQueue::Window() const {
  const bool served = server_.running() || !workers_.empty();
  return served && !context_.debug ? jobs_ * kServerWindowPerJob : jobs_;
}

void CompileQueue::Start(const std::string& name, int level, int levels, int index, int modules) {
  Slot& slot = slots_.emplace_back();
  slot.name = name;
  if (observer_ != nullptr) observer_->OnModuleStart(level, levels, index, modules, name);
  ModuleResult& result = slot.compile.result;
  result.name = name;
  auto fail = [&](const std::string& text) {
    result.text = text;
    result.cause = FailureCause::kName;
    slot.result = kCompileParameterError;
  };
  if (!IsUsableModuleName(name)) {
    // A name that is no plain file name would lead outside the output directory.
    fail(StrFormat("%s: the module name cannot be used as a file name", name.c_str()));
    return;
  }
  if (auto [owner, first] = result_owner_.emplace(ModuleBaseName(name), name); !first) {
    // Two modules whose names differ only in case would write the same result files.
    fail(
        StrFormat("%s: its results %s.DEFS and %s.MIB would replace those of module %s, "
                  "whose name differs only in case",
                  name.c_str(), owner->first.c_str(), owner->first.c_str(), owner->second.c_str()));
    return;
  }
  ModuleRecord& record = next_[name];
  const std::string reason = ReasonToCompile(name, &record);
  if (reason.empty()) {
    LogTrace("Rerun: %s kept", name.c_str());
    slot.kept = true;
    slot.compile.result = record.result;
    return;
  }
  LogTrace("Rerun: %s compiled (%s)", name.c_str(), reason.c_str());
  RemoveResults(name);
  const std::string source = SourcePath(name);
  const std::string defs =
      StrFormat("%s%c%s.DEFS", context_.work_dir.c_str(), platform::kPathSep, name.c_str());
  slot.result =
      StartModuleCompile(context_, source, defs, &slot.compile, Compiler(name), &scratch_names_);
  slot.compile.result.name = name;  // as the catalogue has it, not as its files are named
  slot.compile.imported = imported_.count(name) > 0;
}

void CompileQueue::FinishFirst() {
  Slot& slot = slots_.front();
  if (!slot.kept) {
    if (slot.compile.running) {
      load_trace_[0] = '\0';  // each conversion starts its trace afresh
      slot.result = FinishModuleCompile(&slot.compile, load_trace_.data());
    }
    CompleteModuleResult(slot.result, &slot.compile);
    if (auto found = next_.find(slot.name); found != next_.end()) {
      ModuleRecord& record = found->second;
      record.defs = last_->record.Look(ResultPath(context_, slot.name, "DEFS"), FileRecord());
      record.mib = last_->record.Look(ResultPath(context_, slot.name, "MIB"), FileRecord());
      record.result = slot.compile.result;
      // Otherwise the source is as the record has it, and so is what it supports, which
      // ReasonToCompile took.
      if (auto read = supports_.find(slot.name); read != supports_.end()) {
        record.supports = read->second;
      } else if (!record.source.present) {
        record.supports.clear();
      }
      record.key = Key(slot.name, record.source, record.supports);
    }
  }
  Write(slot.compile.result);
  slots_.pop_front();
}

void CompileQueue::Write(const ModuleResult& result) {
  // The writers below take the module's value, whether compiled now or kept from the last
  // run: both give the same lines.
  ConvertWarning = result.warnings() ? 1 : 0;
  if (!ok_) return;
  std::fprintf(report_, "%s %s\n", result.name.c_str(), result.ok() ? "[OK]" : "[NG]");
  ok_ = FlushReport(report_, context_.log_file) &&
        (result.status == ModuleStatus::kOk ||
         AppendErrorBlock(context_.err_file, result.name, result.text));
  if (observer_ != nullptr) observer_->OnModuleDone(result);
}

void CompileQueue::WriteUndefined(const WorkingMap& map) {
  if (!ok_ || map.empty()) return;
  WriteSectionHeader(report_, "Undefined Mib");
  for (const auto& [name, info] : map) {
    std::fprintf(report_, "Undefined --> %s\n", name.c_str());
    for (const std::string& import : info.m_lstImport) {
      std::fprintf(report_, "Not Found     +-> %s\n", import.c_str());
    }
    std::fprintf(report_, "\n");
  }
}

void CompileQueue::SaveRecord() {
  const std::string path = platform::JoinPath(context_.work_dir, kRunRecordFileName);
  if (int e = RunRecord::Save(path, last_->identity, next_); e != 0) {
    // The next run then compiles every module again; nothing of this one is lost.
    PrintError(
        StrFormat("The record of this run cannot be written; the next run compiles every "
                  "module again. ( file = %s, %s )",
                  path.c_str(), ErrorNumberText(e).c_str()));
    platform::RemoveFile(path);
  }
}

int CompileQueue::Run(const CompileOrderArray& array, const WorkingMap& map) {
  report_ = std::fopen(context_.log_file.c_str(), "a");
  if (report_ == nullptr) {
    int e = errno;
    ReportOpenFailure(context_.log_file, e, KVQO_HERE);
    return 0;
  }
  if (last_ == nullptr) {
    ReadLastRun(context_, &own_last_);
    last_ = &own_last_;
  }
  work_names_.Read(context_.work_dir);
  scratch_names_.Read(CompileScratchDir(context_));
  // The results of an earlier run stand for nothing in this one unless the record vouches
  // for them: a module that fails now, or is not compiled at all, must not leave its old
  // .DEFS for an importer to convert against.
  for (const CompileLevel& level : array) {
    for (const std::string& name : level) {
      if (last_->record.Find(name) == nullptr) RemoveResults(name);
    }
  }
  for (const auto& entry : map) RemoveResults(entry.first);
  // From here on, this loop is the only writer of the work directory (the run holds its
  // lock), and it reports each result it moves there: the conversions need not list the
  // directory again for each module.
  KeepBetweenConversions(context_.work_dir);
  load_trace_.assign(kLoadTraceSize, '\0');

  const int levels = static_cast<int>(array.size());
  int modules = 0;
  int level_index = 0;
  for (const CompileLevel& level : array) {
    modules += static_cast<int>(level.size());
    ++level_index;
    for (const std::string& name : level) {
      by_folded_name_.emplace(platform::AsciiUpper(name), name);
      level_of_.emplace(name, level_index);
      const ModuleRecord* old = last_->record.Find(name);
      std::optional<std::string> text;
      sources_[name] =
          last_->record.Look(SourcePath(name), old != nullptr ? old->source : FileRecord(), &text);
      // A source not read now is the one the record holds, and so are the modules it names.
      if (text.has_value()) supports_[name] = SupportedModules(*text);
    }
  }
  // Only a module that another one imports is worth the server's keeping it loaded.
  for (const auto& [name, info] : theMibChktbl.m_mapMibInfo) {
    imported_.insert(info.m_lstImport.begin(), info.m_lstImport.end());
  }
  // The modules of one level import nothing of each other, so their compilers may run at
  // once; each is finished, reported and converted in list order, so that the report and
  // every result are what one compile at a time gives. The -d trace keeps one module's
  // lines together only one at a time.
  jobs_ = context_.debug ? 1 : static_cast<std::size_t>(std::max(1, context_.jobs));
  server_tried_ = context_.no_server;
  int level_number = 0;
  int module_number = 0;
  for (const CompileLevel& level : array) {
    if (!ok_) break;
    ++level_number;
    WriteSectionHeader(report_, StrFormat("Compile No.%d", level_number));
    for (const std::string& name : level) {
      while (ok_ && slots_.size() >= Window()) FinishFirst();
      if (!ok_) break;
      Start(name, level_number, levels, ++module_number, modules);
    }
    // Every compiler of the level ends before the next level starts: its modules import
    // these.
    while (!slots_.empty()) FinishFirst();
    if (ok_) std::fprintf(report_, "\n\n");
  }
  WriteUndefined(map);
  KeepBetweenConversions("");
  if (ok_) ok_ = FlushReport(report_, context_.log_file);
  errno = 0;
  const int closed = std::fclose(report_);
  report_ = nullptr;
  if (closed != 0 && ok_) ok_ = ReportWriteFailure(context_.log_file, ErrnoOr(EIO));
  if (!ok_) return 0;
  SaveRecord();
  return 1;
}
