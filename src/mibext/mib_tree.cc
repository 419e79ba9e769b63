/*
 * Builds and frees the node list of one conversion, keeps the index used to place new OIDs in it,
 * and holds the type registry. SnmpAddMib and SnmpExAddMib each link a new node at a given list
 * position and then copy its four strings. They report an allocation failure through
 * SetConvertError with code 2003. MibTreeIndex::Build indexes the list once; after that, each
 * insertion pairs a FirstNotLess lookup with a NoteInserted call for the node linked where that
 * lookup pointed. The type registry lives in one function-local static state: SetDefaultSnmpType
 * fills it from the built-in table, AddSnmpType puts derived names in front, SnmpTypeCodeOf reads
 * it and FreeSnmpType empties it.
 */
#include "mibext/mib_tree.h"

#include <cstring>
#include <iterator>
#include <new>
#include <string_view>

#include "base/log.h"
#include "mibext/defs_loader.h"
#include "mibext/mibext_state.h"
#include "tables/standard_tree.h"

// Created on first call; every registry function in this file goes through this one instance.
MibExConversionState& MibExState() {
  static MibExConversionState state;
  return state;
}

// A null `info` is ignored. Both text fields are zeroed first, and then at most kConvertMsgSize -
// 3 = 257 bytes of `msg` are copied, so the message always ends in a NUL: a 400-character text
// keeps its first 257.
void SetConvertError(ConvertErrorInfo* info, int code, int detail, int line, const char* msg) {
  if (info == nullptr) return;
  info->code = code;
  info->detail = detail;
  info->line = line;
  std::memset(info->msg, 0, sizeof(info->msg));
  std::memset(info->missing, 0, sizeof(info->missing));
  if (msg != nullptr) {
    std::size_t n = std::strlen(msg);
    if (n > kConvertMsgSize - 3) n = kConvertMsgSize - 3;
    std::memcpy(info->msg, msg, n);
  }
}

// Turns an allocation failure of the copy into the 0-and-2003 result that every caller tests for.
int SnmpSetData(ConvertErrorInfo* info, std::string_view text, std::string* place) {
  try {
    place->assign(text);
  } catch (const std::bad_alloc&) {
    LogError("SnmpSetData() calloc error");
    SetConvertError(info, 2003, 0, 933, nullptr);
    return 0;
  }
  return 1;
}

// If a later copy fails, the node stays linked with the remaining fields empty and 0 is returned;
// SnmpFreeMib releases it along with the rest of the list.
int SnmpAddMib(ConvertErrorInfo* info, const StdMibRow& row, MibTreeNode** place) {
  MibTreeNode* node = new (std::nothrow) MibTreeNode;
  if (node == nullptr) {
    LogError("SnmpAddMib,calloc error");
    SetConvertError(info, 2003, 0, 755, nullptr);
    return 0;
  }
  // Linked in before its fields are copied, so a failure leaves nothing unreachable.
  node->next = *place;
  *place = node;
  if (!SnmpSetData(info, row.mib, &node->mib)) {
    LogError("SnmpAddMib,SnmpSetData error: mib");
    return 0;
  }
  if (!SnmpSetData(info, row.dot, &node->dot)) {
    LogError("SnmpAddMib,SnmpSetData error: dot");
    return 0;
  }
  if (!SnmpSetData(info, row.val_type, &node->val_type)) {
    LogError("SnmpAddMib,SnmpSetData error: val_type");
    return 0;
  }
  if (!SnmpSetData(info, row.access_flg, &node->access_flg)) {
    LogError("SnmpAddMib,SnmpSetData error: access_flg");
    return 0;
  }
  return 1;
}

