// Module names that MIB sources import under an old or misspelled name, with the name
// of the module that stands in for them.
#ifndef KVQO_TABLES_MODULE_RENAMES_H_
#define KVQO_TABLES_MODULE_RENAMES_H_

#include <string_view>

namespace tables {

// The module to import from instead of `name`, or nullptr when `name` has none. Only
// for a name that is found nowhere as written: a module of that name, when present,
// wins. Names compare exactly.
const char* ModuleReplacement(std::string_view name);

}  // namespace tables

#endif  // KVQO_TABLES_MODULE_RENAMES_H_
