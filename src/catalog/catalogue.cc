// The compiled-module list and the catalogue of regularized modules.
#include "catalog/catalogue.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "base/log.h"
#include "base/run_state.h"
#include "platform/platform.h"
#include "scan/scanner.h"
#include "tables/module_renames.h"

namespace {

constexpr int kEndOfInput = 0xFF;
constexpr std::size_t kTokenMax = kTokenBufferSize - 1;  // 128 token bytes

// The delimiters of the IMPORTS clause: the tokenizer's five and the semicolon.
constexpr const char kImportDelimiters[] = " \t,\n\r;";

inline bool IsImportDelimiter(int c) {
  return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r' || c == ';';
}

// The modules that always count as compiled, in the order they are appended.
constexpr const char* kBuiltInCompiled[] = {"IANAifType-MIB",   "SNMPv2-CONF", "SNMPv2-MIB",
                                            "SNMPv2-PARTY-MIB", "SNMPv2-SMI",  "SNMPv2-TC"};

// At a delimiter that ends a non-empty token: take the token as a module name when the
// previous token is "FROM".
void TakeImport(const char* previous, const char* current, std::vector<std::string>* imports) {
  if (std::strcmp(previous, "FROM") != 0) return;
  if (IsCompiledModule(current)) return;
  if (std::find(imports->begin(), imports->end(), current) != imports->end()) return;
  imports->emplace_back(current);
}

bool EndsWith(const std::string& text, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool IsModuleFileName(const std::string& file_name) {
  return EndsWith(file_name, ".my");
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

namespace {

// The one module of the catalogue or the installation whose name is `name` in other
// letter case (EtherLike-MIB for ETHERLIKE-MIB), or "" when there is none or more than one.
std::string ModuleByCase(const std::string& name) {
  std::string found;
  int matches = 0;
  auto consider = [&](const std::string& candidate) {
    if (candidate == name || candidate == found || !EqualsIgnoringCase(candidate, name)) return;
    found = candidate;
    ++matches;
  };
  for (const auto& [candidate, info] : theMibChktbl.m_mapMibInfo) consider(candidate);
  for (const std::string& candidate : theMibChktbl.m_lstCompiledMib) consider(candidate);
  return matches == 1 ? found : "";
}

}  // namespace

// An old or misspelled name stands for its replacement only when that is catalogued; a
// name found nowhere as written stands for the one module that has it in other case.
void ReplaceRenamedImports(std::vector<std::string>* imports) {
  std::vector<std::string> kept;
  for (const std::string& name : *imports) {
    const char* replacement =
        theMibChktbl.m_mapMibInfo.count(name) ? nullptr : tables::ModuleReplacement(name);
    std::string by_case;
    if (!replacement && !theMibChktbl.m_mapMibInfo.count(name) && !IsCompiledModule(name)) {
      by_case = ModuleByCase(name);
      if (!by_case.empty()) replacement = by_case.c_str();
    }
    if (replacement && IsCompiledModule(replacement)) continue;
    std::string use =
        replacement && theMibChktbl.m_mapMibInfo.count(replacement) ? replacement : name;
    if (std::find(kept.begin(), kept.end(), use) == kept.end()) kept.push_back(std::move(use));
  }
  *imports = std::move(kept);
}

int LoadCompiledMib() {
  StepTrace("Call LoadCompiledMib()");
  const std::string dir = theMibChktbl.GetMibDir();
  const std::string pattern = platform::JoinPath(dir, "*.DEFS");
  std::vector<platform::DirEntry> entries;
  int err = platform::ListDirectory(dir, "*.DEFS", &entries);
  if (err != 0) {
    SetRunFailure(kRunDirectoryList, "directory=%s, %s", dir.c_str(), ErrorNumberText(err).c_str());
    PrintDiag("FindFirstFile Open Dir = %s errcode = %d FILE = %s LINE = %d", pattern.c_str(), err,
              KVQO_HERE);
    return 0;
  }
  // Every matching entry is taken, a directory too; the name is cut at its last ".".
  for (const platform::DirEntry& entry : entries) {
    std::string name = entry.name;
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    if (DebugMode) std::printf("%s\n", name.c_str());
    theMibChktbl.m_lstCompiledMib.push_back(std::move(name));
  }
  // A built-in name counts as compiled only when the installation holds its .DEFS (in
  // any case of letters, as a file system that ignores case would find it): without it
  // an importer's conversion could not load it, so the input's copy is compiled instead.
  for (const char* name : kBuiltInCompiled) {
    bool held = std::any_of(entries.begin(), entries.end(), [&](const platform::DirEntry& e) {
      return EqualsIgnoringCase(e.name, std::string(name) + ".DEFS");
    });
    if (held) theMibChktbl.m_lstCompiledMib.emplace_back(name);
  }
  StepTrace("End LoadCompiledMib()");
  return 1;
}

int IsCompiledModule(const std::string& name) {
  const std::vector<std::string>& list = theMibChktbl.m_lstCompiledMib;
  return std::find(list.begin(), list.end(), name) != list.end() ? 1 : 0;
}

int ReadImports(FILE* fp, std::vector<std::string>* imports, bool* clause_found) {
  const bool found = FindToken(fp, "IMPORTS") != 0;
  if (clause_found != nullptr) *clause_found = found;
  if (found) {
    char current[kTokenBufferSize];
    char previous[kTokenBufferSize];
    std::size_t len = 0;
    previous[0] = '\0';
    for (;;) {
      int c = static_cast<unsigned char>(platform::ReadStreamByte(fp));
      if (c == kEndOfInput) break;  // no semicolon before the end of the file
      if (IsImportDelimiter(c)) {
        if (len == 0) {
          if (c == ';') return 1;
          continue;
        }
        current[len] = '\0';
        TakeImport(previous, current, imports);
        if (c == ';') return 1;
        std::memcpy(previous, current, len + 1);
        len = 0;
        continue;
      }
      if (len == kTokenMax) {
        // The byte would be the 129th; a closing "--" still opens a comment first.
        if (c == '-' && current[len - 1] == '-') {
          SkipComment(fp);
          --len;
          continue;
        }
        // Too long: cleared, and the bytes up to and including the next delimiter go; a
        // semicolon swallowed here does not end the clause.
        len = 0;
        SkipPastChar(fp, kImportDelimiters);
        continue;
      }
      current[len++] = static_cast<char>(c);
      if (len >= 2 && current[len - 1] == '-' && current[len - 2] == '-') {
        SkipComment(fp);
        len -= 2;
      }
    }
  }
  PrintDiag("Not Found IMPORTS Section End FILE = %s LINE = %d", KVQO_HERE);
  return 0;
}

int CatalogueModuleFile(const std::string& dir, const platform::DirEntry& entry) {
  // A FIFO or device would block the open or never end. A "*.part" file is a result that
  // an interrupted run did not finish.
  if (entry.is_dir || entry.name == "." || entry.name == ".." || entry.name == "mib.err" ||
      entry.name == "mib.log" || entry.name == kRunLockFileName || IsScratchFileName(entry.name)) {
    return 1;
  }
  // A module file that is left out says so: no "<module>.my" vanishes from the report
  // without a word. Other files of the directory are not modules of the run.
  const bool module_file = IsModuleFileName(entry.name);
  if (entry.is_special) {
    if (module_file) {
      PrintError(
          StrFormat("%s is not compiled because it is not a regular file.", entry.name.c_str()));
    }
    return 1;
  }
  const std::string path = platform::JoinPath(dir, entry.name);
  PrintDiag("Open Mib File = %s", path.c_str());
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) {
    int open_err = errno;
    ReportOpenFailure(path, open_err, KVQO_HERE);
    return 0;
  }
  // The key is the file's base name. A name without a usable base name (no ".", an
  // empty one as in ".my", one that could not stand as a file name) would give a module
  // that cannot be compiled under its own name: such a file is left out.
  std::string name = GetBaseName(path);
  if (!IsUsableModuleName(name)) {
    PrintDiag("Not a module file name = %s FILE = %s LINE = %d", path.c_str(), KVQO_HERE);
    if (module_file) {
      PrintError(StrFormat("%s is not compiled because its name gives no module name.",
                           entry.name.c_str()));
    }
    std::fclose(fp);
    return 1;
  }
  CMibInfo info;
  bool clause_found = false;
  if (ReadImports(fp, &info.m_lstImport, &clause_found)) {
    theMibChktbl.m_mapMibInfo[name] = std::move(info);
  } else if (clause_found) {
    if (module_file) {
      PrintError(StrFormat("%s is not compiled because its IMPORTS clause has no closing \";\".",
                           entry.name.c_str()));
    }
  } else if (!IsCompiledModule(name)) {
    // A module that imports nothing is compiled in the first level.
    std::rewind(fp);
    if (!ReadModuleName(fp).empty()) {
      theMibChktbl.m_mapMibInfo[name] = CMibInfo();
    } else if (module_file) {
      PrintError(
          StrFormat("%s is not compiled because \"Definition phrase\" doesn't exist in the file.",
                    entry.name.c_str()));
    }
  }
  std::fclose(fp);
  return 1;
}

int LoadMibInfoFromOutputDirMibFile() {
  const std::string dir = theMibChktbl.GetOutputDir();
  StepTrace("Call LoadMibInfoFromOutputDirMibFile()");
  std::vector<platform::DirEntry> entries;
  int err = platform::ListDirectory(dir, "*.*", &entries);
  if (err != 0) {
    SetRunFailure(kRunDirectoryList, "directory=%s, %s", dir.c_str(), ErrorNumberText(err).c_str());
    PrintDiag("FindFirstFile Open Dir = %s errcode = %d FILE = %s LINE = %d", dir.c_str(), err,
              KVQO_HERE);
    return 0;
  }
  for (const platform::DirEntry& entry : entries) {
    if (!CatalogueModuleFile(dir, entry)) return 0;
  }
  for (auto& [name, info] : theMibChktbl.m_mapMibInfo) ReplaceRenamedImports(&info.m_lstImport);
  StepTrace("End LoadMibInfoFromOutputDirMibFile()");
  return 1;
}
