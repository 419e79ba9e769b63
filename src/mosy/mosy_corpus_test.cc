// Compiles modules of the corpus with mosy, one process each, counts the exit codes, and
// checks every object line of the .DEFS files: its OID, resolved through parent names the
// way the converter resolves them (the module's own lines, the included modules' .DEFS, the
// standard rows), must be the OID libsmi gives the same node.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mosy/imports_clause.h"
#include "mosy/smi_api.h"
#include "testing/test_support.h"

namespace {

using testing_support::ReadFile;

const char* const kStandardRows[][2] = {
#include "mosy/standard_rows.inc"
};

const char* const kConverterTypes[] = {
    "INTEGER",        "OCTET",       "ObjectID",   "DisplayString", "OctetString", "IpAddress",
    "NetworkAddress", "ClnpAddress", "Counter",    "Gauge",         "TimeTicks",   "PhysAddress",
    "Aggregate",      "Opaque",      "UInteger32", "Integer32",     "Counter32",   "Gauge32",
    "Counter64",      "BitString",   "Unsigned32"};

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

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// The module name of a MIB file: the word before the first "DEFINITIONS".
std::string ModuleName(const std::string& text) {
  std::size_t p = text.find("DEFINITIONS");
  while (p != std::string::npos) {
    std::size_t e = p;
    while (e > 0 && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\n' ||
                     text[e - 1] == '\r'))
      --e;
    std::size_t b = e;
    while (b > 0 && (std::isalnum(static_cast<unsigned char>(text[b - 1])) || text[b - 1] == '-'))
      --b;
    if (e > b) return text.substr(b, e - b);
    p = text.find("DEFINITIONS", p + 1);
  }
  return "";
}

// One conversion's view of the tree, built the way the converter builds it.
class Resolver {
 public:
  Resolver(std::vector<std::string> dirs) : dirs_(std::move(dirs)) {
    for (const auto& row : kStandardRows) Insert(row[0], row[1]);
    for (const char* t : kConverterTypes) types_.insert(t);
  }

  // Loads a module's .DEFS and its includes; fills `own` with its records' OIDs.
  bool Load(const std::string& module, std::map<std::string, std::string>* own) {
    if (!loaded_.insert(Upper(module)).second) return true;
    std::string text;
    for (const std::string& d : dirs_) {
      text = ReadFile(d + "/" + module + ".DEFS");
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
        if (!Load(line.substr(11), nullptr)) return false;
        continue;
      }
      if (line.rfind("--", 0) == 0 || line.empty()) continue;
      if (line.rfind("%tc", 0) == 0) {
        auto f = Split(line);
        if (f.size() < 4)
          return Fail(module + ": %tc line without a field after the base: " + line);
        if (!types_.count(f[2])) return Fail("2013 " + module + ": base type " + f[2]);
        types_.insert(f[1]);
        continue;
      }
      if (line[0] == '%') return Fail(module + ": unexpected directive " + line);
      auto f = Split(line);
      if (f.size() != 2 && f.size() < 5) return Fail(module + ": malformed object line: " + line);
      std::size_t dot = f[1].find('.');
      if (dot == std::string::npos) return Fail(module + ": no parent.arc: " + line);
      if (f.size() == 2 && line.back() == ' ') return Fail(module + ": trailing blank: " + line);
      parent_of[f[0]] = f[1].substr(0, dot);
      dot_of[f[0]] = f[1].substr(dot + 1);
      order.push_back(f[0]);
    }
    std::map<std::string, std::string> oids;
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
    for (const std::string& name : order) Insert(name, oids[name]);
    if (own) *own = oids;
    return true;
  }

  const std::string& failure() const { return failure_; }

 private:
  bool Fail(const std::string& text) {
    if (failure_.empty()) failure_ = text;
    return false;
  }
  void Insert(const std::string& name, const std::string& oid) {
    if (!by_oid_.emplace(oid, name).second) return;  // an OID already present is dropped
    by_name_[name].insert(oid);
  }

  std::vector<std::string> dirs_;
  std::set<std::string> loaded_;
  std::set<std::string> types_;
  std::map<std::string, std::string> by_oid_;
  std::map<std::string, std::set<std::string>> by_name_;
  std::string failure_;
};

std::string OidText(const SmiNode* n) {
  std::string s;
  for (unsigned int i = 0; i < n->oidlen; ++i) {
    if (i) s += '.';
    s += std::to_string(n->oid[i]);
  }
  return s;
}

// What CompileAndCompare found.
struct CorpusCheck {
  std::map<std::string, int> exit_of;     // module -> mosy's exit code
  std::map<std::string, int> checked_of;  // module -> object lines checked against libsmi
  int mismatches = 0;
};

