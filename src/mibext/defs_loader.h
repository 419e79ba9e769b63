// Reading .DEFS files (the compiler's output) into the MIB object tree: includes, type
// lines, object lines and the resolution of each object's dotted OID.
#ifndef KVQO_MIBEXT_DEFS_LOADER_H_
#define KVQO_MIBEXT_DEFS_LOADER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "mibext/mib_tree.h"
#include "mibext/mibext.h"

// One object line of a .DEFS file.
struct ExMibRecord {
  std::string mib;
  std::string upper_mib;
  std::string dot;  // the sub-identifier text after the parent name
  std::string oid;  // full dotted OID; empty until resolved
  std::string val_type;
  std::string access_flg;
  ExMibRecord* next = nullptr;   // next record of the same file
  ExMibRecord* upper = nullptr;  // parent record in the same file, if any
};

// A line is read in pieces of at most this many characters.
inline constexpr std::size_t kDefsLinePiece = 2047;
// Longest OID text a conversion accepts.
inline constexpr std::size_t kOidTextMax = 2047;

// Loads `path` and everything it includes into `tree`. 1, or 0 with `info` set.
int LoadDef(const char* path, MibTree* tree, ConvertErrorInfo* info, char* load_trace);

// 1 when `key` is in the loaded-file list; otherwise adds it and returns 0.
int IsDefsLoaded(ConvertErrorInfo* info, const std::string& key);

// Finds <module>.DEFS in the two search directories, the newer winning and a tie going to
// the work directory. 1 with the path, or 0.
int DecDefsFile(const std::string& module, std::string* found_path);

// Looks `file_name` up in `dir` (ASCII case ignored, an exact-case name preferred).
// 0 found (path and modification time stored), -14 not there, -5 argument missing.
int FindDefsFile(std::uint32_t* mtime, const std::string& dir, const std::string& file_name,
                 std::string* found_path);

// The syntax and access words of an object line as written (empty in a line of a name and
// parent.dot only), for a record to be made again from them.
struct ObjectLineWords {
  std::string_view syntax;
  std::string_view access;
};

// Parses one object line into a record stored in `*slot`; `words`, when given, receives
// the syntax and access words of a line that parsed.
int SnmpExMibLoad(ConvertErrorInfo* info, const char* line, ExMibRecord** slot,
                  ObjectLineWords* words = nullptr);
// Resolves the `oid` of every record of one file.
int SnmpExMibMakeOid(ConvertErrorInfo* info, const MibTree& tree, ExMibRecord* records);
// Connects a record to its parent in the tree.
int SnmpStdConnectChk(ExMibRecord* record, const MibTree& tree, ConvertErrorInfo* info);
// Inserts a resolved record into the tree by OID text order; a record whose OID is in the
// tree already adds nothing.
int SnmpExtentionMibLoad(MibTree* tree, const ExMibRecord& record, ConvertErrorInfo* info);

void SnmpExFreeMib(ExMibRecord* records);

// Sets the search directories for a new conversion and forgets earlier listings.
void SetDefsSearchDirs(const std::string& mib_dir, const std::string& work_dir);
// Empties the loaded-file list, the search directories and their listings (all but a
// kept one).
void FreeLoadedDefs();

#endif  // KVQO_MIBEXT_DEFS_LOADER_H_
