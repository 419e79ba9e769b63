#include "mibext/mibext.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/log.h"
#include "driver/run_state.h"
#include "mibext/defs_loader.h"
#include "mibext/mib_tree.h"
#include "mibext/std_mib_table.h"

int SnmpMibTreeOutput(const char* mib_path, const MibTreeNode* head, ConvertErrorInfo* info) {
  errno = 0;
  std::FILE* f = std::fopen(mib_path, "wb");
  if (f == nullptr) {
    LogError("SnmpMibTreeOutput,File open error");
    SetConvertError(info, 2002, errno, 1362, nullptr);
    return 0;
  }
  // Lines end in CR LF on every platform: the readers of .MIB files expect it.
  std::string out;
  out.reserve(1 << 16);
  for (const MibTreeNode* n = head; n != nullptr; n = n->next) {
    out += '"';
    out += n->mib;
    out += "\", \"";
    out += n->dot;
    out += "\", \"";
    out += n->val_type;
    out += "\", \"";
    out += n->access_flg;
    out += "\"\r\n";
    if (out.size() >= (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), f);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
  return 1;
}

int KvMibExDfsToMib(ConvertErrorInfo* info, const char* defs_path, const char* mib_path,
                    char* load_trace) {
  if (info == nullptr || defs_path == nullptr || mib_path == nullptr || load_trace == nullptr) {
    if (info != nullptr) SetConvertError(info, 2010, 0, 274, nullptr);
    LogError("KvMibExDfsToMib, parameter error");
    return 0;
  }
  std::memset(load_trace, 0, kLoadTraceSize);
  SetDefsSearchDirs(MibDir, WorkDir);

  if (!SetDefaultSnmpType(info)) {
    LogError("KvMibExDfsToMib,SetDefaultSnmpType error");
    FreeLoadedDefs();
    return 0;
  }
  MibTree tree;
  int result = 1;
  if (!SnmpStdMibLoad(&tree.head, info)) {
    LogError("KvMibExDfsToMib,SnmpStdMibLoad error");
    result = 0;
  } else if (!LoadDef(defs_path, &tree, info, load_trace)) {
    LogError("KvMibExDfsToMib,LoadDef error");
    result = 0;
  } else if (!SnmpMibTreeOutput(mib_path, tree.head, info)) {
    LogError("KvMibExDfsToMib,SnmpMibTreeOutput error");
    result = 0;
  }
  // Nothing of this conversion survives into the next one.
  SnmpFreeMib(&tree);
  FreeSnmpType();
  FreeLoadedDefs();
  return result;
}
