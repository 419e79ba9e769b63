#include "compile/compile_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "base/log.h"
#include "base/run_state.h"
#include "compile/compile_driver.h"
#include "mibext/mibext.h"
#include "platform/platform.h"
#include "scan/scanner.h"

namespace {

constexpr const char* kRule = "----------------------------------------------------------";

// Ends the run on a report file that cannot be written: a report with lines missing would
// otherwise pass for a complete one.
int ReportWriteFailure(const std::string& path, int err) {
  SetRunFailure(kRunFileWrite, "file=%s, err=%d: %s", path.c_str(), err, std::strerror(err));
  PrintDiag("write File = %s errno = %d FILE = %s LINE = %d", path.c_str(), err, KVQO_HERE);
  return 0;
}

// Appends one module's block to mib.err. Returns 0 (run state set) when the file cannot be
// opened or written.
int AppendErrorBlock(const std::string& err_file, const std::string& name, const char* text) {
  errno = 0;
  FILE* fp = std::fopen(err_file.c_str(), "ab");
  if (fp == nullptr) {
    int e = ErrnoOr(EIO);
    ReportOpenFailure(err_file, e, KVQO_HERE);
    return 0;
  }
  std::fprintf(fp, "[%s]\r\n", name.c_str());
  std::fprintf(fp, "%s\r\n", text);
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

std::string ResultPath(const std::string& name, const char* extension) {
  return StrFormat("%s%c%s.%s", WorkDir.c_str(), platform::kPathSep, ModuleBaseName(name).c_str(),
                   extension);
}

// The results of an earlier run stand for nothing in this one: a module that fails now, or
// is not compiled at all, must not leave its old .DEFS for an importer to convert against.
void RemoveEarlierResults(const CompileOrderArray& array, const WorkingMap& map) {
  auto remove = [](const std::string& name) {
    if (!IsUsableModuleName(name)) return;
    for (const char* extension : {"DEFS", "MIB"}) {
      const std::string path = ResultPath(name, extension);
      int e = platform::RemoveFile(path);
      if (e != 0 && e != platform::kErrFileNotFound) {
        PrintDiag("unlink File = %s errno = %d FILE = %s LINE = %d", path.c_str(), e, KVQO_HERE);
      }
    }
  };
  for (const CompileLevel& level : array) {
    for (const std::string& name : level) remove(name);
  }
  for (const auto& entry : map) remove(entry.first);
}

}  // namespace

int CreateCompileOrderFile(const CompileOrderArray& array, const WorkingMap& map,
                           CompileObserver* observer) {
  const std::string log_file = theMibChktbl.GetLogFile();
  const std::string err_file = theMibChktbl.GetErrFile();
  StepTrace("Call CreateCompileOrderFile()");

  FILE* report = std::fopen(log_file.c_str(), "a");
  if (report == nullptr) {
    int e = errno;
    ReportOpenFailure(log_file, e, KVQO_HERE);
    return 0;
  }
  RemoveEarlierResults(array, map);
  // From here on, this loop is the only writer of the work directory (the run holds its
  // lock), and it reports each result it moves there: the conversions need not list the
  // directory again for each module.
  struct KeptListing {
    KeptListing() { KeepBetweenConversions(WorkDir); }
    ~KeptListing() { KeepBetweenConversions(""); }
  } kept_listing;

  // Result file name (upper-cased) -> the module that has it in this run.
  std::map<std::string, std::string> result_owner;
  const int levels = static_cast<int>(array.size());
  int modules = 0;
  for (const CompileLevel& level : array) modules += static_cast<int>(level.size());
  // The modules of one level import nothing of each other, so their compilers may run at
  // once; each is finished, reported and converted in list order, so that the report and
  // every result are what one compile at a time gives. The -d trace keeps one module's
  // lines together only one at a time.
  const std::size_t jobs = DebugMode ? 1 : static_cast<std::size_t>(std::max(1, CompileJobs));
  // A compile server runs `jobs` compiles at once and keeps the rest waiting, so more may be
  // handed over: the compilers go on while this process converts and reports.
  constexpr std::size_t kServerWindowPerJob = 4;
  struct Slot {
    std::string name;
    std::vector<char> message;
    std::vector<char> load_trace;
    MosyCompile compile;
    int result = kCompileOk;
  };
  std::deque<Slot> slots;
  // The buffers of finished slots serve the next ones, which saves clearing them afresh.
  std::vector<std::vector<char>> spare_buffers;
  auto buffer = [&](std::size_t size) {
    std::vector<char> b;
    if (!spare_buffers.empty() && spare_buffers.back().size() == size) {
      b = std::move(spare_buffers.back());
      spare_buffers.pop_back();
      b[0] = '\0';
    } else {
      b.assign(size, '\0');
    }
    return b;
  };
  // Only a module that another one imports is worth the server's keeping it loaded.
  std::set<std::string> imported;
  for (const auto& [name, info] : theMibChktbl.m_mapMibInfo) {
    imported.insert(info.m_lstImport.begin(), info.m_lstImport.end());
  }
  // One compile server for the run, started with the first compile, unless each module is
  // to have a compiler process of its own; without a server, each module has one too.
  MosyServer server;
  bool server_tried = NoCompileServer != 0;
  auto compile_server = [&]() -> MosyServer* {
    if (!server_tried) {
      server_tried = true;
      int sys_error = 0;
      if (int r = server.Start(CompilerProgram(), CompileScratchDir(), static_cast<int>(jobs),
                               &sys_error);
          r != 0) {
        LogError("CreateCompileOrderFile::compile server error (%d:%d)", r, sys_error);
      }
    }
    return server.running() ? &server : nullptr;
  };
  int level_number = 0;
  int module_number = 0;
  bool ok = true;

  // Finishes the first module of the window and writes its report lines.
  auto finish_first = [&]() {
    Slot& slot = slots.front();
    if (slot.compile.running) {
      slot.result = KvMibExMosyV2Finish(&slot.compile, slot.message.data(), slot.load_trace.data());
    }
    const bool warnings = slot.result == kCompileOk && slot.compile.warnings;
    ConvertWarning = warnings ? 1 : 0;
    if (ok) {
      if (slot.result == kCompileOk) {
        std::fprintf(report, "%s [OK]\n", slot.name.c_str());
        ok = FlushReport(report, log_file) &&
             (!warnings || AppendErrorBlock(err_file, slot.name, slot.message.data()));
      } else {
        std::fprintf(report, "%s [NG]\n", slot.name.c_str());
        ok = FlushReport(report, log_file) &&
             AppendErrorBlock(err_file, slot.name, slot.message.data());
      }
      if (observer != nullptr) {
        observer->OnModuleDone(slot.name, slot.result == kCompileOk, warnings, slot.message.data());
      }
    }
    spare_buffers.push_back(std::move(slot.message));
    spare_buffers.push_back(std::move(slot.load_trace));
    slots.pop_front();
  };

  for (const CompileLevel& level : array) {
    if (!ok) break;
    ++level_number;
    WriteSectionHeader(report, StrFormat("Compile No.%d", level_number));
    for (const std::string& name : level) {
      const std::size_t window = server.running() && !DebugMode ? jobs * kServerWindowPerJob : jobs;
      while (ok && slots.size() >= window) finish_first();
      if (!ok) break;
      Slot& slot = slots.emplace_back();
      slot.name = name;
      slot.message = buffer(kErrorTextSize);
      slot.load_trace = buffer(kLoadTraceSize);
      if (observer != nullptr) {
        observer->OnModuleStart(level_number, levels, ++module_number, modules, name);
      }
      if (!IsUsableModuleName(name)) {
        // A name that is no plain file name would lead outside the output directory.
        SetErrorText(slot.message.data(),
                     StrFormat("%s: the module name cannot be used as a file name", name.c_str()));
        slot.result = kCompileParameterError;
      } else if (auto [owner, first] = result_owner.emplace(ModuleBaseName(name), name); !first) {
        // Two modules whose names differ only in case would write the same result files.
        SetErrorText(slot.message.data(),
                     StrFormat("%s: its results %s.DEFS and %s.MIB would replace those of module "
                               "%s, whose name differs only in case",
                               name.c_str(), owner->first.c_str(), owner->first.c_str(),
                               owner->second.c_str()));
        slot.result = kCompileParameterError;
      } else {
        const std::string source =
            StrFormat("%s%c%s.my", OutputMibDir.c_str(), platform::kPathSep, name.c_str());
        const std::string defs =
            StrFormat("%s%c%s.DEFS", WorkDir.c_str(), platform::kPathSep, name.c_str());
        slot.result = KvMibExMosyV2Start(source.c_str(), defs.c_str(), slot.message.data(),
                                         slot.load_trace.data(), &slot.compile, compile_server());
        slot.compile.imported = imported.count(name) > 0;
      }
    }
    // Every compiler of the level ends before the next level starts: its modules import
    // these.
    while (!slots.empty()) finish_first();
    if (ok) std::fprintf(report, "\n\n");
  }

  if (ok && !map.empty()) {
    WriteSectionHeader(report, "Undefined Mib");
    for (const auto& [name, info] : map) {
      std::fprintf(report, "Undefined --> %s\n", name.c_str());
      for (const std::string& import : info.m_lstImport) {
        std::fprintf(report, "Not Found     +-> %s\n", import.c_str());
      }
      std::fprintf(report, "\n");
    }
  }

  if (ok) ok = FlushReport(report, log_file);
  errno = 0;
  if (std::fclose(report) != 0 && ok) ok = ReportWriteFailure(log_file, ErrnoOr(EIO));
  if (!ok) return 0;
  StepTrace("End CreateCompileOrderFile()");
  return 1;
}
