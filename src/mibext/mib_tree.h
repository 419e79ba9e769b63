// The MIB object tree of one conversion (an ordered node list with lookup indices) and the
// type registry that turns syntax names into one-letter type codes.
#ifndef KVQO_MIBEXT_MIB_TREE_H_
#define KVQO_MIBEXT_MIB_TREE_H_

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "mibext/mibext.h"

// One object of the tree. The list order is the order of the .MIB file.
struct MibTreeNode {
  std::string mib;
  std::string dot;  // full dotted OID
  std::string val_type;
  std::string access_flg;
  MibTreeNode* next = nullptr;
};

// One row of the built-in standard table: name, OID, type code, access code.
struct StdMibRow {
  const char* mib;
  const char* dot;
  const char* val_type;
  const char* access_flg;
};

struct ExMibRecord;

// Lookup structures over the node list, so that a conversion of n objects costs
// O(n log n) and not O(n^2).
//
// Insertion puts a new OID before the first node, counted from the head, whose OID text is
// greater or equal. That node is always a strict prefix maximum of the list (a node whose
// text is greater than every text before it); those maxima stand in ascending text order,
// so an ordered map of them finds it by lower_bound. A node inserted that way is itself a
// new maximum and leaves every other one a maximum, so only nodes present when the index
// was built (the standard rows) can be non-maxima, and they never move.
//
// So an OID is in the tree when FirstNotLess returns a node with that very OID (every
// maximum), or when it is one of the non-maxima, which FirstNotLess never returns: a node
// before them has a greater text, "sysServices" (1.3.6.1.2.1.1.7) before "sysObjectID"
// (...1.2), "ifDescr" (...2.2.1.2) before "ifInOctets" (...2.2.1.10). The non-maxima are
// the few standard rows out of text order, so their set stays small whatever is loaded.
class MibTreeIndex {
 public:
  MibTreeIndex() = default;
  // It holds a position in itself.
  MibTreeIndex(const MibTreeIndex&) = delete;
  MibTreeIndex& operator=(const MibTreeIndex&) = delete;

  // Indexes the list as it stands.
  void Build(MibTreeNode* head);
  void Clear();

  // First node from the head whose OID text is >= `oid`, and the node before it; null
  // when every node is smaller.
  MibTreeNode* FirstNotLess(std::string_view oid, MibTreeNode** prev);
  MibTreeNode* Tail() const { return tail_; }
  // True when `oid` is the OID of a node that is not a maximum.
  bool IsNonMaximumOid(std::string_view oid) const { return non_maximum_oids_.contains(oid); }
  // First node from the head whose name equals `name`, or null.
  MibTreeNode* FindByName(std::string_view name) const;

  // Records `node`, just linked between `prev` and `prev->next` (or appended when `next` is
  // null). `node` must have been placed where FirstNotLess said.
  void NoteInserted(MibTreeNode* node, MibTreeNode* prev, MibTreeNode* next);

 private:
  struct Maximum {
    MibTreeNode* node;
    MibTreeNode* prev;
  };
  // True when `node` (a maximum just inserted) stands before `other` in list order.
  bool StandsBefore(const MibTreeNode* node, const MibTreeNode* other) const;

  using Maxima = std::map<std::string_view, Maximum>;
  Maxima maxima_;
  // Where the last FirstNotLess ended, which is where NoteInserted's node goes.
  Maxima::iterator last_found_ = maxima_.end();
  std::unordered_set<std::string_view> non_maximum_oids_;
  std::unordered_map<std::string_view, MibTreeNode*> first_by_name_;
  // The maximum that opens the run a non-maximum node belongs to, and its offset in it.
  std::unordered_map<const MibTreeNode*, std::pair<const MibTreeNode*, int>> runs_;
  MibTreeNode* tail_ = nullptr;
};

// The tree of one conversion: the node list (its head never changes once the standard
// rows are loaded) and its index.
struct MibTree {
  MibTreeNode* head = nullptr;
  MibTreeIndex index;
};

// One entry of the type registry.
struct SnmpTypeEntry {
  std::string name;  // at most kSnmpTypeNameMax characters
  std::string type_code;
  SnmpTypeEntry* next = nullptr;
};

inline constexpr std::size_t kSnmpTypeNameMax = 64;

// Fills `info` in one step; `msg` null clears the message, else it is cut to 257 characters.
void SetConvertError(ConvertErrorInfo* info, int code, int detail, int line, const char* msg);

// Stores a copy of `text` in `*place`. 1, or 0 with `info` set (2003).
int SnmpSetData(ConvertErrorInfo* info, std::string_view text, std::string* place);

// A new node from a standard row, stored in `*place` (it takes over what `*place` held as
// its `next`).
int SnmpAddMib(ConvertErrorInfo* info, const StdMibRow& row, MibTreeNode** place);
// A new node from a resolved record, stored in `*place` likewise.
int SnmpExAddMib(ConvertErrorInfo* info, const ExMibRecord& record, MibTreeNode** place);
// Releases every node from `head` on.
void SnmpFreeMib(MibTreeNode* head);
// Releases the tree's nodes and its index.
void SnmpFreeMib(MibTree* tree);

// The type registry of the running conversion.
int SetDefaultSnmpType(ConvertErrorInfo* info);
int AddSnmpType(const char* new_name, const char* base_name, ConvertErrorInfo* info);
const char* SnmpTypeCodeOf(std::string_view syntax);
const char* SnmpAccessCodeOf(std::string_view access);
void FreeSnmpType();
// The registry's head (the closing entry is the last one), for inspection.
const SnmpTypeEntry* SnmpTypeHead();

#endif  // KVQO_MIBEXT_MIB_TREE_H_