// Copies the modules of the corpus folders into one source directory, each as
// <module>.my (a later folder's module replacing an earlier one of the same name), and
// compiles with mosy, one process each, the modules named in `wanted` and every module of
// the directory they import, directly or not (every module when `wanted` is empty). Then
// checks every object line of the .DEFS files: its OID, resolved through parent names the
// way the converter resolves them (the module's own lines, the included modules' .DEFS, the
// standard rows), must be the OID libsmi gives the same node.
CorpusCheck CompileAndCompare(const std::string& corpus, const std::vector<std::string>& folders,
                              const std::vector<std::string>& wanted) {
  CorpusCheck check;
  testing_support::TempDir dir;
  std::string src = dir.Sub("src"), work = dir.Sub("work"), tmp = dir.Sub("tmp");
  testing_support::MakeDirs(src);
  testing_support::MakeDirs(work);
  testing_support::MakeDirs(tmp);

  std::set<std::string> present;
  std::vector<std::string> in_file_order;
  for (const std::string& folder : folders) {
    for (const std::string& name : testing_support::ListNames(corpus + "/" + folder)) {
      std::string text = ReadFile(corpus + "/" + folder + "/" + name);
      std::string module = ModuleName(text);
      if (module.empty()) continue;
      testing_support::WriteFile(src + "/" + module + ".my", text);
      if (present.insert(module).second) in_file_order.push_back(module);
    }
  }
  std::vector<std::string> modules;
  if (wanted.empty()) {
    modules = in_file_order;
  } else {
    std::set<std::string> seen;
    std::function<void(const std::string&)> add = [&](const std::string& m) {
      if (!present.count(m) || !seen.insert(m).second) return;
      for (const std::string& i : mosy::ImportsClauseModulesOfFile(src + "/" + m + ".my")) add(i);
      modules.push_back(m);
    };
    for (const std::string& m : wanted) add(m);
  }
  EXPECT_FALSE(modules.empty());

  const std::string mosy = testing_support::BinaryDir() + "/bin/mosy";
  std::map<int, int> exit_counts;
  int error_lines = 0, warning_lines = 0;
  for (const std::string& m : modules) {
    auto r = testing_support::Run({mosy, "-o", work + "/" + m + ".DEFS", src + "/" + m + ".my"},
                                  {"SMIPATH="}, tmp);
    exit_counts[r.exit_code]++;
    check.exit_of[m] = r.exit_code;
    std::istringstream err(ReadFile(tmp + "/" + m + ".err"));
    std::string line;
    while (std::getline(err, line)) {
      (line.find(": [0] ") != std::string::npos || line.find(": [1] ") != std::string::npos)
          ? ++error_lines
          : ++warning_lines;
    }
    if (r.exit_code == 1) {
      std::string report = ReadFile(tmp + "/" + m + ".err");
      std::size_t at = report.find(": [1] ");
      if (at == std::string::npos) at = report.find(": [0] ");
      std::size_t start = at == std::string::npos ? 0 : report.rfind('\n', at);
      start = (start == std::string::npos || at == std::string::npos) ? 0 : start + 1;
      std::printf("exit 1: %s\n", report.substr(start, report.find('\n', start) - start).c_str());
    }
    if (r.exit_code == 8) {
      EXPECT_FALSE(ReadFile(tmp + "/" + m + ".err").empty()) << m;
    }
    EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1 || r.exit_code == 8)
        << m << " exit " << r.exit_code;
  }
  std::printf("modules: %zu\n", modules.size());
  for (auto [code, count] : exit_counts) std::printf("exit %d: %d modules\n", code, count);
  std::printf("report lines: %d errors (severity 0-1), %d warnings (severity 2-3)\n", error_lines,
              warning_lines);

  smiInit(nullptr);
  smiSetErrorLevel(0);
  smiSetFlags(SMI_FLAG_NODESCR);
  std::string path = src + ":" + testing_support::BinaryDir() + "/mibs";
  smiSetPath(path.c_str());

  int checked_lines = 0, unresolved_modules = 0, missing_includes = 0;
  for (const std::string& m : modules) {
    if (check.exit_of[m] != 0 && check.exit_of[m] != 8) continue;
    Resolver resolver({work, testing_support::BinaryDir() + "/mib"});
    std::map<std::string, std::string> oids;
    if (!resolver.Load(m, &oids)) {
      if (resolver.failure().rfind("2012", 0) == 0) {
        ++missing_includes;  // an imported module failed to compile
        continue;
      }
      ++unresolved_modules;
      ADD_FAILURE() << m << ": " << resolver.failure();
      continue;
    }
    const char* loaded = smiLoadModule((src + "/" + m + ".my").c_str());
    SmiModule* module = loaded ? smiGetModule(loaded) : nullptr;
    if (module == nullptr) {
      ADD_FAILURE() << m << ": libsmi did not load it";
      continue;
    }
    for (const auto& [name, oid] : oids) {
      SmiNode* node = smiGetNode(module, name.c_str());
      ++checked_lines;
      ++check.checked_of[m];
      if (!node || OidText(node) != oid) {
        if (++check.mismatches <= 20) {
          ADD_FAILURE() << m << ": " << name << " resolves to " << oid << ", libsmi says "
                        << (node ? OidText(node) : "(no node)");
        }
      }
    }
  }
  smiExit();
  std::printf(
      "object lines checked: %d, OID mismatches: %d, unresolvable modules: %d, "
      "modules skipped for a failed import: %d\n",
      checked_lines, check.mismatches, unresolved_modules, missing_includes);
  return check;
}

TEST(MosyCorpus, RfcFolderCompilesToResolvableDefs) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus not found (../shared/corpus beside the project)";
  const CorpusCheck check = CompileAndCompare(corpus, {"rfc"}, {});
  EXPECT_EQ(check.mismatches, 0);
}

// MERU-WLAN-MIB uses meru-wlan before it defines it again, and MERU-SMI, loaded through the
// modules it imports, has given that node other children: libsmi merged the two child
// lists wrongly and crashed (in mosy and in this process alike) until it was patched.
TEST(MosyCorpus, MeruModuleThatRedefinesAnImportedNode) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus not found (../shared/corpus beside the project)";
  CorpusCheck check = CompileAndCompare(corpus, {"rfc", "meru"}, {"MERU-WLAN-MIB"});
  const int code = check.exit_of["MERU-WLAN-MIB"];
  EXPECT_TRUE(code == 0 || code == 8) << "exit " << code;
  EXPECT_GE(check.checked_of["MERU-WLAN-MIB"], 50);
  EXPECT_EQ(check.mismatches, 0);
}

}  // namespace
