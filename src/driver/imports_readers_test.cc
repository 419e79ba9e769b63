// POSIX only: reads every module of the corpus (too long under Wine).
// The catalogue orders modules by the IMPORTS clause it reads; mosy names the .DEFS files a
// module's conversion includes from the IMPORTS clause it reads. The two readers must see the
// same modules, or the conversion would look for a .DEFS that the order did not compile
// first. Checked over every real-world module of the corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "catalog/catalogue.h"
#include "mosy/imports_clause.h"
#include "scan/scanner.h"
#include "testing/test_support.h"

namespace {

TEST(ImportsReadersTest, CatalogueAndCompilerReadTheSameImportsOverTheCorpus) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "../shared/corpus is absent";
  ResetRunState();  // no compiled module: the catalogue keeps every name it reads
  int modules = 0, differences = 0;
  for (const char* folder : {"rfc", "net-snmp", "juniper", "arista", "meru"}) {
    const std::string dir = corpus + "/" + folder;
    for (const std::string& name : testing_support::ListNames(dir)) {
      const std::string path = dir + "/" + name;
      std::vector<std::string> module_names;
      ASSERT_EQ(CollectModuleNames(path, &module_names, 2), 1) << path;
      if (module_names.size() != 1) continue;  // divided first; each piece is read alone
      FILE* fp = std::fopen(path.c_str(), "rb");
      ASSERT_NE(fp, nullptr) << path;
      std::vector<std::string> catalogue;
      const bool clause = ReadImports(fp, &catalogue) == 1;
      std::fclose(fp);
      if (!clause) continue;  // not catalogued, never compiled
      ++modules;
      const std::vector<std::string> compiler = mosy::ImportsClauseModulesOfFile(path);
      if (catalogue != compiler && ++differences <= 10) {
        std::string a, b;
        for (const std::string& m : catalogue) a += " " + m;
        for (const std::string& m : compiler) b += " " + m;
        ADD_FAILURE() << path << ":\n  catalogue:" << a << "\n  mosy:     " << b;
      }
    }
  }
  std::printf("modules compared: %d, differences: %d\n", modules, differences);
  EXPECT_GT(modules, 600);
  EXPECT_EQ(differences, 0);
  ResetRunState();
}

}  // namespace
