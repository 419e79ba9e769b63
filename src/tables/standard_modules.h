// The standard MIB modules (IETF and IANA) by name, with the document that defines each.
#ifndef KVQO_TABLES_STANDARD_MODULES_H_
#define KVQO_TABLES_STANDARD_MODULES_H_

#include <string_view>

namespace tables {

// "RFC n" for a module that an RFC defines, "IANA" for one that IANA maintains, or
// nullptr when `name` is no standard module this table knows. Names compare exactly.
const char* StandardModuleSource(std::string_view name);

}  // namespace tables

#endif  // KVQO_TABLES_STANDARD_MODULES_H_
