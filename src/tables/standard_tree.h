// The standard tree and the syntax names that the DEFS-to-MIB conversion knows before it
// reads any .DEFS file. The compiler writes its .DEFS files against the same knowledge.
#ifndef KVQO_TABLES_STANDARD_TREE_H_
#define KVQO_TABLES_STANDARD_TREE_H_

namespace tables {

// The syntax names the conversion registers before it reads any .DEFS file.
inline constexpr const char* kConverterTypeNames[] = {
    "INTEGER",        "OCTET",       "ObjectID",   "DisplayString", "OctetString", "IpAddress",
    "NetworkAddress", "ClnpAddress", "Counter",    "Gauge",         "TimeTicks",   "PhysAddress",
    "Aggregate",      "Opaque",      "UInteger32", "Integer32",     "Counter32",   "Gauge32",
    "Counter64",      "BitString",   "Unsigned32"};

// One row of the standard tree (tables/standard_tree.inc).
struct StandardRow {
  const char* name;
  const char* oid;
  const char* val_type;
  const char* access_flg;
};

inline constexpr StandardRow kStandardTree[] = {
#include "tables/standard_tree.inc"
};

}  // namespace tables

#endif  // KVQO_TABLES_STANDARD_TREE_H_
