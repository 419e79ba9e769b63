#include "compile/compile_driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/log.h"
#include "base/run_state.h"
#include "mibext/mibext.h"
#include "scan/scanner.h"

namespace {

constexpr char kSep = platform::kPathSep;

// Compiler exit codes.
constexpr int kExitOk = 0;
constexpr int kExitErrors = 1;
constexpr int kExitErrOpen = 2;
constexpr int kExitLogOpen = 3;
constexpr int kExitInputOpen = 4;
constexpr int kExitOutputOpen = 5;
constexpr int kExitParameter = 6;
constexpr int kExitErrWrite = 7;
constexpr int kExitWarnings = 8;

// Reads the compiler's report into *text as a NUL-terminated string. Only the first
// kErrorTextMax bytes are read: that is all the error text can hold, and a runaway report
// must not cost unbounded memory. Returns 0, or -1 with the reason in *text.
int ReadCompilerReport(const std::string& path, std::string* text) {
  if (!platform::Exists(path)) {
    *text = StrFormat("%s is Not Found", path.c_str());
    return kCompileFailed;
  }
  platform::FileStat st;
  int e = platform::StatFile(path, &st);
  if (e != 0) {
    *text = StrFormat("It failed in fopen(file=%s %s)", path.c_str(), ErrorNumberText(e).c_str());
    return kCompileFailed;
  }
  std::size_t size = st.size < kErrorTextMax ? static_cast<std::size_t>(st.size) : kErrorTextMax;
  std::string buffer;
  try {
    buffer.assign(size + 1, '\0');
  } catch (const std::bad_alloc&) {
    *text = StrFormat("alloc error(%s)", ErrorNumberText(ENOMEM).c_str());
    return kCompileFailed;
  }
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) {
    *text =
        StrFormat("It failed in fopen(file=%s %s)", path.c_str(), ErrorNumberText(errno).c_str());
    return kCompileFailed;
  }
  errno = 0;
  // One item of the whole size: an empty or shrunken file reads no item.
  std::size_t items = size > 0 ? std::fread(buffer.data(), size, 1, fp) : 0;
  int read_errno = errno;
  std::fclose(fp);
  if (items != 1) {
    // A file that shrank between the size and the read gives no error number.
    *text = StrFormat("It failed in fread(file=%s %s)", path.c_str(),
                      read_errno != 0 ? ErrorNumberText(read_errno).c_str() : "err=0");
    return kCompileFailed;
  }
  *text = std::string(buffer.c_str());
  return 0;
}

// Starts the compiler as a process of its own on the module of `c`, in the scratch
// directory. Returns 0, or the start failure's code with the reason in error_text.
int StartCompilerProcess(MosyCompile* c) {
  int sys_error = 0;
  int r = KvMibExExecInDir(c->program, {"-o", c->compiler_output, c->source},
                           platform::DirectoryPart(c->compiler_output), &c->process, &sys_error);
  if (r != 0) {
    SetErrorText(&c->result.text,
                 StrFormat("KvMibExExecInDir(mosy_v2) error (%d:%d)", r, sys_error));
    c->result.cause = FailureCause::kSystem;
    LogError("KvMibExMosyV2::KvMibExExecInDir(mosy_v2) error (%d:%d)", r, sys_error);
  }
  return r;
}

bool TooLong(const std::string& path) {
  return path.size() > platform::MaxPathLength();
}

}  // namespace

int KvMibExExecInDir(const std::string& program, const std::vector<std::string>& args,
                     const std::string& directory, platform::Process* process, int* sys_error) {
  if (sys_error != nullptr) *sys_error = 0;
  int local_error = 0;
  int r = platform::StartProcess(program, args, directory, process, &local_error);
  if (r != 0) {
    if (sys_error != nullptr) *sys_error = local_error;
    return kCompileStartError;
  }
  return 0;
}

int KvMibExWait(const platform::Process& process, int* exit_code, int* sys_error) {
  if (exit_code != nullptr) *exit_code = 0;
  if (sys_error != nullptr) *sys_error = 0;
  int code = 0;
  int local_error = 0;
  int r = platform::WaitProcess(process, &code, &local_error);
  if (r != 0) {
    if (sys_error != nullptr) *sys_error = local_error;
    return kCompileWaitError;
  }
  if (exit_code != nullptr) *exit_code = code;
  return 0;
}

std::string CompilerProgram(const RunContext& context) {
  return StrFormat("%s%cmosy%s", context.program_dir.c_str(), kSep, platform::kProgramSuffix);
}

