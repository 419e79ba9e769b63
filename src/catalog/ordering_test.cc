/*
 * Tests the compile-level builder. A table of small catalogues, each with its expected levels and
 * left-over modules, goes through GetCompileOrderArray, and every result is compared with a
 * reference builder made only of the step helpers. Further tests cover the helpers themselves,
 * random catalogues checked against the reference and level invariants, the debug trace, and a
 * 100,000-module chain that must finish within a time bound. Each test fills the global catalogue,
 * orders a copy of it, and releases the working structures.
 */
#include "catalog/ordering.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/run_state.h"

namespace {

using V = std::vector<std::string>;
using Levels = std::vector<V>;
using Left = std::map<std::string, V>;

struct Module {
  std::string name;
  V imports;
};

// Reset first, then fill, so each case sees only its own modules in the catalogue.
void FillCatalogue(const std::vector<Module>& modules) {
  ResetRunState();
  for (const Module& m : modules) theMibChktbl.m_mapMibInfo[m.name].m_lstImport = m.imports;
}

// Plain name-to-imports form, so that maps can be compared with EXPECT_EQ.
Left LeftOver(const WorkingMap& map) {
  Left left;
  for (const auto& [name, info] : map) left[name] = info.m_lstImport;
  return left;
}

// The straightforward level builder from the step helpers: the readiness test over
// the whole map, then removal of the placed entries, then removal of the satisfied imports
// from every remaining entry. The tests compare AddCompileLevel with it.
void ReferenceLevels(CompileOrderArray* array, WorkingMap* map) {
  std::vector<std::string> ready;
  // Each pass scans the whole map. The loop ends when no entry has an empty import list, leaving
  // cycles and entries with missing imports in the map.
  for (;;) {
    GetReadyModules(*map, &ready);
    if (ready.empty()) return;
    array->push_back(ready);
    RemovePlacedModules(ready, map);
    RemoveSatisfiedImports(ready, map);
  }
}

struct OrderCase {
  const char* name;
  std::vector<Module> catalogue;
  Levels levels;
  Left left;
};

class OrderingTable : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderingTable, LevelsAndLeftOver) {
  const OrderCase& c = GetParam();
  FillCatalogue(c.catalogue);
  // Taken as a copy before ordering, to show that the working map and not the catalogue loses
  // imports.
  const auto catalogue_before = theMibChktbl.m_mapMibInfo;
  WorkingMap map;
  CompileOrderArray array;
  GetCompileOrderArray(&map, &array);
  EXPECT_EQ(array, c.levels) << c.name;
  EXPECT_EQ(LeftOver(map), c.left) << c.name;
  // The catalogue itself is only read.
  ASSERT_EQ(theMibChktbl.m_mapMibInfo.size(), catalogue_before.size());
  for (const auto& [name, info] : catalogue_before) {
    EXPECT_EQ(theMibChktbl.m_mapMibInfo[name].m_lstImport, info.m_lstImport);
  }
  // The straightforward builder gives the same.
  WorkingMap ref_map;
  // The reference builder gets its own copy of the same entries.
  for (const auto& [name, info] : theMibChktbl.m_mapMibInfo) ref_map[name] = info;
  CompileOrderArray ref_array;
  ReferenceLevels(&ref_array, &ref_map);
  EXPECT_EQ(array, ref_array) << c.name;
  EXPECT_EQ(LeftOver(map), LeftOver(ref_map)) << c.name;

  ReleaseCompileOrder(&array, &map);
  EXPECT_TRUE(array.empty());
  EXPECT_TRUE(map.empty());
}

