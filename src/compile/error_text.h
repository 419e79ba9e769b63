// The error text of one module: the reason a compile failed, or the compiler's warnings,
// held in the caller's buffer of kErrorTextSize bytes and copied to mib.err.
#ifndef KVQO_COMPILE_ERROR_TEXT_H_
#define KVQO_COMPILE_ERROR_TEXT_H_

#include <cstddef>
#include <string>

#include "mibext/mibext.h"

inline constexpr std::size_t kErrorTextSize = 131072;  // 131,071 characters and a NUL
inline constexpr std::size_t kErrorTextMax = kErrorTextSize - 1;

// Replaces the buffer's text with `text`, cut at kErrorTextMax characters.
void SetErrorText(char* error_text, const std::string& text);

// Appends `line`: "\r\n" first when the text is not empty; whatever does not fit within
// kErrorTextMax characters is cut off.
void AppendErrorText(char* error_text, const std::string& line);

// The same for a text held in a string.
void SetErrorText(std::string* error_text, const std::string& text);
void AppendErrorText(std::string* error_text, const std::string& line);

// "%d: %s%s" with the failure's message-table id, the message text in the user's language
// and the detail text.
std::string ConvertErrorLine(const ConvertErrorInfo& info);

#endif  // KVQO_COMPILE_ERROR_TEXT_H_
