// Turns one module that libsmi has loaded into the text of its .DEFS file.
#ifndef KVQO_MOSY_DEFS_WRITER_H_
#define KVQO_MOSY_DEFS_WRITER_H_

#include "mosy/smi_api.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace mosy {

// A definition the writer had to leave out, with the source line it comes from and the
// libsmi severity it counts as (1: the module's tree is incomplete; 2: a detail is lost).
struct Omission {
  int line = 0;
  int severity = 2;
  std::string text;
};

struct DefsResult {
  std::string text;
  std::vector<Omission> omissions;
};

// What a compile server has read of the modules it keeps loaded: the nodes of each module
// that the converter's tree takes from it, and the modules of each file's IMPORTS clause.
// Once a module has loaded, neither changes for the rest of the run, while walking the
// nodes takes longer the more modules are loaded beside it.
// What an included module adds to the converter's tree, looked up by OID and by name, and
// the types it knows. The names and nodes are libsmi's own, valid while the module stays
// loaded.
struct ModuleTree {
  std::vector<SmiNode*> by_oid;   // in OID order
  std::vector<SmiNode*> by_name;  // in name order
  std::vector<const char*> type_names;
};

struct LoadedModules {
  std::map<const SmiModule*, ModuleTree> trees;
  std::map<std::string, std::vector<std::string>> imports;  // by path

  // The tree of `module`, found now (into `scratch`) when it is not known.
  const ModuleTree& TreeOf(SmiModule* module, ModuleTree* scratch) const;
  // The modules of the IMPORTS clause of the file at `path`, read now when not known.
  std::vector<std::string> ImportsOf(const std::string& path) const;
};

// The nodes of `module` that the converter's tree holds once the module's .DEFS is
// included (named plainly, with an OID that depends on no unknown label), and the plain
// names of its types.
ModuleTree FindModuleTree(SmiModule* module);

// `loaded`, when given, holds what is known of the imported modules.
DefsResult WriteDefs(SmiModule* module, const std::set<std::string>& broken_paths = {},
                     const LoadedModules* loaded = nullptr);

// Where a module uses labels that it never defines (libsmi's placeholders).
struct UnknownLabelUses {
  // Those an OID of the module depends on, or an INDEX or AUGMENTS of a row whose own
  // OID does: the tree is incomplete without them.
  std::set<std::string> in_tree;
  // Those named by the INDEX or AUGMENTS of a row whose own OID is known: the row and
  // its columns keep their OIDs, only what its instances are indexed by is unknown.
  std::set<std::string> index_only;
  // Those listed as members: of an OBJECT-GROUP or NOTIFICATION-GROUP, of a
  // NOTIFICATION-TYPE's OBJECTS (a TRAP-TYPE's VARIABLES), of a MODULE-COMPLIANCE or
  // AGENT-CAPABILITIES clause.
  std::set<std::string> members;
};

// The uses of `labels` (each one libsmi reported unknown) in `module`. Walks the module's nodes:
// only for a module that libsmi parsed to its end. A label in neither set is used where
// libsmi keeps no reference (a SEQUENCE element, a DEFVAL), which moves no OID either.
UnknownLabelUses FindUnknownLabelUses(SmiModule* module, const std::vector<std::string>& labels);

}  // namespace mosy

#endif  // KVQO_MOSY_DEFS_WRITER_H_
