// The module names of a MIB source's IMPORTS clause, as written.
#ifndef KVQO_MOSY_IMPORTS_CLAUSE_H_
#define KVQO_MOSY_IMPORTS_CLAUSE_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mosy {

// Every name that follows a FROM in the first IMPORTS clause of `text`, in order of first
// appearance, each once. Comments and quoted texts are skipped. libsmi's own import list
// also holds the modules named by MODULE-COMPLIANCE and AGENT-CAPABILITIES clauses, which
// are no imports: the converter would then look for .DEFS files that need not exist yet.
std::vector<std::string> ImportsClauseModules(std::string_view text);

// One name of an IMPORTS clause replaced by RenameImportedModules, with its line.
struct RenamedImport {
  std::string written;
  std::string replacement;
  int line = 0;
};

// `text` with every name after a FROM of its first IMPORTS clause that `renames` holds
// replaced by its new name; nothing else changes, so every line keeps its number.
// `renamed` gets one entry per replaced name, in text order.
std::string RenameImportedModules(std::string_view text,
                                  const std::map<std::string, std::string>& renames,
                                  std::vector<RenamedImport>* renamed);

// Reads a whole source file; false when it cannot be read.
bool ReadSourceText(const std::string& path, std::string* text);

// The same for a file; empty when it cannot be read.
std::vector<std::string> ImportsClauseModulesOfFile(const std::string& path);

}  // namespace mosy

#endif  // KVQO_MOSY_IMPORTS_CLAUSE_H_