// Same as SnmpAddMib, except that the record's `oid` supplies the node's `dot`.
int SnmpExAddMib(ConvertErrorInfo* info, const ExMibRecord& record, MibTreeNode** place) {
  MibTreeNode* node = new (std::nothrow) MibTreeNode;
  if (node == nullptr) {
    LogError("SnmpExAddMib() calloc error");
    SetConvertError(info, 2003, 0, 812, nullptr);
    return 0;
  }
  node->next = *place;
  *place = node;
  if (!SnmpSetData(info, record.mib, &node->mib)) {
    LogError("SnmpExAddMib,SnmpSetData error: mib");
    return 0;
  }
  if (!SnmpSetData(info, record.oid, &node->dot)) {
    LogError("SnmpExAddMib,SnmpSetData error: dot");
    return 0;
  }
  if (!SnmpSetData(info, record.val_type, &node->val_type)) {
    LogError("SnmpExAddMib,SnmpSetData error: val_type");
    return 0;
  }
  if (!SnmpSetData(info, record.access_flg, &node->access_flg)) {
    LogError("SnmpExAddMib,SnmpSetData error: access_flg");
    return 0;
  }
  return 1;
}

void SnmpFreeMib(MibTreeNode* head) {
  // `next` is read before the node is deleted; a null head does nothing.
  while (head != nullptr) {
    MibTreeNode* next = head->next;
    delete head;
    head = next;
  }
}

void SnmpFreeMib(MibTree* tree) {
  // The index is cleared first because its maps hold string_views into the nodes' strings, and the
  // deletion below frees those strings.
  tree->index.Clear();
  SnmpFreeMib(tree->head);
  tree->head = nullptr;
}

// ---- index ----

void MibTreeIndex::Clear() {
  maxima_.clear();
  // An iterator into the cleared map would dangle, so the cached position is reset to the new end.
  last_found_ = maxima_.end();
  non_maximum_oids_.clear();
  first_by_name_.clear();
  runs_.clear();
  tail_ = nullptr;
}

void MibTreeIndex::Build(MibTreeNode* head) {
  Clear();
  const MibTreeNode* run = nullptr;
  int offset = 0;
  MibTreeNode* prev = nullptr;
  for (MibTreeNode* n = head; n != nullptr; prev = n, n = n->next) {
    std::string_view dot = n->dot;
    // `run` is the latest maximum, and maxima ascend, so a node is a new maximum exactly when its
    // text exceeds `run`'s. Otherwise it joins `run`'s run with offsets 1, 2, and so on. For the
    // list 0, 1.3.9, 1.3.10, 1.2, both 0 and 1.3.9 are maxima. 1.3.10 sorts below 1.3.9 as text
    // ('1' < '9'), so it gets offset 1, and 1.2 gets offset 2 in 1.3.9's run.
    if (run == nullptr || dot > std::string_view(run->dot)) {
      maxima_.emplace(dot, Maximum{n, prev});
      run = n;
      offset = 0;
    } else {
      runs_[n] = {run, ++offset};
      non_maximum_oids_.insert(dot);
    }
    // try_emplace keeps the earliest node of each name, because the walk starts at the head.
    first_by_name_.try_emplace(n->mib, n);
    tail_ = n;
  }
}

MibTreeNode* MibTreeIndex::FirstNotLess(std::string_view oid, MibTreeNode** prev) {
  // lower_bound gives the first maximum whose text is >= `oid`, which is also the first such node
  // in list order. The position is cached for the NoteInserted that follows. With maxima 0 and
  // 1.3.9, `oid` 1.3.5 returns 1.3.9 with prev 0, while `oid` 2 returns null with prev set to the
  // tail, so the caller appends.
  auto it = last_found_ = maxima_.lower_bound(oid);
  if (it == maxima_.end()) {
    *prev = tail_;
    return nullptr;
  }
  *prev = it->second.prev;
  return it->second.node;
}

MibTreeNode* MibTreeIndex::FindByName(std::string_view name) const {
  auto it = first_by_name_.find(name);
  return it == first_by_name_.end() ? nullptr : it->second;
}

bool MibTreeIndex::StandsBefore(const MibTreeNode* node, const MibTreeNode* other) const {
  const MibTreeNode* run = other;
  // A non-maximum stands between its run's maximum and the next maximum, so the run's opening
  // maximum stands in for it in the comparison.
  auto it = runs_.find(other);
  if (it != runs_.end()) run = it->second.first;
  // Maxima stand in ascending text order, and a new maximum never splits a run.
  return std::string_view(node->dot) < std::string_view(run->dot);
}

