/*
 * Holds the standard rows, ended by a row of null texts, and chains one node per row, each through
 * the previous node's next field.
 */
#include "mibext/std_mib_table.h"

#include "base/log.h"

const StdMibRow StdMibTable[kStdMibRowCount + 1] = {
#include "tables/standard_tree.inc"
    {nullptr, nullptr, nullptr, nullptr},
};

int SnmpStdMibLoad(MibTreeNode** place, ConvertErrorInfo* info) {
  for (const StdMibRow* row = StdMibTable; row->mib != nullptr; ++row) {
    if (!SnmpAddMib(info, *row, place)) {
      LogError("SnmpStdMibLoad,SnmpAddMib error");
      return 0;
    }
    place = &(*place)->next;
  }
  return 1;
}
