// The parts of the layer that are the same on every platform, built on the platform's own
// separator scan (LastSeparator) and message functions.
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

bool IsSeparator(char c) {
  return c == kPathSep || (kSlashOptions && c == '/');
}

// Length of the root that begins `path`: "/" (or "\"), "C:\" on Windows, 0 for a relative
// path.
std::size_t RootLength(const std::string& path) {
  if (!path.empty() && IsSeparator(path[0])) return 1;
#ifdef _WIN32
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return 3;
#endif
  return 0;
}

}  // namespace

std::string JoinPath(const std::string& dir, const std::string& name) {
  // A separator is added only when dir does not already end in one as the platform's own scan sees
  // it: the LastSeparator test keeps a final byte that is part of a longer character from
  // counting. For example, "a/" and "b" give "a/b", while "a" and "b" give "a", kPathSep, "b". An
  // empty dir gives kPathSep followed by the name.
  if (!dir.empty() && IsSeparator(dir.back()) && LastSeparator(dir) == dir.size() - 1) {
    return dir + name;
  }
  return dir + kPathSep + name;
}

std::string FileNamePart(const std::string& path) {
  std::size_t sep = LastSeparator(path);
  // With no separator the whole path is the name. A trailing separator gives an empty name.
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string DirectoryPart(const std::string& path) {
  std::size_t sep = LastSeparator(path);
  // A bare name lies in the current directory.
  if (sep == std::string::npos) return ".";
  // A separator inside the root is kept, so "/a" gives "/" rather than an empty string. Otherwise
  // the separator is dropped, so "/a/b" gives "/a".
  if (sep < RootLength(path)) return path.substr(0, sep + 1);
  return path.substr(0, sep);
}

std::string AsciiUpper(std::string name) {
  for (char& c : name) {
    // Only ASCII letters change, so the bytes of multibyte characters pass through untouched.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

namespace {

// Length of the well-formed UTF-8 character at `at`, 0 when the bytes there are none.
std::size_t Utf8CharLength(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
  // 0xC0 and 0xC1 could only begin overlong two-byte forms, so the two-byte leads start at 0xC2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // A character cut short by the end of the text is not well-formed.
  if (text.size() - at < length) return 0;
  // Only the second byte has a narrowed range. For example, E0 80 80 is rejected because 0x80 is
  // below 0xA0.
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  // The remaining bytes must each be of the form 10xxxxxx.
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Writes one to three bytes. For example, U+20AC becomes E2 82 AC: 0x20AC >> 12 is 2, (0x20AC >>
// 6) & 0x3F is 0x02, and 0x20AC & 0x3F is 0x2C.
void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Windows-1252 where it differs from Latin-1: 0x80 to 0x9F (0 where unassigned).
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

bool IsUtf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8CharLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// Accepts mixed text: well-formed UTF-8 sequences are copied unchanged, and each other byte is
// read as one Windows-1252 character. The reserve allows for half the bytes growing.
std::string Windows1252ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8CharLength(text, at);
    if (length != 0) {
      out.append(text, at, length);
      at += length;
      continue;
    }
    // An ASCII byte never gets here, because Utf8CharLength accepts it. Bytes 0xA0 to 0xFF keep
    // their own value as a code point, so a lone 0xE9 becomes C3 A9. Bytes 0x80 to 0x9F go through
    // the table.
    const unsigned char b = static_cast<unsigned char>(text[at++]);
    char32_t c = b;
    if (b < 0xA0) c = kWindows1252High[b - 0x80];
    // Unassigned positions become U+FFFD.
    AppendUtf8(c == 0 ? U'\uFFFD' : c, &out);
  }
  return out;
}

// Keeps at most width bytes without splitting a UTF-8 character. end steps back while the first
// dropped byte is a continuation byte. For example, "aé" (61 C3 A9) with width 2: text[2] is A9,
// so end moves to 1 and only "a" is kept.
std::string CutUtf8(const std::string& text, std::size_t width) {
  if (text.size() <= width) return text;
  std::size_t end = width;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::vector<std::string> SplitSearchPath(const std::string& path) {
  std::vector<std::string> dirs;
  std::size_t start = 0;
  // The test is <= so that the element after the last separator is reached. Empty elements from
  // leading, doubled or trailing separators are skipped.
  while (start <= path.size()) {
    std::size_t end = path.find(kSearchPathSep, start);
    if (end == std::string::npos) end = path.size();
    if (end > start) dirs.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // Empty text gives no lines, and a final '\n' adds no empty line after it. Stripping a '\r'
  // before the line end makes CRLF text give the same lines as LF text.
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string& line = lines.emplace_back(text, pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return lines;
}

// Appends to *text rather than replacing it. Returns 0 or an errno value, with kErrFileNotFound
// when fopen fails without setting errno. errno is cleared first so that a stale value is never
// reported.
int ReadWholeFile(const std::string& path, std::string* text) {
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return errno != 0 ? errno : kErrFileNotFound;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) text->append(buffer, n);
  // fread comes up short both at end of file and on an error, and ferror tells the two apart.
  int err = std::ferror(f) ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(f);
  return err;
}

// read_ records whether the listing worked. When it did not, MayHold answers true for every name,
// so a failed listing never hides a file.
void ListedNames::Read(const std::string& dir) {
  names_.clear();
  std::vector<DirEntry> entries;
  read_ = ListDirectory(dir, "*.*", &entries) == 0;
  for (const DirEntry& e : entries) names_.insert(Key(e.name));
}

std::string ListedNames::Key(const std::string& name) const {
  return kFileNamesIgnoreCase ? AsciiUpper(name) : name;
}

bool ListedNames::MayHold(const std::string& name) const {
  if (!read_) return true;
  if (kFileNamesIgnoreCase &&
      std::any_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; })) {
    return true;
  }
  return names_.count(Key(name)) != 0;
}

// Add and Remove keep the set in step with files created or deleted after Read.
void ListedNames::Add(const std::string& name) {
  names_.insert(Key(name));
}

void ListedNames::Remove(const std::string& name) {
  names_.erase(Key(name));
}

// A file that cannot be opened makes the answer false. Both reads ask for the same block size, so
// equal files yield equal counts. A short read on a ends the loop, and the files are then equal
// only if both reached their end.
bool SameFileBytes(const std::string& a, const std::string& b) {
  std::FILE* fa = std::fopen(a.c_str(), "rb");
  if (fa == nullptr) return false;
  std::FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fb != nullptr;
  char buffer_a[32768];
  char buffer_b[32768];
  while (same) {
    const std::size_t na = std::fread(buffer_a, 1, sizeof buffer_a, fa);
    const std::size_t nb = std::fread(buffer_b, 1, sizeof buffer_b, fb);
    same = na == nb && std::memcmp(buffer_a, buffer_b, na) == 0;
    if (na < sizeof buffer_a) {
      // Both at their end, not stopped by a read error.
      same = same && std::feof(fa) && std::feof(fb) && !std::ferror(fa) && !std::ferror(fb);
      break;
    }
  }
  if (fb != nullptr) std::fclose(fb);
  std::fclose(fa);
  return same;
}

std::string StripExtension(const std::string& name) {
  // Cuts at the last dot anywhere in the string, so name is expected to be a bare file name.
  // "a.tar.gz" gives "a.tar", and ".profile" gives an empty string.
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string LocalizedText(const char* english, const char* japanese_utf8) {
  // The Japanese text is converted to the user's code set. A null english pointer gives an empty
  // string.
  if (japanese_utf8 && UserWantsJapanese()) {
    return ConvertFromUtf8(japanese_utf8, UserCodeSet());
  }
  return english ? english : "";
}

}  // namespace platform
