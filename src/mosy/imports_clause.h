// The module names of a MIB source's IMPORTS clause, as written.
#ifndef KVQO_MOSY_IMPORTS_CLAUSE_H_
#define KVQO_MOSY_IMPORTS_CLAUSE_H_

#include <string>
#include <string_view>
#include <vector>

namespace mosy {

// Every name that follows a FROM in the first IMPORTS clause of `text`, in order of first
// appearance, each once. Comments and quoted texts are skipped. libsmi's own import list
// also holds the modules named by MODULE-COMPLIANCE and AGENT-CAPABILITIES clauses, which
// are no imports: the converter would then look for .DEFS files that need not exist yet.
std::vector<std::string> ImportsClauseModules(std::string_view text);

// The same for a file; empty when it cannot be read.
std::vector<std::string> ImportsClauseModulesOfFile(const std::string& path);

}  // namespace mosy

#endif  // KVQO_MOSY_IMPORTS_CLAUSE_H_
