// Byte-level token scanner over MIB source text.
//
// Every read goes through the C runtime's buffered stream (getc, unlocked) and is taken as an 8-bit
// value; the value 0xFF is the end of input, so both the true end of the file and a byte
// 0xFF in the text stop the read that meets it. After a 0xFF byte a later read goes on
// with the byte after it; at the true end every later read meets the end again. Every
// loop below consumes at least one byte per turn or stops at the end, so no input can
// make the scanner run forever, and every write into the caller's 129-byte buffer is
// bounded by an explicit length.
#include "scan/scanner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "base/run_state.h"
#include "platform/platform.h"

namespace {

constexpr int kEndOfInput = 0xFF;
constexpr std::size_t kTokenMax = kTokenBufferSize - 1;  // 128 token bytes

// The delimiters of the general tokenizer: space, tab, comma, LF, CR.
constexpr const char kDelimiters[] = " \t,\n\r";

// One byte of input as an 8-bit value; kEndOfInput for the end of the file and for 0xFF.
inline int ReadByte(FILE* fp) {
  return static_cast<unsigned char>(platform::ReadStreamByte(fp));
}

inline bool IsDelimiter(int c) {
  return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r';
}

inline bool IsLineEnd(int c) {
  return c == '\n' || c == '\r';
}

// True when the byte is one of the NUL-terminated set (the terminator itself is no member).
inline bool InSet(int c, const char* set) {
  return c != 0 && std::memchr(set, c, std::strlen(set)) != nullptr;
}

bool IsSkippedKeyword(const char* token) {
  return std::strcmp(token, "DESCRIPTION") == 0 || std::strcmp(token, "REFERENCE") == 0;
}

// One token, without the rule that skips the quoted text after DESCRIPTION and REFERENCE.
// 1 = a token is in the buffer, 0 = the input ended before any token byte (buffer "").
// A too-long token is dropped; `dropped` (when given) receives its first 129 bytes, and
// stays as it was when none was dropped.
int ReadPlainToken(FILE* fp, char* token, std::string* dropped = nullptr) {
  std::size_t len = 0;
  token[0] = '\0';
  for (;;) {
    int c = ReadByte(fp);
    if (c == kEndOfInput) {
      if (len == 0) {
        token[0] = '\0';  // also after a dropped too-long token
        return 0;
      }
      break;
    }
    if (IsDelimiter(c)) {
      if (len == 0) continue;
      break;
    }
    if (len == kTokenMax) {
      // The byte would be the 129th. A closing "--" is still a comment opener (the comment
      // test comes before the length test): 127 bytes remain and the token goes on.
      if (c == '-' && token[len - 1] == '-') {
        SkipComment(fp);
        --len;
        continue;
      }
      // Too long: drop the token with the bytes up to and including its next delimiter.
      if (dropped != nullptr) *dropped = std::string(token, len) + static_cast<char>(c);
      len = 0;
      SkipPastChar(fp, kDelimiters);
      continue;
    }
    token[len++] = static_cast<char>(c);
    if (len >= 2 && token[len - 1] == '-' && token[len - 2] == '-') {
      SkipComment(fp);
      len -= 2;
    }
  }
  token[len] = '\0';
  return 1;
}

}  // namespace

namespace {

// ReadToken, telling the too-long token dropped in front of the one returned (see
// ReadPlainToken).
int ReadTokenNotingDrops(FILE* fp, char* token, std::string* dropped) {
  if (ReadPlainToken(fp, token, dropped) == 0) return 0;
  // Keyword rule, as a loop (a recursion would let a file of many DESCRIPTION clauses in a
  // row exhaust the stack): skip the quoted text and hand back the token after it, or ""
  // when the input ended there. The result of the inner read is not used.
  while (IsSkippedKeyword(token)) {
    token[0] = '\0';
    SkipQuotedText(fp);
    if (dropped != nullptr) dropped->clear();
    ReadPlainToken(fp, token, dropped);
  }
  return 1;
}

}  // namespace

int ReadToken(FILE* fp, char* token) {
  return ReadTokenNotingDrops(fp, token, nullptr);
}

void SkipComment(FILE* fp) {
  int c1 = ReadByte(fp);
  if (c1 == kEndOfInput || IsLineEnd(c1)) return;
  int c2 = ReadByte(fp);
  if (c2 == kEndOfInput) return;
  for (;;) {
    if (c1 == '-' && c2 == '-') return;
    if (IsLineEnd(c2)) return;
    c1 = c2;
    c2 = ReadByte(fp);
    if (c2 == kEndOfInput) return;
  }
}

void SkipQuotedText(FILE* fp) {
  int quotes = 0;
  for (;;) {
    int c = ReadByte(fp);
    if (c == kEndOfInput) return;
    if (c == '"' && ++quotes == 2) return;
  }
}

void SkipPastChar(FILE* fp, const char* set) {
  for (;;) {
    int c = ReadByte(fp);
    if (c == kEndOfInput || InSet(c, set)) return;
  }
}

int FindToken(FILE* fp, const char* word) {
  char token[kTokenBufferSize];
  for (;;) {
    token[0] = '\0';
    if (ReadToken(fp, token) == 0) return 0;
    if (std::strcmp(token, word) == 0) return 1;
  }
}

