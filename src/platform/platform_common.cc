// The parts of the layer that are the same on every platform, built on the platform's own
// separator scan (LastSeparator) and message functions.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>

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
  if (!dir.empty() && IsSeparator(dir.back()) && LastSeparator(dir) == dir.size() - 1) {
    return dir + name;
  }
  return dir + kPathSep + name;
}

std::string FileNamePart(const std::string& path) {
  std::size_t sep = LastSeparator(path);
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string DirectoryPart(const std::string& path) {
  std::size_t sep = LastSeparator(path);
  if (sep == std::string::npos) return ".";
  if (sep < RootLength(path)) return path.substr(0, sep + 1);
  return path.substr(0, sep);
}

std::string AsciiUpper(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string& line = lines.emplace_back(text, pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return lines;
}

int ReadWholeFile(const std::string& path, std::string* text) {
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return errno != 0 ? errno : kErrFileNotFound;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) text->append(buffer, n);
  int err = std::ferror(f) ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(f);
  return err;
}

std::string StripExtension(const std::string& name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string LocalizedText(const char* english, const char* japanese_utf8) {
  if (japanese_utf8 && UserWantsJapanese()) {
    return ConvertFromUtf8(japanese_utf8, UserCodeSet());
  }
  return english ? english : "";
}

}  // namespace platform
