// Byte-level token scanner over MIB source text, the module recognisers built on it, and
// the path helpers shared by the steps that read MIB files.
#ifndef KVQO_SCAN_SCANNER_H_
#define KVQO_SCAN_SCANNER_H_

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kTokenBufferSize = 129;  // 128 token bytes and a NUL

// Reads the next token into `token` (kTokenBufferSize bytes). 1 = a token is in the
// buffer, 0 = the input ended before any token byte.
int ReadToken(FILE* fp, char* token);
void SkipComment(FILE* fp);
void SkipQuotedText(FILE* fp);
void SkipPastChar(FILE* fp, const char* set);
// 1 when a token equal to `word` was read (stream just after its delimiter), 0 at end.
int FindToken(FILE* fp, const char* word);
bool MatchesDefinitionPhrase(const std::deque<std::string>& window);
// The token in front of the next "DEFINITIONS" "::=" "BEGIN", or "" at end of input.
std::string ReadModuleName(FILE* fp);
// The next module's name if an "END" token follows its header, else "".
std::string ReadNextModule(FILE* fp);
// 1 = done; 0 = the file cannot be opened (RunState 3 set). The search stops once
// `max_names` names are listed: a caller that only tells one module from several need not
// hold the names of a file of millions.
int CollectModuleNames(const std::string& path, std::vector<std::string>* names,
                       std::size_t max_names = SIZE_MAX);

// The first 128 bytes of the first module name of the file that is too long to be a token
// (and so is not among the names CollectModuleNames finds), or "" when there is none or the
// file cannot be read.
std::string OverlongModuleName(const std::string& path);

// Path helpers on the platform separator.
std::string GetBaseName(const std::string& path);
std::string GetFileName(const std::string& path);
std::string CopyFileNamePart(const std::string& path);

// True when a module name can stand as a file name in a directory of ours: not empty,
// not "." or "..", no path separator, no NUL or control byte.
// Results are written under a scratch name beside their target and then renamed into
// place; a file under such a name belongs to a write that did not finish.
std::string ScratchFileName(const std::string& target);
bool IsScratchFileName(const std::string& file_name);
// Writes `bytes` whole under the scratch name of `path` and renames it into place. 0, or
// the error number (nothing is left under either name then, and `path` is as it was).
int WriteFileByRename(const std::string& path, std::string_view bytes);
// True when `target` is a file of its own (no link) that holds the bytes of `bytes_file`:
// replacing it by a copy would change nothing, and leaving it keeps its stat data, so a
// rerun sees it unchanged without reading it.
bool HoldsSameBytes(const std::string& target, const std::string& bytes_file);
// Renames a finished scratch file onto `target`, or removes it when `target` already holds
// its bytes. 0, or the error number.
int MoveIntoPlace(const std::string& scratch, const std::string& target);
bool IsUsableModuleName(const std::string& name);

#endif  // KVQO_SCAN_SCANNER_H_
