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

// The .DEFS text of `module`: header comments, one include line per imported module,
// one %tc line per type definition, one object line per named OID node. The text depends
// on the module alone (no dates, no paths), so the same source gives the same bytes.
// Modules loaded from `broken_paths` (files in which libsmi found errors) are not walked:
// libsmi's node list of a module that failed to parse can crash a walk.
// What a compile server has read of the modules it keeps loaded: a module's nodes, in the
// order of smiGetFirstNode() and smiGetNextNode(), and the modules of each file's IMPORTS
// clause. Once a module has loaded, neither changes for the rest of the run, while walking
// the nodes takes longer the more modules are loaded beside it.
struct LoadedModules {
  std::map<const SmiModule*, std::vector<SmiNode*>> nodes;
  std::map<std::string, std::vector<std::string>> imports;  // by path

  // The nodes of `module`, walked now when they are not known.
  std::vector<SmiNode*> NodesOf(SmiModule* module) const;
  // The modules of the IMPORTS clause of the file at `path`, read now when not known.
  std::vector<std::string> ImportsOf(const std::string& path) const;
};

// The nodes of `module` in the order of smiGetFirstNode() and smiGetNextNode().
std::vector<SmiNode*> WalkNodes(SmiModule* module);

// `loaded`, when given, holds what is known of the imported modules.
DefsResult WriteDefs(SmiModule* module, const std::set<std::string>& broken_paths = {},
                     const LoadedModules* loaded = nullptr);

// Where a module uses labels that it never defines (libsmi's placeholders).
struct UnknownLabelUses {
  // Those an OID, an INDEX or an AUGMENTS of the module depends on: the tree is
  // incomplete without them.
  std::set<std::string> in_tree;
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
