/*
 * Writes a node list as a .MIB file and runs one whole DEFS-to-MIB conversion. KvMibExDfsToMib
 * fills the type registry, loads the standard rows, lets LoadDef add the .DEFS objects and writes
 * the tree through SnmpMibTreeOutput. It stops at the first failing step, with `info` describing
 * that step. Whatever the result, the tree, the registry and the loaded definitions are released
 * before it returns.
 */
#include "mibext/mibext.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/log.h"
#include "mibext/defs_loader.h"
#include "mibext/mib_tree.h"
#include "mibext/std_mib_table.h"

namespace {

// A write of the tree that did not reach the disk whole: the partial file goes, and the
// reason names the file and the system's error.
int OutputFailure(std::FILE* f, const char* mib_path, int err, ConvertErrorInfo* info) {
  // `f` is null when fclose has already run, so the stream is never closed twice. The partial file
  // is removed so that no truncated .MIB is left behind.
  if (f != nullptr) std::fclose(f);
  std::remove(mib_path);
  LogError("SnmpMibTreeOutput,File write error");
  std::string msg = StrFormat("\r\n      ( FILE=%s , %s )", mib_path, std::strerror(err));
  SetConvertError(info, 2002, err, 1362, msg.c_str());
  return 0;
}

}  // namespace

int SnmpMibTreeOutput(const char* mib_path, const MibTreeNode* head, ConvertErrorInfo* info) {
  // errno is cleared so that the value stored as `detail` comes from fopen.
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
  // Lines are gathered in memory and written in blocks of about 64 KiB, and a short fwrite counts
  // as a failure.
  auto flush = [&]() {
    errno = 0;
    bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    out.clear();
    return written;
  };
  for (const MibTreeNode* n = head; n != nullptr; n = n->next) {
    // Each line reads "mib", "dot", "val_type", "access_flg", ending in CR LF; binary mode writes
    // those bytes unchanged.
    out += '"';
    out += n->mib;
    out += "\", \"";
    out += n->dot;
    out += "\", \"";
    out += n->val_type;
    out += "\", \"";
    out += n->access_flg;
    out += "\"\r\n";
    if (out.size() >= (1 << 16) && !flush()) return OutputFailure(f, mib_path, ErrnoOr(EIO), info);
  }
  if (!flush() || std::fflush(f) != 0) return OutputFailure(f, mib_path, ErrnoOr(EIO), info);
  errno = 0;
  // The stream is gone after fclose whether or not it succeeds, so null is passed.
  if (std::fclose(f) != 0) return OutputFailure(nullptr, mib_path, ErrnoOr(EIO), info);
  return 1;
}

int KvMibExDfsToMib(ConvertErrorInfo* info, const char* defs_path, const char* mib_path,
                    char* load_trace, const std::string& mib_dir, const std::string& work_dir) {
  if (info == nullptr || defs_path == nullptr || mib_path == nullptr || load_trace == nullptr) {
    if (info != nullptr) SetConvertError(info, 2010, 0, 274, nullptr);
    LogError("KvMibExDfsToMib, parameter error");
    return 0;
  }
  // The whole kLoadTraceSize bytes are zeroed, so the caller's buffer must be at least that large.
  std::memset(load_trace, 0, kLoadTraceSize);
  SetDefsSearchDirs(mib_dir, work_dir);

  // On failure the registry has already emptied itself, so only the loaded definitions remain to
  // be freed.
  if (!SetDefaultSnmpType(info)) {
    LogError("KvMibExDfsToMib,SetDefaultSnmpType error");
    FreeLoadedDefs();
    return 0;
  }
  MibTree tree;
  int result = 1;
  // Each step runs only if the ones before it succeeded, and `info` keeps the error of the step
  // that failed.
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
