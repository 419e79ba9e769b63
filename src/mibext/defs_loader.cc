#include "mibext/defs_loader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/log.h"
#include "mibext/mibext_state.h"
#include "platform/platform.h"

namespace {

constexpr const char* kParentMsg = "\r\n      ( MIB-OBJECT=%s , PARENT-MIB-OBJECT=%s )";

// Failure sites of our own (no fixed number existed for them).
constexpr int kLineOidTooLong = 600;
constexpr int kLineParentCycle = 610;
constexpr int kLineTreeOidTooLong = 640;

const char* SkipBlanks(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

std::string FoldCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void ReadListing(const std::string& dir, DefsDirListing* listing) {
  *listing = DefsDirListing();
  std::vector<platform::DirEntry> entries;
  int e = platform::ListDirectory(dir, "*.*", &entries);
  if (e != 0) {
    listing->error = e;
    return;
  }
  for (const platform::DirEntry& entry : entries) {
    if (entry.is_dir) continue;
    listing->names.insert(entry.name);
    // Entries come in byte order, so the first of several case variants is kept.
    listing->by_folded_name.try_emplace(FoldCase(entry.name), entry.name);
  }
}

std::string StatKey(const std::string& path) {
  return platform::kFileNamesIgnoreCase ? FoldCase(path) : path;
}

// stat, answered from what an earlier conversion of the run found while conversions are
// kept (under Wine each stat of a path costs several calls of the Windows server).
int StatDefs(const std::string& path, platform::FileStat* out) {
  MibExConversionState& st = MibExState();
  if (st.kept_dir.empty()) return platform::StatFile(path, out);
  const std::string key = StatKey(path);
  auto it = st.stats.find(key);
  if (it == st.stats.end()) {
    platform::FileStat file;
    const int error = platform::StatFile(path, &file);
    it = st.stats.emplace(key, std::make_pair(error, file)).first;
  }
  if (it->second.first == 0) *out = it->second.second;
  return it->second.first;
}

const DefsDirListing& GetListing(const std::string& dir) {
  MibExConversionState& st = MibExState();
  if (!st.kept_dir.empty() && dir == st.kept_dir) {
    if (!st.kept_listed) ReadListing(dir, &st.kept_listing);
    st.kept_listed = true;
    return st.kept_listing;
  }
  auto it = st.listings.find(dir);
  if (it != st.listings.end()) return it->second;
  DefsDirListing listing;
  ReadListing(dir, &listing);
  return st.listings.emplace(dir, std::move(listing)).first->second;
}

// One .DEFS file being read: its text and the read position, or what an earlier reading
// kept of it and the position in that; and its records.
struct DefsFrame {
  std::string text;
  std::size_t pos = 0;
  bool in_block = false;
  const ParsedDefs* replay = nullptr;
  std::size_t next_item = 0;
  // What this reading finds, to be kept under `path` once the file has loaded.
  std::unique_ptr<ParsedDefs> recording;
  std::string path;
  ExMibRecord* records = nullptr;
  ExMibRecord** tail = &records;

  DefsFrame() = default;
  DefsFrame(const DefsFrame&) = delete;
  DefsFrame& operator=(const DefsFrame&) = delete;
  ~DefsFrame() { SnmpExFreeMib(records); }

  // The next line piece, as fgets in text mode gives it: at most kDefsLinePiece
  // characters, ending after the first line end, a CR LF pair read as one "\n"; then cut at
  // its first NUL, as every later step sees it as a C string. False at the end.
  bool NextPiece(std::string* piece) {
    piece->clear();
    if (pos >= text.size()) return false;
    const std::size_t size = text.size();
    while (piece->size() < kDefsLinePiece && pos < size) {
      char c = text[pos++];
      if (c == '\r' && pos < size && text[pos] == '\n') {
        c = '\n';
        ++pos;
      }
      piece->push_back(c);
      if (c == '\n') break;
    }
    std::size_t nul = piece->find('\0');
    if (nul != std::string::npos) piece->resize(nul);
    return true;
  }
};

std::string FileKey(const std::string& path) {
  std::size_t sep = platform::LastSeparator(path);
  return sep == std::string::npos ? path : path.substr(sep);
}

void AppendTrace(char* trace, const std::string& path) {
  std::size_t len = strnlen(trace, kLoadTraceSize);
  if (len >= kLoadTraceSize - 1) return;
  std::string text = path + "\nLoading...\n";
  std::size_t n = std::min(text.size(), kLoadTraceSize - 1 - len);
  std::memcpy(trace + len, text.data(), n);
  trace[len + n] = '\0';
}

// Starts loading `path`: 1 when it was loaded before, 2 with `*frame` ready to read, 0 on
// failure. An included file is read once while conversions are kept.
int OpenDefs(const std::string& path, bool included, ConvertErrorInfo* info, char* load_trace,
             std::unique_ptr<DefsFrame>* frame) {
  if (IsDefsLoaded(info, FileKey(path))) return 1;
  AppendTrace(load_trace, path);
  auto f = std::unique_ptr<DefsFrame>(new (std::nothrow) DefsFrame);
  int err = 0;
  errno = 0;
  try {
    MibExConversionState& st = MibExState();
    platform::FileStat file;
    if (f && included && !st.kept_dir.empty() && StatDefs(path, &file) == 0) {
      auto it = st.parsed.find(path);
      if (it != st.parsed.end() && it->second.mtime == file.mtime && it->second.size == file.size) {
        f->replay = &it->second;
        *frame = std::move(f);
        return 2;
      }
      f->recording = std::make_unique<ParsedDefs>();
      f->recording->mtime = file.mtime;
      f->recording->size = file.size;
      f->path = path;
    }
    errno = 0;
    err = f ? platform::ReadWholeFile(path, &f->text) : ENOMEM;
  } catch (const std::bad_alloc&) {
    err = ENOMEM;
  }
  if (err != 0) {
    SetConvertError(info, 2002, err, 127, nullptr);
    LogError("LoadDef,File open error: DEFS file");
    return 0;
  }
  *frame = std::move(f);
  return 2;
}

// "%tc <new> <base> ...": the names <new> and <base>; false for a line that ends before
// the blank closing <base>, which registers nothing.
bool ReadTypeLine(const char* line, std::string* new_name, std::string* base_name) {
  const char* p = SkipBlanks(line + 3);
  const char* end = std::strchr(p, ' ');
  if (end == nullptr) return false;
  new_name->assign(p, end);
  p = SkipBlanks(end);
  end = std::strchr(p, ' ');
  if (end == nullptr) return false;
  base_name->assign(p, end);
  return true;
}

// The record of an object line kept as fields ('r': name, parent, dot, syntax, access; 's':
// name, parent, dot), made as SnmpExMibLoad makes it from the line.
int RecordFromFields(ConvertErrorInfo* info, char kind, const char* fields, ExMibRecord** slot) {
  ExMibRecord* rec = new (std::nothrow) ExMibRecord;
  if (rec == nullptr) {
    LogError("SnmpExMibLoad, calloc error");
    SetConvertError(info, 2003, 0, 420, nullptr);
    return 0;
  }
  *slot = rec;
  auto next = [&fields]() {
    std::string_view field(fields);
    fields += field.size() + 1;
    return field;
  };
  bool ok = SnmpSetData(info, next(), &rec->mib) && SnmpSetData(info, next(), &rec->upper_mib) &&
            SnmpSetData(info, next(), &rec->dot);
  if (ok && kind == 's') {
    ok = SnmpSetData(info, "n", &rec->val_type) && SnmpSetData(info, "n", &rec->access_flg);
  } else if (ok) {
    ok = SnmpSetData(info, SnmpTypeCodeOf(next()), &rec->val_type);
    ok = ok && SnmpSetData(info, SnmpAccessCodeOf(next()), &rec->access_flg);
  }
  return ok ? 1 : 0;
}

// The compiled module's own objects win over the rows that included files gave their OIDs
// or their names: those rows are left out before the module's own rows go in. The
// standard rows stay, and so does the first of the included rows among themselves.
void LeaveOutIncludedRows(const ExMibRecord* own, MibTree* tree,
                          const std::unordered_set<const MibTreeNode*>& standard) {
  std::unordered_set<std::string_view> oids;
  std::unordered_set<std::string_view> names;
  for (const ExMibRecord* r = own; r != nullptr; r = r->next) {
    oids.insert(r->oid);
    names.insert(r->mib);
  }
  auto clashes = [&](const MibTreeNode* n) {
    return !standard.contains(n) && (oids.contains(n->dot) || names.contains(n->mib));
  };
  bool any = false;
  for (const MibTreeNode* n = tree->head; n != nullptr && !any; n = n->next) any = clashes(n);
  if (!any) return;
  // The index points into the nodes that go.
  tree->index.Clear();
  for (MibTreeNode** link = &tree->head; *link != nullptr;) {
    MibTreeNode* n = *link;
    if (clashes(n)) {
      *link = n->next;
      delete n;
    } else {
      link = &n->next;
    }
  }
  tree->index.Build(tree->head);
}

// `standard`, for the compiled module's own file only: the standard rows of the tree.
int FinishDefs(DefsFrame* frame, MibTree* tree, ConvertErrorInfo* info,
               const std::unordered_set<const MibTreeNode*>* standard) {
  if (!SnmpExMibMakeOid(info, *tree, frame->records)) {
    LogError("LoadDef,SnmpExMibMakeOid error");
    return 0;
  }
  if (standard != nullptr) {
    try {
      LeaveOutIncludedRows(frame->records, tree, *standard);
    } catch (const std::bad_alloc&) {
      LogError("LoadDef,LeaveOutIncludedRows error");
      SetConvertError(info, 2003, 0, 812, nullptr);
      return 0;
    }
  }
  for (const ExMibRecord* r = frame->records; r != nullptr; r = r->next) {
    if (!SnmpExtentionMibLoad(tree, *r, info)) {
      LogError("LoadDef,SnmpExtentionMibLoad error");
      return 0;
    }
  }
  return 1;
}

}  // namespace

// ---- loaded files and search directories ----

int IsDefsLoaded(ConvertErrorInfo* /*info*/, const std::string& key) {
  MibExConversionState& st = MibExState();
  if (st.loaded_names.count(key) != 0) return 1;
  // Without memory the file is simply not remembered; the load goes on.
  try {
    auto* entry = new LoadedDefsEntry;
    entry->name = key;
    st.loaded_names.insert(key);
    entry->next = st.loaded_head;
    st.loaded_head = entry;
  } catch (const std::bad_alloc&) {
  }
  return 0;
}

void SetDefsSearchDirs(const std::string& mib_dir, const std::string& work_dir) {
  MibExConversionState& st = MibExState();
  st.mib_dir = mib_dir;
  st.work_dir = work_dir;
  // While conversions are kept, the other directories keep their listings for the run.
  if (st.kept_dir.empty()) st.listings.clear();
}

void KeepBetweenConversions(const std::string& work_dir) {
  MibExConversionState& st = MibExState();
  st.kept_dir = work_dir;
  st.kept_listed = false;
  st.kept_listing = DefsDirListing();
  st.parsed.clear();
  st.stats.clear();
  st.listings.clear();
}

void NoteDefsDirChange(const std::string& dir, const std::string& name, bool added) {
  MibExConversionState& st = MibExState();
  if (st.kept_dir.empty() || dir != st.kept_dir) return;
  st.stats.erase(StatKey(dir + platform::kPathSep + name));
  if (!st.kept_listed) return;
  DefsDirListing& listing = st.kept_listing;
  if (!added || listing.error != 0) {
    // Read again when next needed: a removed name may have hidden another case variant.
    st.kept_listed = false;
    return;
  }
  try {
    listing.names.insert(name);
    auto [it, inserted] = listing.by_folded_name.try_emplace(FoldCase(name), name);
    if (!inserted && name < it->second) it->second = name;
  } catch (const std::bad_alloc&) {
    st.kept_listed = false;
  }
}

void FreeLoadedDefs() {
  MibExConversionState& st = MibExState();
  while (st.loaded_head != nullptr) {
    LoadedDefsEntry* next = st.loaded_head->next;
    delete st.loaded_head;
    st.loaded_head = next;
  }
  st.loaded_names.clear();
  if (st.kept_dir.empty()) st.listings.clear();
  st.mib_dir.clear();
  st.work_dir.clear();
}

int FindDefsFile(std::uint32_t* mtime, const std::string& dir, const std::string& file_name,
                 std::string* found_path) {
  if (mtime == nullptr || found_path == nullptr) return -5;
  if (dir.empty()) {
    errno = platform::kErrFileNotFound;
    return -14;
  }
  // The name as written, then in upper case (the driver's own results), are looked up
  // directly: when one of them exists, it is the name the directory's listing picks too
  // (the exact name wins, and upper case sorts first among case variants). Only other
  // spellings need the listing.
  // A name with a separator is no name in the directory: it could lead out of it.
  const bool plain = platform::LastSeparator(file_name) == std::string::npos;
  const bool ascii = std::all_of(file_name.begin(), file_name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (platform::kFileNamesIgnoreCase && plain && ascii) {
    // Where names ignore case, a name that the listing lacks in every case is not there:
    // no lookup needed (under Wine each failed one reads the whole directory). Only for
    // ASCII names, whose case the listing folds as Windows does.
    const DefsDirListing& listing = GetListing(dir);
    if (listing.error == 0 && listing.by_folded_name.count(FoldCase(file_name)) == 0) {
      errno = platform::kErrFileNotFound;
      return -14;
    }
  }
  const std::string upper = platform::AsciiUpper(file_name);
  for (int i = 0; plain && i < 2; ++i) {
    // Where names ignore case the upper-case name is the same file: a second failed
    // lookup (costly under Wine, which reads the whole directory for each) finds nothing.
    if (i == 1 && platform::kFileNamesIgnoreCase) break;
    const std::string& candidate = i == 0 ? file_name : upper;
    std::string path = dir + platform::kPathSep + candidate;
    platform::FileStat st;
    if (path.size() <= platform::MaxPathLength() && StatDefs(path, &st) == 0 && !st.is_dir) {
      *mtime = st.mtime;
      *found_path = path;
      return 0;
    }
  }
  const DefsDirListing& listing = GetListing(dir);
  if (listing.error != 0) {
    errno = listing.error;
    return -14;
  }
  std::string actual;
  if (listing.names.count(file_name) != 0) {
    actual = file_name;
  } else {
    auto it = listing.by_folded_name.find(FoldCase(file_name));
    if (it == listing.by_folded_name.end()) {
      errno = platform::kErrFileNotFound;
      return -14;
    }
    actual = it->second;
  }
  std::string path = dir + platform::kPathSep + actual;
  if (path.size() > platform::MaxPathLength()) {
    errno = ENAMETOOLONG;
    return -14;
  }
  platform::FileStat st;
  int err = StatDefs(path, &st);
  if (err != 0) {
    errno = err;
    return -14;
  }
  *mtime = st.mtime;
  *found_path = path;
  return 0;
}

int DecDefsFile(const std::string& module, std::string* found_path) {
  const MibExConversionState& st = MibExState();
  const std::string file_name = module + ".DEFS";
  std::uint32_t time1 = 0, time2 = 0;
  std::string path1, path2;
  int r1 = FindDefsFile(&time1, st.mib_dir, file_name, &path1);
  LogTrace("DecDefsFile,FindDefsFile(1) return %d", r1);
  if (r1 != 0 && r1 != -14) return 0;
  int r2 = FindDefsFile(&time2, st.work_dir, file_name, &path2);
  int lookup_errno = errno;  // the caller reports it; the trace must not change it
  LogTrace("DecDefsFile,FindDefsFile(2) return %d", r2);
  errno = lookup_errno;
  if (r2 != 0 && r2 != -14) return 0;
  bool has1 = r1 == 0 && time1 != 0;
  bool has2 = r2 == 0 && time2 != 0;
  if (!has1 && !has2) return 0;
  if (has1 && has2) {
    *found_path = time2 >= time1 ? path2 : path1;
  } else {
    *found_path = has1 ? path1 : path2;
  }
  return 1;
}

// ---- records ----

void SnmpExFreeMib(ExMibRecord* records) {
  while (records != nullptr) {
    ExMibRecord* next = records->next;
    delete records;
    records = next;
  }
}

int SnmpExMibLoad(ConvertErrorInfo* info, const char* line, ExMibRecord** slot,
                  ObjectLineWords* words) {
  ExMibRecord* rec = new (std::nothrow) ExMibRecord;
  if (rec == nullptr) {
    LogError("SnmpExMibLoad, calloc error");
    SetConvertError(info, 2003, 0, 420, nullptr);
    return 0;
  }
  *slot = rec;  // held by the list even if parsing fails

  const char* p = line;
  const char* end = std::strchr(p, ' ');
  if (end == nullptr) {
    LogError("SnmpExMibLoad,MIB name get error");
    SetConvertError(info, 2004, 0, 429, nullptr);
    return 0;
  }
  if (!SnmpSetData(info, std::string_view(p, end - p), &rec->mib)) {
    LogError("SnmpExMibLoad,SnmpSetData error: mib");
    return 0;
  }

  p = SkipBlanks(end);
  end = std::strchr(p, '.');
  if (end == nullptr) {
    LogError("SnmpExMibLoad,Parent MIB name get error");
    SetConvertError(info, 2004, 0, 447, nullptr);
    return 0;
  }
  if (!SnmpSetData(info, std::string_view(p, end - p), &rec->upper_mib)) {
    LogError("SnmpExMibLoad,SnmpSetData error: upper_mib");
    return 0;
  }

  p = end + 1;
  end = std::strchr(p, ' ');
  if (end == nullptr) {
    // Name and parent.dot only: no syntax, no access.
    std::string_view rest(p);
    std::string dot(rest);
    std::size_t nl = dot.find('\n');
    if (nl != std::string::npos) dot.erase(nl, 1);
    if (!SnmpSetData(info, dot, &rec->dot)) {
      LogError("SnmpExMibLoad,SnmpSetData error: dot");
      return 0;
    }
    if (!SnmpSetData(info, "n", &rec->val_type)) {
      LogError("SnmpExMibLoad,SnmpSetData error: val_type");
      return 0;
    }
    if (!SnmpSetData(info, "n", &rec->access_flg)) {
      LogError("SnmpExMibLoad,SnmpSetData error: access_flg");
      return 0;
    }
    if (words != nullptr) *words = ObjectLineWords();
    return 1;
  }
  if (!SnmpSetData(info, std::string_view(p, end - p), &rec->dot)) {
    LogError("SnmpExMibLoad,SnmpSetData error: dot");
    return 0;
  }

  p = SkipBlanks(end);
  end = std::strchr(p, ' ');
  if (end == nullptr) {
    LogError("SnmpExMibLoad,Syntax type get error");
    SetConvertError(info, 2004, 0, 503, nullptr);
    return 0;
  }
  const std::string_view syntax(p, end - p);
  if (!SnmpSetData(info, SnmpTypeCodeOf(syntax), &rec->val_type)) {
    LogError("SnmpExMibLoad,SnmpSetData error: val_type");
    return 0;
  }

  p = SkipBlanks(end);
  end = std::strchr(p, ' ');
  if (end == nullptr) {
    LogError("SnmpExMibLoad,Access mode get error");
    SetConvertError(info, 2004, 0, 521, nullptr);
    return 0;
  }
  const std::string_view access(p, end - p);
  if (!SnmpSetData(info, SnmpAccessCodeOf(access), &rec->access_flg)) {
    LogError("SnmpExMibLoad,SnmpSetData error: access_flg");
    return 0;
  }
  if (words != nullptr) *words = ObjectLineWords{syntax, access};
  return 1;
}

// ---- OID resolution ----

int SnmpStdConnectChk(ExMibRecord* record, const MibTree& tree, ConvertErrorInfo* info) {
  const MibTreeNode* parent = tree.index.FindByName(record->upper_mib);
  if (parent == nullptr) {
    SetConvertError(info, 2011, 0, 657,
                    StrFormat(kParentMsg, record->mib.c_str(), record->upper_mib.c_str()).c_str());
    return 0;
  }
  if (parent->dot.size() + 1 + record->dot.size() > kOidTextMax) {
    LogError("SnmpStdConnectChk,OID too long: %s", record->mib.c_str());
    SetConvertError(info, 2004, 0, kLineTreeOidTooLong,
                    StrFormat(kParentMsg, record->mib.c_str(), record->upper_mib.c_str()).c_str());
    return 0;
  }
  try {
    record->oid.reserve(parent->dot.size() + 1 + record->dot.size());
    record->oid = parent->dot;
    record->oid += '.';
    record->oid += record->dot;
  } catch (const std::bad_alloc&) {
    LogError("SnmpStdConnectChk,malloc error");
    SetConvertError(info, 2003, 0, 637, nullptr);
    return 0;
  }
  return 1;
}

int SnmpExMibMakeOid(ConvertErrorInfo* info, const MibTree& tree, ExMibRecord* records) {
  try {
    // Parent pass: a parent in the same file (the first record of that name, the record
    // itself included) wins over a tree node.
    std::unordered_map<std::string_view, ExMibRecord*> first_by_name;
    for (ExMibRecord* r = records; r != nullptr; r = r->next) {
      first_by_name.try_emplace(r->mib, r);
    }
    for (ExMibRecord* r = records; r != nullptr; r = r->next) {
      auto it = first_by_name.find(r->upper_mib);
      if (it != first_by_name.end()) {
        r->upper = it->second;
      } else if (!SnmpStdConnectChk(r, tree, info)) {
        LogError("SnmpExMibMakeOid,SnmpStdConnectChk error");
        return 0;
      }
    }

    // OID pass: each record gets its parent's OID, ".", and its own dot. Chains are
    // resolved from the top down, each record once; a chain that comes back to itself
    // never reaches the tree and is refused.
    std::vector<ExMibRecord*> chain;
    std::unordered_set<const ExMibRecord*> on_chain;
    for (ExMibRecord* r = records; r != nullptr; r = r->next) {
      if (!r->oid.empty()) continue;
      chain.clear();
      on_chain.clear();
      ExMibRecord* a = r;
      while (a->oid.empty()) {
        if (a->upper == nullptr || !on_chain.insert(a).second) {
          const ExMibRecord* last = chain.empty() ? a : chain.back();
          LogError("SnmpExMibMakeOid,parent cycle error: %s", last->mib.c_str());
          SetConvertError(
              info, 2011, 0, kLineParentCycle,
              StrFormat(kParentMsg, last->mib.c_str(), last->upper_mib.c_str()).c_str());
          return 0;
        }
        chain.push_back(a);
        a = a->upper;
      }
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        ExMibRecord* c = *it;
        const std::string& base = c->upper->oid;
        if (base.size() + 1 + c->dot.size() > kOidTextMax) {
          LogError("SnmpExMibMakeOid,OID too long: %s", c->mib.c_str());
          SetConvertError(info, 2004, 0, kLineOidTooLong,
                          StrFormat(kParentMsg, c->mib.c_str(), c->upper_mib.c_str()).c_str());
          return 0;
        }
        c->oid.reserve(base.size() + 1 + c->dot.size());
        c->oid = base;
        c->oid += '.';
        c->oid += c->dot;
      }
    }
  } catch (const std::bad_alloc&) {
    LogError("SnmpExMibMakeOid,malloc error");
    SetConvertError(info, 2003, 0, 596, nullptr);
    return 0;
  }
  return 1;
}

int SnmpExtentionMibLoad(MibTree* tree, const ExMibRecord& record, ConvertErrorInfo* info) {
  MibTreeNode* prev = nullptr;
  MibTreeNode* next = tree->index.FirstNotLess(record.oid, &prev);
  // An OID already in the tree (a standard row, an object of an included file or an
  // earlier record of this file) keeps the node that is there, with its place and name:
  // the node where the walk stops, or a standard row out of text order further down,
  // which the walk passes.
  if ((next != nullptr && next->dot == record.oid) || tree->index.IsNonMaximumOid(record.oid)) {
    return 1;
  }
  MibTreeNode** place = prev != nullptr ? &prev->next : &tree->head;
  if (!SnmpExAddMib(info, record, place)) {
    LogError("SnmpExtentionMibLoad,SnmpExAddMib error");
    return 0;
  }
  try {
    tree->index.NoteInserted(*place, prev, next);
  } catch (const std::bad_alloc&) {
    LogError("SnmpExtentionMibLoad,SnmpExAddMib error");
    SetConvertError(info, 2003, 0, 812, nullptr);
    return 0;
  }
  return 1;
}

// ---- the loader ----

int LoadDef(const char* path, MibTree* tree, ConvertErrorInfo* info, char* load_trace) {
  if (path == nullptr || tree == nullptr || info == nullptr || load_trace == nullptr) {
    SetConvertError(info, 2010, 0, 274, nullptr);
    return 0;
  }
  std::unordered_set<const MibTreeNode*> standard;
  try {
    tree->index.Build(tree->head);
    for (const MibTreeNode* n = tree->head; n != nullptr; n = n->next) standard.insert(n);
  } catch (const std::bad_alloc&) {
    SetConvertError(info, 2003, 0, 812, nullptr);
    return 0;
  }

  // Includes are followed with an explicit stack of open files instead of recursion, so
  // that an include chain of any depth costs heap, not call stack.
  std::vector<std::unique_ptr<DefsFrame>> stack;
  {
    std::unique_ptr<DefsFrame> first;
    int r = OpenDefs(path, false, info, load_trace, &first);
    if (r != 2) return r;
    stack.push_back(std::move(first));
  }

  // Each step below answers kGoOn, or how the load failed: with the current file given up
  // before the including files report, or with all of them reporting.
  enum Step { kGoOn, kFailedHere, kFailed };
  auto include = [&](const std::string& name) {
    std::string found;
    errno = 0;
    if (!DecDefsFile(name, &found)) {
      SetConvertError(info, 2012, errno, 157,
                      StrFormat("\r\n      ( MIB-FILE=%s )", name.c_str()).c_str());
      std::snprintf(info->missing, sizeof(info->missing), "%s", name.c_str());
      LogError("LoadDef,DecDefsFile(%s) error", name.c_str());
      return kFailedHere;
    }
    std::unique_ptr<DefsFrame> included;
    int r = OpenDefs(found, true, info, load_trace, &included);
    if (r == 0) return kFailed;
    if (r == 2) stack.push_back(std::move(included));
    return kGoOn;
  };
  auto type_line = [&](const std::string& new_name, const std::string& base_name) {
    return AddSnmpType(new_name.c_str(), base_name.c_str(), info) ? kGoOn : kFailedHere;
  };
  auto end_of_file = [&](DefsFrame& f) {
    // The file at the bottom of the stack is the compiled module's own.
    if (!FinishDefs(&f, tree, info, stack.size() == 1 ? &standard : nullptr)) return kFailedHere;
    // Kept only once the file has loaded whole (a reading that fails is not repeated), and
    // while its items' offsets fit their 32 bits.
    if (f.recording && f.recording->fields.size() <= UINT32_MAX) {
      try {
        MibExState().parsed[f.path] = std::move(*f.recording);
      } catch (const std::bad_alloc&) {
      }
    }
    stack.pop_back();
    return kGoOn;
  };

  std::string piece;
  std::string new_name;
  std::string base_name;
  Step step = kGoOn;
  while (step == kGoOn && !stack.empty()) {
    DefsFrame& f = *stack.back();
    if (f.replay != nullptr) {
      if (f.next_item == f.replay->items.size()) {
        step = end_of_file(f);
        continue;
      }
      const auto [kind, at] = f.replay->items[f.next_item++];
      const char* field = f.replay->fields.c_str() + at;
      if (kind == 'i') {
        step = include(field);
      } else if (kind == 't') {
        step = type_line(field, field + std::strlen(field) + 1);
      } else if (!RecordFromFields(info, kind, field, f.tail)) {
        LogError("LoadDef,SnmpExMibLoad error");
        step = kFailedHere;
      } else {
        f.tail = &(*f.tail)->next;
      }
      continue;
    }
    if (!f.NextPiece(&piece)) {
      step = end_of_file(f);
      continue;
    }
    const char* line = piece.c_str();
    if (f.in_block) {
      if (std::strpbrk(line, "%}") != nullptr) f.in_block = false;
      continue;
    }
    if (std::strncmp(line, "-- include ", 11) == 0) {
      std::string name(line + 11);
      if (!name.empty() && name.back() == '\n') name.pop_back();
      if (f.recording) f.recording->Add('i', {name});
      step = include(name);
      continue;
    }
    if (std::strncmp(line, "--", 2) == 0) continue;
    if (std::strcmp(line, "\n") == 0) continue;
    if (std::strncmp(line, "%{", 2) == 0) {
      f.in_block = true;
      continue;
    }
    if (std::strncmp(line, "%tc", 3) == 0) {
      if (ReadTypeLine(line, &new_name, &base_name)) {
        if (f.recording) f.recording->Add('t', {new_name, base_name});
        step = type_line(new_name, base_name);
      }
      continue;
    }
    if (line[0] == '%') continue;
    ObjectLineWords words;
    if (!SnmpExMibLoad(info, line, f.tail, &words)) {
      LogError("LoadDef,SnmpExMibLoad error");
      step = kFailedHere;
      continue;
    }
    const ExMibRecord& rec = **f.tail;
    if (f.recording) {
      if (words.syntax.empty()) {
        f.recording->Add('s', {rec.mib, rec.upper_mib, rec.dot});
      } else {
        f.recording->Add('r', {rec.mib, rec.upper_mib, rec.dot, words.syntax, words.access});
      }
    }
    f.tail = &(*f.tail)->next;
  }
  const bool failed = step != kGoOn;
  if (step == kFailedHere) stack.pop_back();
  if (!failed) return 1;
  // Every including file reports the failure of the file it included.
  while (!stack.empty()) {
    LogError("LoadDef,LoadDef() error (%d,%d,%d)", info->code, info->detail, info->line);
    stack.pop_back();
  }
  return 0;
}
