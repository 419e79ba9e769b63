// What became of one module's compile: made once by the compile stage and read alike by
// every writer (mib.log, mib.err, the reports, the summary, the run record).
#ifndef KVQO_BASE_MODULE_RESULT_H_
#define KVQO_BASE_MODULE_RESULT_H_

#include <string>
#include <vector>

// One diagnostic of a module: a compiler line "file:line: [severity] text" (libsmi
// severities 0 and 1 are errors, 2 and above warnings), or another reason (a conversion
// error "NNNN: text" with its continuation lines, a start failure), which has no file or
// line.
struct Diagnostic {
  std::string file;      // "" when none
  int line = 0;          // 0 when none
  std::string severity;  // "error" or "warning"
  int code = 0;          // the message id of a conversion error, else 0
  std::string text;
};

// The diagnostics of a module's error text, line by line.
std::vector<Diagnostic> ParseDiagnostics(const std::string& text);

enum class ModuleStatus {
  kOk,        // "[OK]", nothing for mib.err
  kWarnings,  // "[OK]" with the compiler's warnings in mib.err
  kFailed,    // "[NG]"
};

// What a failure came from.
enum class FailureCause {
  kNone,
  kName,         // the module's name cannot be used for its result files
  kSystem,       // the compiler could not be started or waited for, a file operation failed
  kCompiler,     // the compiler reported errors, or ended abnormally
  kConversion,   // the conversion of the compiler's output failed
  kMissingDefs,  // the conversion found an imported module's .DEFS missing
};

struct ModuleResult {
  std::string name;
  ModuleStatus status = ModuleStatus::kOk;
  int code = 0;        // the compile driver's return code (0 when compiled)
  int exit_code = -1;  // the compiler's exit code; -1 when it did not end normally
  // The module's text for mib.err: the reason of a failure, or the compiler's warnings.
  std::string text;
  std::vector<Diagnostic> diagnostics;  // of `text`; empty for a clean "[OK]"
  std::string missing_defs;             // the module whose .DEFS the conversion found missing
  FailureCause cause = FailureCause::kNone;

  // Makes the diagnostics of the text (none for a clean "[OK]").
  void FillDiagnostics();
  bool ok() const { return status != ModuleStatus::kFailed; }
  bool warnings() const { return status == ModuleStatus::kWarnings; }
};

#endif  // KVQO_BASE_MODULE_RESULT_H_
