// Console diagnostics: the -d step trace, diagnostic lines, LogError / LogTrace, and the
// always-visible PrintError.
#ifndef KVQO_BASE_LOG_H_
#define KVQO_BASE_LOG_H_

#include <cstdarg>
#include <string>

// printf into a std::string, of any length.
std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatV(const char* format, va_list args);

// The base name of a source file, for the FILE field of diagnostic lines.
const char* SourceFileName(const char* path);
// Arguments for the " FILE = %s LINE = %d" tail of a diagnostic line.
#define KVQO_HERE SourceFileName(__FILE__), __LINE__

// "Call X()" / "End X()" on standard output, in DebugMode only.
void StepTrace(const char* text);

// Formats a line into DiagText (cut at 4095 characters) and prints it with "%s\n" on
// standard output in DebugMode.
void PrintDiag(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sets RunState and ResultDetail (cut at 4095 characters).
void SetRunFailure(int state, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A file that cannot be opened ends the run: RunState 3 with the file and the error, and
// the diagnostic line naming where in the source it happened (KVQO_HERE).
void ReportOpenFailure(const std::string& path, int err, const char* file, int line);

// "err=<n>: <the system's text>", as every message that names an error number gives it
// (err=28: No space left on device).
std::string ErrorNumberText(int err);

// errno, or `fallback` when a failed call left it 0 (a short fwrite, a flush of a stream
// whose error came earlier).
int ErrnoOr(int fallback);

// The text and "\n" on standard error, always.
void PrintError(const std::string& text);

// Formatted text (cut at 66,559 characters) and "\n": LogError on standard error,
// LogTrace on standard output; both only in DebugMode. Both return 1.
inline constexpr std::size_t kLogTextMax = 66559;
int LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
int LogTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif  // KVQO_BASE_LOG_H_
