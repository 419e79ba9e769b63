// The modules that failed on their own account, ranked by how many modules of the run they
// hold back: on a real collection most failures are knock-ons of a few.
#ifndef KVQO_DRIVER_ROOT_CAUSES_H_
#define KVQO_DRIVER_ROOT_CAUSES_H_

#include <string>
#include <vector>

#include "catalog/ordering.h"

// A module that compiled "[NG]".
struct FailedModule {
  std::string name;
  // The module of the run whose missing .DEFS stopped this one ("" when it failed on its
  // own account, or when the missing .DEFS is of no module of the run).
  std::string stopped_by;
  std::string first_error;  // for a module that failed on its own account
};

struct RootCause {
  std::string module;       // the failed module, the absent module, or a cycle's first member
  std::string kind;         // "compile-error", "absent" or "circular"
  int holds_back = 0;       // modules "[NG]" or undefined because of it, directly or through others
  std::string first_error;  // for "compile-error": its FailedModule's first error
  std::vector<std::string> members;    // for "circular": the modules of the cycle, in name order
  std::vector<std::string> held_back;  // the modules it holds back, in name order
};

// The root causes behind `failed` and the modules left `undefined` (with their imports
// that could not be satisfied): every failed module that stopped on its own, every absent
// module, and every group of modules that import each other in a circle. A cycle holds
// back its own members and whatever waits on them. Ordered by holds_back, largest first,
// then by module name.
std::vector<RootCause> RankRootCauses(const std::vector<FailedModule>& failed,
                                      const WorkingMap& undefined);

#endif  // KVQO_DRIVER_ROOT_CAUSES_H_
