// The process-wide state of the one conversion that runs at a time: the type registry,
// the loaded-file list, the search directories and their listings. Everything the
// conversion keeps between its calls lives here and nowhere else; KvMibExDfsToMib empties
// it at the end of every conversion, but for what KeepBetweenConversions keeps.
#ifndef KVQO_MIBEXT_MIBEXT_STATE_H_
#define KVQO_MIBEXT_MIBEXT_STATE_H_

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "mibext/mib_tree.h"
#include "platform/platform.h"

// One .DEFS file already loaded in this conversion.
struct LoadedDefsEntry {
  std::string name;
  LoadedDefsEntry* next = nullptr;
};

// The regular files of one search directory, read once per conversion (or once while kept).
struct DefsDirListing {
  int error = 0;  // listing error number, 0 when read
  std::unordered_set<std::string> names;
  // ASCII-lower-cased name -> the first entry (byte order) with that folded name.
  std::unordered_map<std::string, std::string> by_folded_name;
};

// What an included .DEFS file says, kept from its first reading for the conversions that
// include it again: each item is a kind ('i' include, 't' type, 'r' object line, 's' object
// line of a name and parent.dot only) and the offset in `fields` of its first field; the
// fields follow one another, each ended by a NUL.
struct ParsedDefs {
  std::uint32_t mtime = 0;
  std::uint64_t size = 0;
  std::string fields;
  std::vector<std::pair<char, std::uint32_t>> items;

  void Add(char kind, std::initializer_list<std::string_view> item_fields) {
    items.emplace_back(kind, static_cast<std::uint32_t>(fields.size()));
    for (std::string_view f : item_fields) {
      fields += f;
      fields += '\0';
    }
  }
};

struct TransparentStringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct MibExConversionState {
  SnmpTypeEntry* type_head = nullptr;
  // name -> the first registry entry from the head with that name
  std::unordered_map<std::string, SnmpTypeEntry*, TransparentStringHash, std::equal_to<>>
      type_by_name;

  LoadedDefsEntry* loaded_head = nullptr;
  std::unordered_set<std::string> loaded_names;

  std::string mib_dir;
  std::string work_dir;
  std::map<std::string, DefsDirListing> listings;

  // While conversions are kept: the one directory whose listing outlives a conversion (its
  // only writer reports every file it adds or removes there), and what each included file
  // says, by path.
  std::string kept_dir;
  bool kept_listed = false;
  DefsDirListing kept_listing;
  std::unordered_map<std::string, ParsedDefs> parsed;
  // While conversions are kept, what the stat of each included file gave, by its path (in
  // folded case where names ignore case): the other directories do not change during a
  // run, and a change in the kept one drops the entry of its file.
  std::unordered_map<std::string, std::pair<int, platform::FileStat>> stats;  // error, stat
};

MibExConversionState& MibExState();

#endif  // KVQO_MIBEXT_MIBEXT_STATE_H_