void MibTreeIndex::NoteInserted(MibTreeNode* node, MibTreeNode* prev, MibTreeNode* next) {
  // The node goes right before `next`'s maximum (the end for a new tail), which is where
  // the FirstNotLess before this call ended; a caller that placed it otherwise is looked up.
  auto at = maxima_.end();
  if (next != nullptr) {
    // The cached position is used only while it still points at `next`; otherwise the map is
    // searched by `next`'s OID.
    const bool found = last_found_ != maxima_.end() && last_found_->second.node == next;
    at = found ? last_found_ : maxima_.find(std::string_view(next->dot));
  }
  if (next == nullptr) {
    // When `node` is appended it becomes the new tail, and no maximum's prev changes.
    tail_ = node;
  } else if (at != maxima_.end()) {
    // `node` now stands directly before `next`, so `next`'s stored predecessor becomes `node`.
    at->second.prev = node;
  }
  // `at` is the first maximum not less than the new text, so the new key sorts just before it. For
  // example, inserting 1.3.5 into the list 0, 1.3.9 adds the maximum 1.3.5 with prev 0 and sets
  // 1.3.9's prev to the new node.
  maxima_.emplace_hint(at, std::string_view(node->dot), Maximum{node, prev});
  // The cached position belonged to the lookup just used, so a later NoteInserted relies only on
  // the FirstNotLess made before it.
  last_found_ = maxima_.end();
  auto [it, inserted] = first_by_name_.try_emplace(std::string_view(node->mib), node);
  // A name that is already indexed is taken over only when the new node stands before its current
  // first node, so FindByName keeps returning the first node of that name from the head.
  if (!inserted && StandsBefore(node, it->second)) it->second = node;
}

// ---- type registry ----

namespace {

// One built-in type: its name, its one-letter code, and the failure-site number reported if
// allocating its entry fails.
struct DefaultType {
  const char* name;
  const char* code;
  int line;
};

// The order here becomes the registry's list order. The closing entry, with an empty name, maps to
// "n".
constexpr DefaultType kDefaultTypes[] = {
    {"INTEGER", "i", 955},         {"OCTET", "o", 965},
    {"ObjectID", "d", 974},        {"DisplayString", "o", 983},
    {"OctetString", "o", 992},     {"IpAddress", "a", 1001},
    {"NetworkAddress", "a", 1010}, {"ClnpAddress", "o", 1019},
    {"Counter", "c", 1028},        {"Gauge", "g", 1037},
    {"TimeTicks", "t", 1046},      {"PhysAddress", "o", 1055},
    {"Aggregate", "n", 1064},      {"Opaque", "o", 1073},
    {"UInteger32", "t", 1082},     {"Integer32", "i", 1091},
    {"Counter32", "c", 1100},      {"Gauge32", "g", 1109},
    {"Counter64", "l", 1119},      {"BitString", "b", 1128},
    {"Unsigned32", "u", 1137},     {"", "n", 1147},
};

// The compiler checks the syntax names of its .DEFS output against the shared list: both
// must name the same types in the same order.
constexpr bool SameTypesAsTheSharedList() {
  // The list ends in the entry of an empty name, which no .DEFS line can use.
  if (std::size(kDefaultTypes) != std::size(tables::kConverterTypeNames) + 1) return false;
  if (std::string_view(kDefaultTypes[std::size(kDefaultTypes) - 1].name) != "") return false;
  for (std::size_t i = 0; i < std::size(tables::kConverterTypeNames); ++i) {
    if (std::string_view(kDefaultTypes[i].name) != tables::kConverterTypeNames[i]) return false;
  }
  return true;
}
// A mismatch stops the build instead of showing up at run time.
static_assert(SameTypesAsTheSharedList(),
              "the built-in types differ from tables::kConverterTypeNames");

}  // namespace

const SnmpTypeEntry* SnmpTypeHead() {
  return MibExState().type_head;
}

void FreeSnmpType() {
  MibExConversionState& st = MibExState();
  SnmpTypeEntry* e = st.type_head;
  while (e != nullptr) {
    SnmpTypeEntry* next = e->next;
    delete e;
    e = next;
  }
  st.type_head = nullptr;
  // The name map is cleared as well, so that no lookup reaches a deleted entry.
  st.type_by_name.clear();
}