// Worked cases. In "cycle_with_a_placed_import", C is placed first, A loses only C, and A and B
// then wait on each other. In "name_repeated_in_a_list", placing B removes one of its two entries,
// so A stays with {"B"}. In "byte_order_within_a_level", the bytes 0x31, 0x42, 0x5F, 0x61, 0x62
// and 0xC3 give the order 1, B, _x, a, b, é.
INSTANTIATE_TEST_SUITE_P(
    Ordering, OrderingTable,
    ::testing::Values(
        OrderCase{"empty_catalogue", {}, {}, {}},
        OrderCase{
            "only_compiled_imports", {{"C", {}}, {"A", {}}, {"B", {}}}, {{"A", "B", "C"}}, {}},
        OrderCase{
            "chain_a_b_c", {{"A", {"B"}}, {"B", {"C"}}, {"C", {}}}, {{"C"}, {"B"}, {"A"}}, {}},
        OrderCase{"a_imports_b_c_b_imports_c",
                  {{"A", {"B", "C"}}, {"B", {"C"}}, {"C", {}}},
                  {{"C"}, {"B"}, {"A"}},
                  {}},
        OrderCase{"diamond",
                  {{"A", {"B", "C"}}, {"B", {"D"}}, {"C", {"D"}}, {"D", {}}},
                  {{"D"}, {"B", "C"}, {"A"}},
                  {}},
        OrderCase{
            "two_module_cycle", {{"A", {"B"}}, {"B", {"A"}}}, {}, {{"A", {"B"}}, {"B", {"A"}}}},
        OrderCase{"cycle_with_a_placed_import",
                  {{"A", {"C", "B"}}, {"B", {"A"}}, {"C", {}}},
                  {{"C"}},
                  {{"A", {"B"}}, {"B", {"A"}}}},
        OrderCase{"missing_import_holds_back_importers",
                  {{"A", {"X"}}, {"D", {"A"}}, {"E", {}}},
                  {{"E"}},
                  {{"A", {"X"}}, {"D", {"A"}}}},
        OrderCase{"placed_imports_leave_the_missing_one",
                  {{"A", {"B", "X", "C"}}, {"B", {}}, {"C", {"B"}}},
                  {{"B"}, {"C"}},
                  {{"A", {"X"}}}},
        OrderCase{"self_import", {{"A", {"A"}}, {"B", {}}}, {{"B"}}, {{"A", {"A"}}}},
        OrderCase{
            "name_repeated_in_a_list", {{"A", {"B", "B"}}, {"B", {}}}, {{"B"}}, {{"A", {"B"}}}},
        OrderCase{"case_sensitive_names", {{"a", {"B"}}, {"b", {}}}, {{"b"}}, {{"a", {"B"}}}},
        OrderCase{"byte_order_within_a_level",
                  {{"b", {}}, {"B", {}}, {"a", {}}, {"_x", {}}, {"\xC3\xA9", {}}, {"1", {}}},
                  {{"1", "B", "_x", "a", "b", "\xC3\xA9"}},
                  {}}));

TEST(Ordering, TraceLinesInDebugMode) {
  FillCatalogue({{"A", {}}});
  DebugMode = 1;
  WorkingMap map;
  CompileOrderArray array;
  ::testing::internal::CaptureStdout();
  GetCompileOrderArray(&map, &array);
  std::string out = ::testing::internal::GetCapturedStdout();
  DebugMode = 0;
  EXPECT_EQ(out, "Call GetCompileOrderArray()\nEnd GetCompileOrderArray()\n");
}

// GetReadyModules drops the stale entry. Removing "Z", which is not in the map, changes nothing.
// RemoveSatisfiedImports removes only A's first "B", leaving {"C", "B"}.
TEST(Ordering, HelpersAsSpecified) {
  WorkingMap map;
  map["A"].m_lstImport = {"B", "C", "B"};
  map["B"].m_lstImport = {};
  map["C"].m_lstImport = {"B"};
  V ready = {"stale"};
  GetReadyModules(map, &ready);
  EXPECT_EQ(ready, V({"B"}));
  RemovePlacedModules({"B", "Z"}, &map);
  EXPECT_EQ(map.count("B"), 0u);
  EXPECT_EQ(map.size(), 2u);
  RemoveSatisfiedImports({"B"}, &map);
  EXPECT_EQ(map["A"].m_lstImport, V({"C", "B"}));
  EXPECT_EQ(map["C"].m_lstImport, V({}));
}

