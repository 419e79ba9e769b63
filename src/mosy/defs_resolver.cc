/*
 * Models the name and OID tables that the DEFS-to-MIB converter builds, and checks them against
 * libsmi. A DefsResolver starts from the standard rows. Each Load reads a module's .DEFS and loads
 * its includes first through the same call. It then resolves each record's parent.arc to a dotted
 * OID and inserts the record, so later loads can use it as a parent.
 */
#include "mosy/defs_resolver.h"

#include <functional>
#include <sstream>
#include <utility>

#include "mosy/imports_clause.h"
#include "mosy/smi_api.h"
#include "platform/platform.h"
#include "tables/module_renames.h"
#include "tables/standard_tree.h"
#include "testing/test_support.h"

namespace testing_support {

namespace {

// Splits on single blanks: two blanks in a row give an empty field, while one trailing blank adds
// none, so "a b " gives two fields.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t j = line.find(' ', i);
    if (j == std::string::npos) j = line.size();
    out.push_back(line.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

std::string OidText(const SmiNode* n) {
  std::string s;
  for (unsigned int i = 0; i < n->oidlen; ++i) {
    if (i) s += '.';
    s += std::to_string(n->oid[i]);
  }
  return s;
}

}  // namespace

// Standard rows go in first, so a later record at one of their OIDs is dropped by Insert; their
// OIDs are kept so that Load never removes them.
DefsResolver::DefsResolver(std::vector<std::string> dirs) : dirs_(std::move(dirs)) {
  for (const tables::StandardRow& row : tables::kStandardTree) {
    Insert(row.name, row.oid);
    standard_oids_.insert(row.oid);
  }
  for (const char* t : tables::kConverterTypeNames) types_.insert(t);
}

bool DefsResolver::Load(const std::string& module, std::map<std::string, std::string>* own) {
  // Keyed by the upper-cased name, so a second load of the module in any case returns true at
  // once, without reading the file or filling `own`.
  if (!loaded_.insert(platform::AsciiUpper(module)).second) return true;
  std::string text;
  for (const std::string& d : dirs_) {
    // The work directory holds the compiled modules under upper-cased names.
    for (const std::string& name : {module, platform::AsciiUpper(module)}) {
      // An empty read counts as not found: the upper-cased name is tried only when the name as
      // written gives nothing, and the first directory with text wins.
      if (text.empty()) text = ReadFile(d + "/" + name + ".DEFS");
    }
    if (!text.empty()) break;
  }
  if (text.empty()) return Fail("2012 no .DEFS for " + module);
  std::vector<std::pair<std::string, std::string>> parents;  // name -> parent.dot
  std::map<std::string, std::string> parent_of, dot_of;
  std::vector<std::string> order;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("-- include ", 0) == 0) {
      // Includes are inserted before this module's lines resolve, so their names can serve as
      // parents; 11 is the length of "-- include ".
      if (!Load(line.substr(11), nullptr)) return false;
      continue;
    }
    if (line.rfind("--", 0) == 0 || line.empty()) continue;
    if (line.rfind("%tc", 0) == 0) {
      auto f = Split(line);
      // The second field is the new type and the third its base, which must be a converter type or
      // one an earlier %tc added.
      if (f.size() < 4) return Fail(module + ": %tc line without a field after the base: " + line);
      if (!types_.count(f[2])) return Fail("2013 " + module + ": base type " + f[2]);
      types_.insert(f[1]);
      continue;
    }
    if (line[0] == '%') return Fail(module + ": unexpected directive " + line);
    auto f = Split(line);
    if (f.size() != 2 && f.size() < 5) return Fail(module + ": malformed object line: " + line);
    // Only the first dot splits: "foo.3" gives parent foo and arc 3, while "foo.3.4" gives arc
    // "3.4".
    std::size_t dot = f[1].find('.');
    if (dot == std::string::npos) return Fail(module + ": no parent.arc: " + line);
    if (f.size() == 2 && line.back() == ' ') return Fail(module + ": trailing blank: " + line);
    parent_of[f[0]] = f[1].substr(0, dot);
    dot_of[f[0]] = f[1].substr(dot + 1);
    order.push_back(f[0]);
  }
  std::map<std::string, std::string> oids;
  // Memoised in oids. A parent defined in this file is resolved first; any other is looked up
  // among names already inserted and must map to exactly one OID. With bar at 1.3.6, "foo bar.5"
  // gives foo 1.3.6.5.
  std::function<bool(const std::string&, int)> resolve = [&](const std::string& name, int depth) {
    if (oids.count(name)) return true;
    if (depth > 256) return Fail(module + ": parent cycle at " + name);
    const std::string& parent = parent_of[name];
    std::string base;
    if (parent_of.count(parent)) {
      if (!resolve(parent, depth + 1)) return false;
      base = oids[parent];
    } else {
      auto it = by_name_.find(parent);
      if (it == by_name_.end()) return Fail("2011 " + module + ": " + name + " under " + parent);
      if (it->second.size() > 1) return Fail(module + ": ambiguous parent " + parent);
      base = *it->second.begin();
    }
    oids[name] = base + "." + dot_of[name];
    return true;
  };
  for (const std::string& name : order) {
    if (!resolve(name, 0)) return false;
  }
  if (own) {
    // The converted module's own records win over the included rows with their OIDs or
    // names; the standard rows stay.
    std::set<std::string> own_oids;
    for (const auto& [name, oid] : oids) own_oids.insert(oid);
    // Before inserting, the non-standard rows whose OID or name one of this module's records uses
    // are removed from both maps, so Insert's first-wins rule does not keep them.
    for (auto it = by_oid_.begin(); it != by_oid_.end();) {
      if (!standard_oids_.count(it->first) &&
          (own_oids.count(it->first) || oids.count(it->second))) {
        by_name_[it->second].erase(it->first);
        if (by_name_[it->second].empty()) by_name_.erase(it->second);
        it = by_oid_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const std::string& name : order) Insert(name, oids[name]);
  if (own) *own = oids;
  return true;
}

bool DefsResolver::Fail(const std::string& text) {
  if (failure_.empty()) failure_ = text;
  return false;
}

void DefsResolver::Insert(const std::string& name, const std::string& oid) {
  // First OID wins, and a name at a taken OID is not added to by_name_ either; one name may gather
  // several OIDs, which makes it an ambiguous parent.
  if (!by_oid_.emplace(oid, name).second) return;  // an OID already present is dropped
  by_name_[name].insert(oid);
}

std::vector<std::string> LibsmiOidDifferences(const std::string& source,
                                              const std::map<std::string, std::string>& oids) {
  std::vector<std::string> differences;
  const char* loaded = smiLoadModule(source.c_str());
  SmiModule* module = loaded ? smiGetModule(loaded) : nullptr;
  if (module == nullptr) {
    differences.push_back(source + ": libsmi cannot load it");
    return differences;
  }
  for (const auto& [name, oid] : oids) {
    SmiNode* node = smiGetNode(module, name.c_str());
    if (!node || OidText(node) != oid) {
      differences.push_back(std::string(module->name) + ": " + name + " resolves to " + oid +
                            ", libsmi says " + (node ? OidText(node) : "(no node)"));
    }
  }
  return differences;
}

void WriteRenamedReferenceSources(const std::string& src_dir,
                                  const std::vector<std::string>& modules,
                                  const std::string& ref_dir) {
  MakeDirs(ref_dir);
  std::set<std::string> available(modules.begin(), modules.end());
  // A name in mibs loses the text from its last dot, so "X.my" counts as module X.
  for (const std::string& f : ListNames(BinaryDir() + "/mibs"))
    available.insert(f.substr(0, f.rfind('.')));
  for (const std::string& m : modules) {
    std::string text = ReadFile(src_dir + "/" + m + ".my");
    std::map<std::string, std::string> renames;
    for (const std::string& name : mosy::ImportsClauseModules(text)) {
      const char* replacement = tables::ModuleReplacement(name);
      if (!available.count(name) && replacement && available.count(replacement))
        renames[name] = replacement;
    }
    std::vector<mosy::RenamedImport> renamed;
    WriteFile(ref_dir + "/" + m + ".my", mosy::RenameImportedModules(text, renames, &renamed));
  }
}

}  // namespace testing_support