int SetDefaultSnmpType(ConvertErrorInfo* info) {
  // The registry is freed first, so a repeat call starts over instead of adding the defaults
  // twice.
  FreeSnmpType();
  MibExConversionState& st = MibExState();
  // `tail` points at the link to fill next, which keeps the entries in table order.
  SnmpTypeEntry** tail = &st.type_head;
  for (const DefaultType& d : kDefaultTypes) {
    SnmpTypeEntry* e = new (std::nothrow) SnmpTypeEntry;
    bool ok = e != nullptr;
    if (ok) {
      try {
        e->name = d.name;
        e->type_code = d.code;
        st.type_by_name.try_emplace(e->name, e);
      } catch (const std::bad_alloc&) {
        delete e;
        ok = false;
      }
    }
    // The failing entry was already deleted and never linked, so FreeSnmpType releases only the
    // entries before it and the registry ends empty. `info` carries this row's site number.
    if (!ok) {
      LogError("SetDefaultSnmpType() malloc error");
      SetConvertError(info, 2003, 0, d.line, nullptr);
      FreeSnmpType();
      return 0;
    }
    *tail = e;
    tail = &e->next;
  }
  return 1;
}

int AddSnmpType(const char* new_name, const char* base_name, ConvertErrorInfo* info) {
  MibExConversionState& st = MibExState();
  // The first registration of a name wins; the built-in names cannot be redefined.
  if (st.type_by_name.find(std::string_view(new_name)) != st.type_by_name.end()) return 1;
  SnmpTypeEntry* e = new (std::nothrow) SnmpTypeEntry;
  try {
    // Names are cut to kSnmpTypeNameMax characters, but the check above used the whole name. A
    // 70-character name is therefore not found as existing, and a second call adds another entry
    // under the same cut name.
    if (e != nullptr) e->name.assign(new_name, strnlen(new_name, kSnmpTypeNameMax));
  } catch (const std::bad_alloc&) {
    delete e;
    e = nullptr;
  }
  if (e == nullptr) {
    LogError("AddSnmpType,calloc error");
    SetConvertError(info, 2003, 0, 1194, nullptr);
    return 0;
  }
  // The base is looked up by its full name. The new entry takes a copy of the base's code, so
  // Second defined on First, itself defined on Gauge32, gets "g".
  auto base = st.type_by_name.find(std::string_view(base_name));
  if (base == st.type_by_name.end()) {
    delete e;
    LogError("AddSnmpType,not found (%s)", base_name);
    SetConvertError(info, 2013, 0, 1216, StrFormat("( type=%s )", base_name).c_str());
    return 0;
  }
  try {
    e->type_code = base->second->type_code;
    // A cut name may equal an older one; the entry in front answers from now on.
    st.type_by_name[e->name] = e;
  } catch (const std::bad_alloc&) {
    delete e;
    LogError("AddSnmpType,calloc error");
    SetConvertError(info, 2003, 0, 1194, nullptr);
    return 0;
  }
  // The entry is linked only after every step that can fail. It goes in front, so newer names come
  // first and the closing entry stays last.
  e->next = st.type_head;
  st.type_head = e;
  return 1;
}

// The returned pointer lives inside the registry entry and stays valid until FreeSnmpType. Lookup
// is exact and case-sensitive, so "integer" and unknown names give "n".
const char* SnmpTypeCodeOf(std::string_view syntax) {
  // The closing entry (empty name) ends the search, so "" is never a registered name.
  if (syntax.empty()) return "n";
  const MibExConversionState& st = MibExState();
  auto it = st.type_by_name.find(syntax);
  return it == st.type_by_name.end() ? "n" : it->second->type_code.c_str();
}

const char* SnmpAccessCodeOf(std::string_view access) {
  // Only exact, case-sensitive matches count. write-only and read-write share "w", and any other
  // text, read-create included, gives "n".
  if (access == "not-accessible") return "n";
  if (access == "read-only") return "r";
  if (access == "write-only") return "w";
  if (access == "read-write") return "w";
  return "n";
}
