// DEFS-to-MIB conversion: the entry point and the failure record it fills.
#ifndef KVQO_MIBEXT_MIBEXT_H_
#define KVQO_MIBEXT_MIBEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::size_t kConvertMsgSize = 260;  // at most 257 characters used
inline constexpr std::size_t kLoadTraceSize = 131072;

struct ConvertErrorInfo {
  std::int32_t code;    // message-table id of the failure (2002 ... 2013)
  std::int32_t detail;  // C runtime error number of a failed file operation, else 0
  std::int32_t line;    // fixed number identifying the failure site
  char msg[kConvertMsgSize];
  // For a 2012 failure, the module whose .DEFS an include line names and none was found for.
  char missing[kConvertMsgSize];
};

// Converts `defs_path` (and every .DEFS file it includes, found in `mib_dir`, the installation's,
// and `work_dir`) into the .MIB tree file `mib_path`. `load_trace` is a buffer of kLoadTraceSize
// bytes. Returns 1 when the .MIB file was written, 0 on failure with `info` filled.
int KvMibExDfsToMib(ConvertErrorInfo* info, const char* defs_path, const char* mib_path,
                    char* load_trace, const std::string& mib_dir, const std::string& work_dir);

// Keeps, from one conversion to the next until the next call ("" keeps nothing): the
// listing of the search directory `work_dir`, read when first needed, and what each
// included .DEFS file says, read once for as long as its modification time and size stay.
// The caller is then the work directory's only writer and reports each file it adds
// there, or removes, with NoteDefsDirChange.
void KeepBetweenConversions(const std::string& work_dir);
// The file `name` was added to `dir` (or removed from it, with `added` false).
void NoteDefsDirChange(const std::string& dir, const std::string& name, bool added);

struct MibTreeNode;
// Writes the tree from `head` on as .MIB lines. 1, or 0 with `info` set.
int SnmpMibTreeOutput(const char* mib_path, const MibTreeNode* head, ConvertErrorInfo* info);

#endif  // KVQO_MIBEXT_MIBEXT_H_
