// POSIX only: compiles the whole corpus (too long under Wine).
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

#include "mosy/defs_resolver.h"
#include "mosy/imports_clause.h"
#include "mosy/smi_api.h"
#include "testing/test_support.h"

namespace {

using testing_support::ReadFile;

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

  // libsmi's own view, for reference, of sources that import from the module that mosy
  // takes in place of an old or misspelled name.
  const std::string ref = dir.Sub("ref");
  testing_support::WriteRenamedReferenceSources(src, modules, ref);
  smiInit(nullptr);
  smiSetErrorLevel(0);
  smiSetFlags(SMI_FLAG_NODESCR);
  std::string path = ref + ":" + testing_support::BinaryDir() + "/mibs";
  smiSetPath(path.c_str());

  int checked_lines = 0, unresolved_modules = 0, missing_includes = 0;
  for (const std::string& m : modules) {
    if (check.exit_of[m] != 0 && check.exit_of[m] != 8) continue;
    testing_support::DefsResolver resolver({work, testing_support::BinaryDir() + "/mib"});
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
    checked_lines += static_cast<int>(oids.size());
    check.checked_of[m] = static_cast<int>(oids.size());
    for (const std::string& difference :
         testing_support::LibsmiOidDifferences(ref + "/" + m + ".my", oids)) {
      if (++check.mismatches <= 20) ADD_FAILURE() << difference;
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
