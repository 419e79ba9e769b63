// Ranking the modules that failed on their own account by what they hold back.
#include "driver/root_causes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds the undefined map from name/import pairs; each entry is default-constructed by the map's
// operator[] and gets only its imports set, which is the only field RankRootCauses reads.
WorkingMap Undefined(const std::vector<std::pair<std::string, std::vector<std::string>>>& m) {
  WorkingMap map;
  for (const auto& [name, imports] : m) map[name].m_lstImport = imports;
  return map;
}

// Flattens each cause to one line of module, kind, holds_back and any cycle members, so a whole
// ranking, order included, compares as one string.
std::string Summary(const std::vector<RootCause>& causes) {
  std::string out;
  for (const RootCause& c : causes) {
    out += c.module + " " + c.kind + " " + std::to_string(c.holds_back);
    for (const std::string& m : c.members) out += " " + m;
    out += "\n";
  }
  return out;
}

TEST(RootCausesTest, KnockOnFailuresCountForTheModuleBehindThem) {
  struct Case {
    const char* what;
    std::vector<FailedModule> failed;
    WorkingMap undefined;
    std::string want;
  };
  // In the second case C waits on A, which waits on X, so C counts for X and A is no cause of its
  // own: 3. In the fourth, U2 and U3 are reached twice from GONE-MIB yet counted once, giving 3.
  const Case cases[] = {
      {"a chain of three behind a broken module, beside a lone failure",
       {{"BROKEN-MIB", "", "BROKEN-MIB.my:12: syntax error"},
        {"A-MIB", "BROKEN-MIB", ""},
        {"B-MIB", "A-MIB", ""},
        {"C-MIB", "B-MIB", ""},
        {"LONE-MIB", "", "2004: format"}},
       {},
       "BROKEN-MIB compile-error 3\nLONE-MIB compile-error 0\n"},
      {"two failures behind one, one of them holding back another",
       {{"X", "", "e"}, {"A", "X", ""}, {"B", "X", ""}, {"C", "A", ""}},
       {},
       "X compile-error 3\n"},
      {"a missing .DEFS of no module of the run is the module's own failure",
       {{"A", "ELSEWHERE", "2012: ..."}, {"B", "A", ""}},
       {},
       "A compile-error 1\n"},
      {"absent modules hold back the undefined modules behind them, counted once each",
       {},
       Undefined({{"U1", {"GONE-MIB"}},
                  {"U2", {"U1", "GONE-MIB"}},
                  {"U3", {"U2", "OTHER-GONE"}},
                  {"U4", {"OTHER-GONE"}}}),
       "GONE-MIB absent 3\nOTHER-GONE absent 2\n"},
      {"a cycle holds back its members and what waits on them; a self-import is a cycle",
       {},
       Undefined({{"P", {"Q"}}, {"Q", {"R"}}, {"R", {"P"}}, {"S", {"Q"}}, {"SELF", {"SELF"}}}),
       "P circular 4 P Q R\nSELF circular 1 SELF\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Summary(RankRootCauses(c.failed, c.undefined)), c.want) << c.what;
  }
}

TEST(RootCausesTest, ALongChainIsWalkedWithoutRecursion) {
  std::vector<FailedModule> failed = {{"M0", "", "e"}};
  WorkingMap undefined;
  // Deep enough that a recursive walk per module would likely overflow the stack.
  const int n = 100000;
  for (int i = 1; i < n; ++i) {
    failed.push_back({"M" + std::to_string(i), "M" + std::to_string(i - 1), ""});
    undefined["U" + std::to_string(i)].m_lstImport = {"U" + std::to_string(i - 1)};
  }
  // Closing U0 onto the last module makes all n undefined modules one cycle, named by its first
  // member in name order, "U0".
  undefined["U0"].m_lstImport = {"U" + std::to_string(n - 1)};  // one long cycle
  const std::vector<RootCause> causes = RankRootCauses(failed, undefined);
  ASSERT_EQ(causes.size(), 2u);
  EXPECT_EQ(causes[0].holds_back, n);  // the cycle counts its members
  EXPECT_EQ(causes[0].kind, "circular");
  EXPECT_EQ(causes[1].module, "M0");
  // M0 holds back its n-1 knock-ons M1 to M(n-1) but not itself, unlike the cycle.
  EXPECT_EQ(causes[1].holds_back, n - 1);
}

TEST(RootCausesTest, NamesTheModulesHeldBack) {
  const std::vector<RootCause> causes =
      RankRootCauses({{"X", "", "e"}, {"B", "X", ""}, {"A", "B", ""}},
                     Undefined({{"U", {"GONE"}}, {"P", {"Q"}}, {"Q", {"P"}}}));
  ASSERT_EQ(causes.size(), 3u);
  // The cycle and X both hold back 2, so the tie falls to name order: "P" before "X".
  EXPECT_EQ(causes[0].held_back, (std::vector<std::string>{"P", "Q"}));  // the cycle
  EXPECT_EQ(causes[1].held_back, (std::vector<std::string>{"A", "B"}));  // X
  EXPECT_EQ(causes[2].held_back, (std::vector<std::string>{"U"}));       // GONE
}

}  // namespace