namespace {

// "DEFINITIONS ::= BEGIN" as one to three tokens: "::=" is a lexical unit of its own, so a
// blank on either side of it is optional.
template <typename It>
bool IsDefinitionPhrase(It begin, It end) {
  static const std::vector<std::vector<std::string>> kForms = {
      {"DEFINITIONS", "::=", "BEGIN"},
      {"DEFINITIONS", "::=BEGIN"},
      {"DEFINITIONS::=", "BEGIN"},
      {"DEFINITIONS::=BEGIN"},
  };
  for (const auto& form : kForms) {
    if (std::equal(begin, end, form.begin(), form.end())) return true;
  }
  return false;
}

}  // namespace

bool MatchesDefinitionPhrase(const std::deque<std::string>& window) {
  return IsDefinitionPhrase(window.begin(), window.end());
}

namespace {

// ReadModuleName; with `keep_dropped`, a too-long token takes its place in the window as
// its first 129 bytes, so that a name too long to be a token is handed back as such.
std::string ReadModuleNameKeeping(FILE* fp, bool keep_dropped) {
  constexpr std::size_t kWindow = 4;  // the name and at most three phrase tokens
  char token[kTokenBufferSize];
  std::deque<std::string> window;
  std::string dropped;
  for (;;) {
    dropped.clear();
    if (ReadTokenNotingDrops(fp, token, keep_dropped ? &dropped : nullptr) == 0) {
      return std::string();
    }
    if (!dropped.empty()) window.push_back(dropped);
    window.emplace_back(token);
    while (window.size() > kWindow) window.pop_front();
    // Only a token that can end the phrase is worth a look.
    const std::string& last = window.back();
    if (last.size() < 5 || last.compare(last.size() - 5, 5, "BEGIN") != 0) continue;
    // The phrase ends with the token just read; the token in front of it is the name.
    for (std::size_t k = 1; k < window.size(); ++k) {
      auto from = window.end() - static_cast<std::ptrdiff_t>(k);
      if (IsDefinitionPhrase(from, window.end())) return *(from - 1);
    }
  }
}

}  // namespace

std::string ReadModuleName(FILE* fp) {
  return ReadModuleNameKeeping(fp, false);
}

std::string OverlongModuleName(const std::string& path) {
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) return std::string();
  std::string found;
  for (;;) {
    std::string name = ReadModuleNameKeeping(fp, true);
    if (name.empty() || name.size() >= kTokenBufferSize) {
      found = name;
      break;
    }
    if (!FindToken(fp, "END")) break;
  }
  std::fclose(fp);
  return found.substr(0, kTokenBufferSize - 1);
}

std::string ReadNextModule(FILE* fp) {
  std::string name = ReadModuleName(fp);
  if (FindToken(fp, "END")) return name;
  return std::string();
}

int CollectModuleNames(const std::string& path, std::vector<std::string>* names,
                       std::size_t max_names) {
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) {
    int err = errno;
    ReportOpenFailure(path, err, KVQO_HERE);
    return 0;
  }
  while (names->size() < max_names) {
    std::string name = ReadNextModule(fp);
    if (name.empty()) break;
    names->push_back(std::move(name));
  }
  std::fclose(fp);
  return 1;
}

std::string GetBaseName(const std::string& path) {
  std::size_t sep = platform::LastSeparator(path);
  std::size_t dot = path.rfind('.');
  if (sep == std::string::npos || dot == std::string::npos) return std::string();
  // A last "." in front of the last separator (a dotted directory, a file name without a
  // dot) gives no base name.
  if (dot <= sep) return std::string();
  return path.substr(sep + 1, dot - sep - 1);
}

std::string GetFileName(const std::string& path) {
  return platform::FileNamePart(path);
}

std::string CopyFileNamePart(const std::string& path) {
  // The separator search respects double-byte characters where the code page has them.
  return platform::FileNamePart(path);
}

namespace {
constexpr const char kScratchSuffix[] = ".part";
}  // namespace

std::string ScratchFileName(const std::string& target) {
  return target + kScratchSuffix;
}

bool IsScratchFileName(const std::string& file_name) {
  const std::size_t n = sizeof kScratchSuffix - 1;
  return file_name.size() >= n && file_name.compare(file_name.size() - n, n, kScratchSuffix) == 0;
}

int WriteFileByRename(const std::string& path, std::string_view bytes) {
  const std::string scratch = ScratchFileName(path);
  errno = 0;
  FILE* fp = std::fopen(scratch.c_str(), "wb");
  if (fp == nullptr) return ErrnoOr(EIO);
  int err = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size() &&
                       std::fflush(fp) == 0 && std::ferror(fp) == 0;
  if (!written) err = ErrnoOr(EIO);
  if (std::fclose(fp) != 0 && err == 0) err = ErrnoOr(EIO);
  if (err == 0) err = platform::RenameFile(scratch, path);
  if (err != 0) platform::RemoveFile(scratch);
  return err;
}

bool HoldsSameBytes(const std::string& target, const std::string& bytes_file) {
  return platform::IsOwnFile(target) && platform::SameFileBytes(bytes_file, target);
}

int MoveIntoPlace(const std::string& scratch, const std::string& target) {
  if (HoldsSameBytes(target, scratch)) return platform::RemoveFile(scratch);
  return platform::RenameFile(scratch, target);
}

bool IsUsableModuleName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    // A separator of any platform: "/" separates on Windows as well.
    if (c == '/' || c == '\\') return false;
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}
