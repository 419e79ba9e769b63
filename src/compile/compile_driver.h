// Compiles one module with the external compiler and converts its output.
#ifndef KVQO_COMPILE_COMPILE_DRIVER_H_
#define KVQO_COMPILE_COMPILE_DRIVER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "base/module_result.h"
#include "base/run_context.h"
#include "compile/error_text.h"
#include "compile/mosy_server.h"
#include "platform/platform.h"

// source: <OutputMibDir>/<Module>.my; defs_path: <WorkDir>/<Module>.DEFS; error_text and
// load_trace: buffers of kErrorTextSize bytes. Returns 0 when the module compiled, else a
// negative code with the reason in error_text. ConvertWarning is set to 1 when the compiler
// reported warnings only.
int KvMibExMosyV2(const char* source, const char* defs_path, char* error_text, char* load_trace);

// One module's compile between the start of its compiler and its end, so that the compilers
// of several modules can run at once. Each compile has its own record.
struct MosyCompile {
  std::string source, name;
  std::string compiler_output, conversion_output, report, final_defs, final_mib, installed_rfc1155;
  platform::Process process;
  MosyServer* server = nullptr;  // the compile server that runs it, if any
  int server_id = 0;
  bool may_join = false;          // the server may keep the module loaded
  bool imported = true;           // a module of the run imports it: worth keeping loaded
  bool running = false;           // the compiler was started and not yet waited for
  bool warnings = false;          // the compiler reported warnings only (their text in the result)
  ModuleResult result;            // the text, cause and exit code so far
  std::string work_dir, mib_dir;  // of the run
  std::string program;            // the compiler
};
// The first half of a compile: checks and starts the compiler (hands the compile to `server`
// when one is running). Returns 0 with the compiler running, or the failure's code with the
// reason in compile->result. `scratch_names`, when given, holds what the scratch directory
// may hold of the module's files: those it lacks need not be removed first.
int StartModuleCompile(const RunContext& context, const std::string& source,
                       const std::string& defs_path, MosyCompile* compile,
                       MosyServer* server = nullptr,
                       const platform::ListedNames* scratch_names = nullptr);
// The second half: waits for the compiler, converts its output (`load_trace`: a buffer of
// kLoadTraceSize bytes) and moves the results into place. The return codes of
// KvMibExMosyV2. A module that compiled joins the server's session when it may.
int FinishModuleCompile(MosyCompile* compile, char* load_trace);
// Fills the result's status, code and diagnostics from the compile's return code.
void CompleteModuleResult(int code, MosyCompile* compile);

// Return codes of KvMibExMosyV2.
inline constexpr int kCompileOk = 0;
inline constexpr int kCompileFailed = -1;
inline constexpr int kCompileFileError = -2;
inline constexpr int kCompileParameterError = -5;
inline constexpr int kCompileStartError = -9;
inline constexpr int kCompileWaitError = -11;
inline constexpr int kCompileSourceMissing = -14;

// Starts `program` with `args` in `directory`, no shell. Returns 0 with the process, or -9
// with the system error code in *sys_error (set to 0 first when given).
int KvMibExExecInDir(const std::string& program, const std::vector<std::string>& args,
                     const std::string& directory, platform::Process* process, int* sys_error);

// Waits without time limit for the process to end and reads its exit code (128 + N for a
// child killed by signal N). Returns 0, or -11 with the system error code. Both outputs
// are set to 0 first when given.
int KvMibExWait(const platform::Process& process, int* exit_code, int* sys_error);

// The compiler, <ProgramDir>/mosy (mosy.exe on Windows), and the scratch directory it runs
// in, <WorkDir>/tmp.
std::string CompilerProgram(const RunContext& context);
std::string CompileScratchDir(const RunContext& context);
// The same for the run described by the run state.
std::string CompilerProgram();
std::string CompileScratchDir();

// The module's base name: the text after the last separator, cut at its last ".", and
// upper-cased unless it holds the escape character or a byte above 0x80.
std::string ModuleBaseName(const std::string& path);

// True for the SMI module of RFC 1155 (RFC1155-SMI), whose installed .DEFS replaces the
// compiler's output.
bool IsRfc1155Module(const std::string& name);

#endif  // KVQO_COMPILE_COMPILE_DRIVER_H_