std::string CompileScratchDir(const RunContext& context) {
  return StrFormat("%s%ctmp", context.work_dir.c_str(), kSep);
}

std::string CompilerProgram() {
  return CompilerProgram(RunContextOfRunState());
}

std::string CompileScratchDir() {
  return CompileScratchDir(RunContextOfRunState());
}

std::string ModuleBaseName(const std::string& path) {
  std::string name = platform::StripExtension(platform::FileNamePart(path));
  // Names in a multibyte code page keep their bytes: upper-casing would corrupt them.
  for (unsigned char c : name) {
    if (c == 27 || c > 0x80) return name;
  }
  return platform::AsciiUpper(name);
}

bool IsRfc1155Module(const std::string& name) {
  std::size_t pos = name.find("1155");
  if (pos == std::string::npos || pos == 0) return false;
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  if (is_digit(name[pos - 1])) return false;
  if (pos + 4 < name.size() && is_digit(name[pos + 4])) return false;
  return name.find("RFC") != std::string::npos;
}

int StartModuleCompile(const RunContext& context, const std::string& source_path,
                       const std::string& defs_path, MosyCompile* compile, MosyServer* server,
                       const platform::ListedNames* scratch_names) {
  LogTrace("KvMibExMosyV2::(%s, %s) start", source_path.c_str(), defs_path.c_str());
  MosyCompile& c = *compile;
  c = MosyCompile();
  const char* source = source_path.c_str();
  c.result.cause = FailureCause::kSystem;
  std::string* error_text = &c.result.text;
  platform::FileStat st;
  int e = platform::StatFile(source, &st);
  if (e != 0) {
    LogError("KvMibExMosyV2::stat() error (%d)", e);
    if (e == platform::kErrFileNotFound) {
      SetErrorText(error_text, StrFormat("%s not found", source));
      return kCompileSourceMissing;
    }
    if (e == platform::kErrAccess) {
      SetErrorText(error_text, StrFormat("%s access error", source));
      return kCompileFileError;
    }
    SetErrorText(error_text, StrFormat("stat(%s) error (%d)", source, e));
    return kCompileFileError;
  }

  const std::string name = ModuleBaseName(source);
  // The name becomes part of file names in the scratch and work directories; one that
  // would not stay a plain file name there is refused before anything runs.
  if (!IsUsableModuleName(name)) {
    SetErrorText(error_text,
                 StrFormat("%s: the module name cannot be used as a file name", source));
    c.result.cause = FailureCause::kName;
    LogError("KvMibExMosyV2::module name error (%s)", source);
    return kCompileParameterError;
  }

  c.name = name;
  c.work_dir = context.work_dir;
  c.mib_dir = context.mib_dir;
  const std::string scratch = CompileScratchDir(context);
  const std::string& compiler_output = c.compiler_output =
      StrFormat("%s%c%s.DEFS", scratch.c_str(), kSep, name.c_str());
  const std::string& conversion_output = c.conversion_output =
      StrFormat("%s%c%s.MIB", scratch.c_str(), kSep, name.c_str());
  const std::string& report = c.report =
      StrFormat("%s%c%s.err", scratch.c_str(), kSep, name.c_str());
  const std::string& final_defs = c.final_defs =
      StrFormat("%s%c%s.DEFS", context.work_dir.c_str(), kSep, name.c_str());
  const std::string& final_mib = c.final_mib =
      StrFormat("%s%c%s.MIB", context.work_dir.c_str(), kSep, name.c_str());
  const std::string& installed_rfc1155 = c.installed_rfc1155 =
      StrFormat("%s%c..%cmib%cRFC1155.DEFS", context.program_dir.c_str(), kSep, kSep, kSep);
  const std::string program = c.program = CompilerProgram(context);
  c.source = source;
  for (const std::string* path : {&compiler_output, &conversion_output, &report, &final_defs,
                                  &final_mib, &installed_rfc1155, &program}) {
    if (TooLong(*path)) {
      SetErrorText(error_text, StrFormat("path too long (%s)", path->c_str()));
      LogError("KvMibExMosyV2::path too long (%s)", path->c_str());
      return kCompileParameterError;
    }
  }
  LogTrace("KvMibExMosyV2::cmdpath = %s",
           StrFormat("\"%s\" -o \"%s\" \"%s\"", program.c_str(), compiler_output.c_str(), source)
               .c_str());

  // What an earlier, failed compile of this module left in the scratch directory must not
  // be taken for this compile's output: a compiler that writes no report, or exits 0
  // without its .DEFS, would otherwise be reported with the old files.
  for (const std::string* path : {&report, &compiler_output, &conversion_output}) {
    if (scratch_names == nullptr || scratch_names->MayHold(platform::FileNamePart(*path))) {
      platform::RemoveFile(*path);
    }
  }

  if (server != nullptr && server->running()) {
    c.server_id = server->Compile(scratch, compiler_output, source);
    if (c.server_id != 0) {
      LogTrace("KvMibExMosyV2::mosy_v2 server compile = %d", c.server_id);
      c.server = server;
      c.running = true;
      return kCompileOk;
    }
  }
  if (int r = StartCompilerProcess(&c); r != 0) return r;
  LogTrace("KvMibExMosyV2::mosy_v2 pid = %d", c.process.pid);
  c.running = true;
  return kCompileOk;
}

