/*
 * Formats console diagnostics, routes them to the right stream and records run failures in the
 * globals of run_state.h. StrFormatV measures the text with a first vsnprintf pass on a copy of
 * the argument list and fills it with a second pass, and every formatter here builds on it.
 * PrintDiag and SetRunFailure store cut text in DiagText and ResultDetail. LogError and LogTrace
 * print only in DebugMode, while PrintError always writes, after clearing any active progress
 * line.
 */
#include "base/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "base/run_state.h"
#include "platform/platform.h"

std::string StrFormatV(const char* format, va_list args) {
  va_list copy;
  // vsnprintf consumes a va_list, so the measuring pass runs on a copy and args stays usable for
  // the second pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A formatting error, which gives a negative n, and an empty result both return an empty string.
  if (n <= 0) return std::string();
  std::string out(static_cast<std::size_t>(n), '\0');
  // size()+1 lets the terminator land in the string's own closing slot.
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

std::string StrFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = StrFormatV(format, args);
  va_end(args);
  return out;
}

const char* SourceFileName(const char* path) {
  const std::size_t sep = platform::LastSeparator(path);
  // A path without a separator is already a base name and is returned as it is.
  return sep == std::string::npos ? path : path + sep + 1;
}

void StepTrace(const char* text) {
  if (DebugMode) std::printf("%s\n", text);
}

void PrintDiag(const char* format, ...) {
  va_list args;
  va_start(args, format);
  DiagText = StrFormatV(format, args);
  va_end(args);
  if (DiagText.size() > kDiagTextMax) DiagText.resize(kDiagTextMax);
  if (DebugMode) std::printf("%s\n", DiagText.c_str());
}

void SetRunFailure(int state, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ResultDetail = StrFormatV(format, args);
  va_end(args);
  if (ResultDetail.size() > kResultDetailMax) ResultDetail.resize(kResultDetailMax);
  RunState = state;
}

std::string ErrorNumberText(int err) {
  return StrFormat("err=%d: %s", err, std::strerror(err));
}

int ErrnoOr(int fallback) {
  return errno != 0 ? errno : fallback;
}

void ReportOpenFailure(const std::string& path, int err, const char* file, int line) {
  SetRunFailure(kRunFileOpen, "file=%s, %s", path.c_str(), ErrorNumberText(err).c_str());
  PrintDiag("fopen File = %s errno = %d FILE = %s LINE = %d", path.c_str(), err, file, line);
}

// The line and its end in one write (see platform::WriteText).
static void PutLine(FILE* stream, std::string text) {
  text += '\n';
  platform::WriteText(stream, text);
}

void PrintError(const std::string& text) {
  // The progress line is cleared first so that the error does not print in the middle of it.
  if (ActiveProgressLine != nullptr) ActiveProgressLine->Clear();
  PutLine(stderr, text);
}

static void LogTo(FILE* stream, const char* format, va_list args) {
  if (!DebugMode) return;
  std::string text = StrFormatV(format, args);
  if (text.size() > kLogTextMax) text.resize(kLogTextMax);
  PutLine(stream, std::move(text));
}

int LogError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogTo(stderr, format, args);
  va_end(args);
  return 1;
}

int LogTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogTo(stdout, format, args);
  va_end(args);
  return 1;
}
