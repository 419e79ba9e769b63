/*
 * Keeps a module's error text within kErrorTextMax characters, whether held in a fixed char buffer
 * or in a string, and formats one conversion failure as a single line.
 */
#include "compile/error_text.h"

#include <cstring>

#include "base/log.h"
#include "res/messages.h"

void SetErrorText(char* error_text, const std::string& text) {
  std::size_t n = text.size() < kErrorTextMax ? text.size() : kErrorTextMax;
  std::memcpy(error_text, text.data(), n);
  error_text[n] = '\0';
}

void AppendErrorText(char* error_text, const std::string& line) {
  // strnlen caps the scan, so a buffer already at kErrorTextMax gives used = kErrorTextMax and
  // room 0; the NUL then goes to the last byte, still inside kErrorTextSize.
  std::size_t used = strnlen(error_text, kErrorTextMax);
  std::string add = used > 0 ? "\r\n" + line : line;
  std::size_t room = kErrorTextMax - used;
  std::size_t n = add.size() < room ? add.size() : room;
  std::memcpy(error_text + used, add.data(), n);
  error_text[used + n] = '\0';
}

void SetErrorText(std::string* error_text, const std::string& text) {
  error_text->assign(text, 0, kErrorTextMax);
}

void AppendErrorText(std::string* error_text, const std::string& line) {
  // A full text takes nothing, not even the break; otherwise the append may overshoot and is cut
  // back to the limit.
  if (error_text->size() >= kErrorTextMax) return;
  if (!error_text->empty()) error_text->append("\r\n");
  error_text->append(line);
  if (error_text->size() > kErrorTextMax) error_text->resize(kErrorTextMax);
}

std::string ConvertErrorLine(const ConvertErrorInfo& info) {
  // The detail field may come back without a terminator; never read past it.
  std::string detail(info.msg, strnlen(info.msg, sizeof(info.msg)));
  return StrFormat("%d: %s%s", info.code, LoadMessage(info.code).c_str(), detail.c_str());
}