// Random catalogues: the indexed builder agrees with the straightforward one, and the
// invariants of the levels hold.
TEST(Ordering, RandomCataloguesAgreeWithTheReferenceBuilder) {
  // A fixed seed makes every failure reproducible by round.
  std::mt19937 rng(4242);
  for (int round = 0; round < 300; ++round) {
    // Catalogues of 1 to 40 modules, each with 0 to 3 imports before duplicates are dropped.
    int n = 1 + static_cast<int>(rng() % 40);
    std::vector<Module> modules;
    for (int i = 0; i < n; ++i) {
      Module m{"M" + std::to_string(i), {}};
      int k = static_cast<int>(rng() % 4);
      for (int j = 0; j < k; ++j) {
        // Mostly earlier modules (acyclic), sometimes any module or a missing one.
        int r = static_cast<int>(rng() % 10);
        std::string imp;
        if (r < 7 && i > 0)
          imp = "M" + std::to_string(rng() % i);
        else if (r < 9)
          imp = "M" + std::to_string(rng() % n);
        else
          imp = "X" + std::to_string(rng() % 3);
        if (std::find(m.imports.begin(), m.imports.end(), imp) == m.imports.end())
          m.imports.push_back(imp);
      }
      modules.push_back(m);
    }
    FillCatalogue(modules);
    WorkingMap map;
    CompileOrderArray array;
    GetCompileOrderArray(&map, &array);
    WorkingMap ref_map;
    for (const auto& [name, info] : theMibChktbl.m_mapMibInfo) ref_map[name] = info;
    CompileOrderArray ref_array;
    ReferenceLevels(&ref_array, &ref_map);
    ASSERT_EQ(array, ref_array) << "round " << round;
    ASSERT_EQ(LeftOver(map), LeftOver(ref_map)) << "round " << round;

    // Invariants: each module in exactly one place; imports of level n+1 in levels 1..n,
    // at least one in level n; every left-over module lists at least one name.
    std::map<std::string, std::size_t> level_of;
    for (std::size_t l = 0; l < array.size(); ++l) {
      for (const std::string& name : array[l]) ASSERT_TRUE(level_of.emplace(name, l).second);
    }
    for (const auto& [name, info] : map) {
      ASSERT_EQ(level_of.count(name), 0u);
      ASSERT_FALSE(info.m_lstImport.empty());
    }
    ASSERT_EQ(level_of.size() + map.size(), theMibChktbl.m_mapMibInfo.size());
    for (const auto& [name, l] : level_of) {
      // A module at level l > 0 must import something from level l - 1; otherwise it would have
      // been ready a level earlier.
      bool one_in_previous = (l == 0);
      for (const std::string& imp : theMibChktbl.m_mapMibInfo[name].m_lstImport) {
        ASSERT_EQ(level_of.count(imp), 1u) << name << " imports " << imp;
        ASSERT_LT(level_of[imp], l);
        if (level_of[imp] + 1 == l) one_in_previous = true;
      }
      ASSERT_TRUE(one_in_previous) << name;
    }
  }
}

// A chain of 100,000 modules, each importing the next: 100,000 levels, no deep recursion,
// and no pass over the whole map per level.
TEST(Ordering, LongChain) {
  // Deep enough that a recursive builder would risk the stack, and large enough that a pass over
  // the whole map at each level would be slow.
  constexpr int kModules = 100000;
  ResetRunState();
  char name[32];
  for (int i = 0; i < kModules; ++i) {
    // Zero-padded names make byte order match numeric order, so M099999 is the one module with no
    // import.
    std::snprintf(name, sizeof name, "M%06d", i);
    CMibInfo& info = theMibChktbl.m_mapMibInfo[name];
    if (i + 1 < kModules) {
      std::snprintf(name, sizeof name, "M%06d", i + 1);
      info.m_lstImport.push_back(name);
    }
  }
  WorkingMap map;
  CompileOrderArray array;
  auto start = std::chrono::steady_clock::now();
  GetCompileOrderArray(&map, &array);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("ordering %d chained modules: %.3f s\n", kModules, seconds);
  ASSERT_EQ(array.size(), static_cast<std::size_t>(kModules));
  EXPECT_TRUE(map.empty());
  std::snprintf(name, sizeof name, "M%06d", kModules - 1);
  // The last module alone forms level 1, and M000000 forms the last level.
  EXPECT_EQ(array.front(), V({name}));
  EXPECT_EQ(array.back(), V({"M000000"}));
  // A generous bound that fails only when the work grows with levels times map size.
  EXPECT_LT(seconds, 30.0);
  ReleaseCompileOrder(&array, &map);
  ResetRunState();
}

}  // namespace
