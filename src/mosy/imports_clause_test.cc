/*
 * Tests the IMPORTS-clause scanner: a table of source texts checks which module names follow a
 * FROM, and one multi-line source checks that renaming touches only those names and keeps every
 * line where it was.
 */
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
  // Each failure also prints the case's text, so a mismatch shows which source went wrong.
  for (const auto& c : cases) EXPECT_EQ(mosy::ImportsClauseModules(c.text), c.want) << c.text;
}

TEST(ImportsClauseTest, RenamesOnlyTheNamesAfterFromAndKeepsTheLines) {
  const std::string text =
      "A DEFINITIONS ::= BEGIN\n"
      "IMPORTS ifIndex FROM RFC-1213 -- not FROM RFC-1213 here\n"
      "  OBJECT-TYPE\n  FROM RFC1212\n  x FROM RFC-1213;\n"
      "-- RFC-1213 in a comment, and after the clause: FROM RFC-1213\n"
      "END\n";
  std::vector<mosy::RenamedImport> renamed;
  std::string out = mosy::RenameImportedModules(
      text, {{"RFC-1213", "RFC1213-MIB"}, {"RFC1212", "RFC-1212"}}, &renamed);
  EXPECT_EQ(out,
            "A DEFINITIONS ::= BEGIN\n"
            "IMPORTS ifIndex FROM RFC1213-MIB -- not FROM RFC-1213 here\n"
            "  OBJECT-TYPE\n  FROM RFC-1212\n  x FROM RFC1213-MIB;\n"
            "-- RFC-1213 in a comment, and after the clause: FROM RFC-1213\n"
            "END\n");
  ASSERT_EQ(renamed.size(), 3u);
  EXPECT_EQ(renamed[0].written, "RFC-1213");
  EXPECT_EQ(renamed[0].replacement, "RFC1213-MIB");
  EXPECT_EQ(renamed[0].line, 2);
  EXPECT_EQ(renamed[1].written, "RFC1212");
  EXPECT_EQ(renamed[1].line, 4);
  EXPECT_EQ(renamed[2].line, 5);

  // Cleared first, so an empty result shows this call recorded nothing; with no renames, the text
  // must come back unchanged.
  renamed.clear();
  EXPECT_EQ(mosy::RenameImportedModules(text, {}, &renamed), text);
  EXPECT_TRUE(renamed.empty());
}

}  // namespace
