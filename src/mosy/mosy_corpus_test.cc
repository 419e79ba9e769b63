// Compiles every module of the corpus rfc folder with mosy, one process each, counts the
// exit codes, and checks every object line of the .DEFS files: its OID, resolved through
// parent names the way the converter resolves them (the module's own lines, the included
// modules' .DEFS, the standard rows), must be the OID libsmi gives the same node.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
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

TEST(MosyCorpus, RfcFolderCompilesToResolvableDefs) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus not found (../shared/corpus beside the project)";
  testing_support::TempDir dir;
  std::string src = dir.Sub("src"), work = dir.Sub("work"), tmp = dir.Sub("tmp");
  testing_support::MakeDirs(src);
  testing_support::MakeDirs(work);
  testing_support::MakeDirs(tmp);

  std::vector<std::string> modules;
  for (const std::string& name : testing_support::ListNames(corpus + "/rfc")) {
    std::string text = ReadFile(corpus + "/rfc/" + name);
    std::string module = ModuleName(text);
    if (module.empty()) continue;
    testing_support::WriteFile(src + "/" + module + ".my", text);
    modules.push_back(module);
  }
  ASSERT_FALSE(modules.empty());

  const std::string mosy = testing_support::BinaryDir() + "/bin/mosy";
  std::map<int, int> exit_counts;
  std::map<std::string, int> exit_of;
  int error_lines = 0, warning_lines = 0;
  for (const std::string& m : modules) {
    auto r = testing_support::Run({mosy, "-o", work + "/" + m + ".DEFS", src + "/" + m + ".my"},
                                  {"SMIPATH="}, tmp);
    exit_counts[r.exit_code]++;
    exit_of[m] = r.exit_code;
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
  std::string ref = dir.Sub("ref");
  testing_support::WriteRenamedReferenceSources(src, modules, ref);

  smiInit(nullptr);
  smiSetErrorLevel(0);
  smiSetFlags(SMI_FLAG_NODESCR);
  std::string path = ref + ":" + testing_support::BinaryDir() + "/mibs";
  smiSetPath(path.c_str());

  int checked_lines = 0, mismatches = 0, unresolved_modules = 0, missing_includes = 0;
  for (const std::string& m : modules) {
    if (exit_of[m] != 0 && exit_of[m] != 8) continue;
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
    for (const std::string& difference :
         testing_support::LibsmiOidDifferences(ref + "/" + m + ".my", oids)) {
      if (++mismatches <= 20) ADD_FAILURE() << difference;
    }
  }
  smiExit();
  std::printf(
      "object lines checked: %d, OID mismatches: %d, unresolvable modules: %d, "
      "modules skipped for a failed import: %d\n",
      checked_lines, mismatches, unresolved_modules, missing_includes);
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
