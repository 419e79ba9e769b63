// The built-in standard tree (the SMI top arcs and MIB-II) that starts every .MIB file.
#ifndef KVQO_MIBEXT_STD_MIB_TABLE_H_
#define KVQO_MIBEXT_STD_MIB_TABLE_H_

#include "mibext/mib_tree.h"
#include "mibext/mibext.h"

inline constexpr int kStdMibRowCount = 212;

// The standard rows in output order, followed by a closing row of null texts.
extern const StdMibRow StdMibTable[kStdMibRowCount + 1];

// Chains one node per standard row from `*place` on. 1, or 0 with `info` set; the nodes
// made so far stay chained for the caller to release.
int SnmpStdMibLoad(MibTreeNode** place, ConvertErrorInfo* info);

#endif  // KVQO_MIBEXT_STD_MIB_TABLE_H_
