#include "mosy/imports_clause.h"

#include <gtest/gtest.h>

namespace {

TEST(ImportsClauseTest, NamesAfterFromInOrderOnce) {
  struct Case {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"A DEFINITIONS ::= BEGIN\nIMPORTS a, b FROM X-MIB\n c FROM Y-MIB d FROM X-MIB;\n"
       "MODULE-COMPLIANCE MODULE Z-MIB\nEND\n",
       {"X-MIB", "Y-MIB"}},
      {"IMPORTS a FROM X-MIB;", {"X-MIB"}},
      {"IMPORTS a FROM X-MIB -- b FROM C-MIB\n e FROM Y-MIB;", {"X-MIB", "Y-MIB"}},
      {"IMPORTS a FROM X-MIB -- b FROM C-MIB -- e FROM Y-MIB;", {"X-MIB", "Y-MIB"}},
      {"DESCRIPTION \"IMPORTS x FROM Q-MIB;\" IMPORTS a FROM X-MIB;", {"X-MIB"}},
      {"IMPORTS a FROM X-MIB { iso 3 } b FROM Y-MIB;", {"X-MIB", "Y-MIB"}},
      {"IMPORTS a FROM X-MIB", {"X-MIB"}},
      {"no clause at all", {}},
      {"IMPORTS FROM", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(mosy::ImportsClauseModules(c.text), c.want) << c.text;
}

}  // namespace