int FinishModuleCompile(MosyCompile* compile, char* load_trace) {
  MosyCompile& c = *compile;
  if (!c.running) return kCompileParameterError;
  c.running = false;
  std::string* error_text = &c.result.text;
  const char* source = c.source.c_str();
  const std::string& name = c.name;
  const std::string& compiler_output = c.compiler_output;
  const std::string& conversion_output = c.conversion_output;
  const std::string& report = c.report;
  const std::string& final_defs = c.final_defs;
  const std::string& final_mib = c.final_mib;
  const std::string& installed_rfc1155 = c.installed_rfc1155;
  int sys_error = 0;
  int exit_code = 0;
  int r = 0;
  if (c.server != nullptr && !c.server->Wait(c.server_id, &exit_code, &c.may_join)) {
    // The server ended without an answer: the module is compiled again by a compiler of
    // its own.
    LogTrace("KvMibExMosyV2::mosy_v2 server lost, compile = %d", c.server_id);
    c.server = nullptr;
    if (int start = StartCompilerProcess(&c); start != 0) return start;
  }
  if (c.server == nullptr) r = KvMibExWait(c.process, &exit_code, &sys_error);
  if (r != 0) {
    SetErrorText(error_text, StrFormat("KvMibExWait(mosy_v2) error (%d:%d)", r, sys_error));
    LogError("KvMibExMosyV2::KvMibExWait(mosy_v2) error (%d:%d)", r, sys_error);
    return r;
  }
  LogTrace("KvMibExMosyV2::mosy_v2 exit_code = %d", exit_code);
  c.result.exit_code = exit_code;
  // What the compiler's exit code says failed, unless a later step fails instead.
  c.result.cause = exit_code == kExitErrors || exit_code > kExitWarnings ? FailureCause::kCompiler
                                                                         : FailureCause::kSystem;

  std::string text;
  switch (exit_code) {
    case kExitOk:
      break;
    case kExitErrors:
      ReadCompilerReport(report, &text);
      SetErrorText(error_text, text);
      return kCompileFailed;
    case kExitWarnings:
      r = ReadCompilerReport(report, &text);
      SetErrorText(error_text, text);
      if (r != 0) return kCompileFailed;
      c.warnings = true;
      break;
    case kExitErrOpen:
      SetErrorText(error_text, StrFormat("It fails to open file.(file=%s.err)", name.c_str()));
      return kCompileFailed;
    case kExitLogOpen:
      SetErrorText(error_text, StrFormat("It fails to open file.(file=%s.log)", name.c_str()));
      return kCompileFailed;
    case kExitInputOpen:
      SetErrorText(error_text, StrFormat("It fails to open file.(file=%s)", source));
      return kCompileFailed;
    case kExitOutputOpen:
      SetErrorText(error_text,
                   StrFormat("It fails to open file.(file=%s)", compiler_output.c_str()));
      return kCompileFailed;
    case kExitParameter:
      SetErrorText(error_text, "mosy.exe Parameter Error");
      return kCompileFailed;
    case kExitErrWrite: {
      // The compiler's exit code does not carry the system's error; a file that cannot be
      // made now in the directory of its report tells it (a full disk, a read-only mount).
      const int err = platform::ProbeWritable(platform::DirectoryPart(report));
      SetErrorText(error_text,
                   err != 0 ? StrFormat("It fails to write file.(file=%s.err %s)", name.c_str(),
                                        ErrorNumberText(err).c_str())
                            : StrFormat("It fails to write file.(file=%s.err)", name.c_str()));
      return kCompileFailed;
    }
    default:  // also a compiler killed by a signal (128 + N)
      SetErrorText(error_text, "mosy.exe Other Error");
      return kCompileFailed;
  }

  const bool rfc1155 = IsRfc1155Module(name);
  if (rfc1155) {
    // The installation's own RFC1155.DEFS stands for the compiler's output. It is copied
    // beside the output and renamed over it, so that a copy cut short leaves the compiler's
    // output whole; without an installed copy the compiler's output is used.
    const std::string scratch_copy = ScratchFileName(compiler_output);
    int copy_error = platform::CopyFileReplacing(installed_rfc1155, scratch_copy);
    if (copy_error == 0) copy_error = platform::RenameFile(scratch_copy, compiler_output);
    if (copy_error == 0) {
      LogError("CopyFile() - %s, %s", installed_rfc1155.c_str(), compiler_output.c_str());
    } else {
      platform::RemoveFile(scratch_copy);
      LogError("CopyFile() failed!! - %s, %s, %d", installed_rfc1155.c_str(),
               compiler_output.c_str(), copy_error);
      if (platform::Exists(installed_rfc1155)) {
        // The copy exists but could not be written here: a full disk, not a missing file.
        AppendErrorText(error_text,
                        StrFormat("CopyFile(%s, %s) error (%d: %s)", installed_rfc1155.c_str(),
                                  compiler_output.c_str(), copy_error, std::strerror(copy_error)));
        return kCompileFileError;
      }
    }
  } else {
    ConvertErrorInfo info;
    std::memset(&info, 0, sizeof(info));
    if (KvMibExDfsToMib(&info, compiler_output.c_str(), conversion_output.c_str(), load_trace,
                        c.mib_dir, c.work_dir) == 0) {
      AppendErrorText(error_text, ConvertErrorLine(info));
      c.result.missing_defs.assign(info.missing, strnlen(info.missing, sizeof(info.missing)));
      c.result.cause =
          c.result.missing_defs.empty() ? FailureCause::kConversion : FailureCause::kMissingDefs;
      LogError("KvMibExMosyV2::KvMibExDfsToMib() error msg=%s", error_text->c_str());
      return kCompileFailed;
    }
  }

  // Each result is renamed over its target, which replaces it in one step. The two are a
  // pair: when the second cannot be moved, the first is taken back out, so that no
  // importer converts against a .DEFS without its module's .MIB.
  auto move = [&](const std::string& from, const std::string& to) {
    int rename_error = platform::RenameFile(from, to);
    if (rename_error != 0) {
      AppendErrorText(error_text, StrFormat("rename(%s) error (%d)", to.c_str(), rename_error));
      LogError("KvMibExMosyV2::rename(%s) error (%d)", to.c_str(), rename_error);
      return false;
    }
    return true;
  };
  // The conversions that follow keep their listing of the work directory: they are told
  // what comes and goes there.
  auto note = [&c](const std::string& path, bool added) {
    NoteDefsDirChange(c.work_dir, platform::FileNamePart(path), added);
  };
  if (!move(compiler_output, final_defs)) return kCompileFileError;
  note(final_defs, true);
  if (!rfc1155 && !move(conversion_output, final_mib)) {
    platform::RemoveFile(final_defs);
    note(final_defs, false);
    return kCompileFileError;
  }
  if (!rfc1155) note(final_mib, true);
  // Both scratch files were moved into the work directory.
  if (c.server != nullptr && c.may_join && c.imported) c.server->Join(c.source);
  c.result.cause = FailureCause::kNone;
  LogTrace("KvMibExMosyV2::SUCCESS");
  return kCompileOk;
}

void CompleteModuleResult(int code, MosyCompile* compile) {
  ModuleResult& r = compile->result;
  r.code = code;
  if (code != kCompileOk) {
    r.status = ModuleStatus::kFailed;
  } else {
    r.status = compile->warnings ? ModuleStatus::kWarnings : ModuleStatus::kOk;
    r.cause = FailureCause::kNone;
  }
  r.FillDiagnostics();
}

int KvMibExMosyV2(const char* source, const char* defs_path, char* error_text, char* load_trace) {
  if (source == nullptr || defs_path == nullptr || error_text == nullptr || load_trace == nullptr) {
    LogTrace("KvMibExMosyV2::(%s, %s) start", source ? source : "null",
             defs_path ? defs_path : "null");
    if (error_text != nullptr) SetErrorText(error_text, "parameter error");
    LogError("KvMibExMosyV2::parameter error");
    return kCompileParameterError;
  }
  MosyCompile compile;
  int r = StartModuleCompile(RunContextOfRunState(), source, defs_path, &compile);
  if (r == kCompileOk) r = FinishModuleCompile(&compile, load_trace);
  SetErrorText(error_text, compile.result.text);
  if (r == kCompileOk && compile.warnings) ConvertWarning = 1;
  return r;
}
