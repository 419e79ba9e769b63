#include "mibext/mib_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "mibext/defs_loader.h"
#include "mibext/std_mib_table.h"

namespace {

class TypeRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SetDefaultSnmpType(&info_), 1); }
  void TearDown() override { FreeSnmpType(); }
  ConvertErrorInfo info_{};
};

TEST_F(TypeRegistryTest, DefaultsInOrderWithClosingEntry) {
  std::string listed;
  for (const SnmpTypeEntry* e = SnmpTypeHead(); e != nullptr; e = e->next) {
    listed += e->name + "=" + e->type_code + " ";
  }
  EXPECT_EQ(listed,
            "INTEGER=i OCTET=o ObjectID=d DisplayString=o OctetString=o IpAddress=a "
            "NetworkAddress=a ClnpAddress=o Counter=c Gauge=g TimeTicks=t PhysAddress=o "
            "Aggregate=n Opaque=o UInteger32=t Integer32=i Counter32=c Gauge32=g Counter64=l "
            "BitString=b Unsigned32=u =n ");
}

TEST_F(TypeRegistryTest, TypeCodes) {
  struct Case {
    const char* syntax;
    const char* code;
  } cases[] = {
      {"UInteger32", "t"}, {"Unsigned32", "u"}, {"Counter64", "l"}, {"integer", "n"},
      {"Integer32", "i"},  {"Nothing", "n"},    {"", "n"},
  };
  for (const Case& c : cases) EXPECT_STREQ(SnmpTypeCodeOf(c.syntax), c.code) << c.syntax;
}

TEST_F(TypeRegistryTest, AccessCodes) {
  struct Case {
    const char* access;
    const char* code;
  } cases[] = {
      {"not-accessible", "n"}, {"read-only", "r"}, {"write-only", "w"}, {"read-write", "w"},
      {"read-create", "n"},    {"Read-Only", "n"}, {"", "n"},
  };
  for (const Case& c : cases) EXPECT_STREQ(SnmpAccessCodeOf(c.access), c.code) << c.access;
}

TEST_F(TypeRegistryTest, AddTypes) {
  EXPECT_EQ(AddSnmpType("DisplayString", "Counter", &info_), 1);
  EXPECT_STREQ(SnmpTypeCodeOf("DisplayString"), "o");
  EXPECT_EQ(AddSnmpType("First", "Gauge32", &info_), 1);
  EXPECT_EQ(AddSnmpType("Second", "First", &info_), 1);
  EXPECT_STREQ(SnmpTypeCodeOf("Second"), "g");
  EXPECT_STREQ(SnmpTypeHead()->name.c_str(), "Second");

  EXPECT_EQ(AddSnmpType("Orphan", "NoSuchBase", &info_), 0);
  EXPECT_EQ(info_.code, 2013);
  EXPECT_EQ(info_.detail, 0);
  EXPECT_EQ(info_.line, 1216);
  EXPECT_STREQ(info_.msg, "( type=NoSuchBase )");
  EXPECT_STREQ(SnmpTypeCodeOf("Orphan"), "n");
}

TEST_F(TypeRegistryTest, LongNamesAreCutTo64) {
  const std::string long_name(70, 'T');
  EXPECT_EQ(AddSnmpType(long_name.c_str(), "Counter", &info_), 1);
  EXPECT_EQ(SnmpTypeHead()->name, std::string(64, 'T'));
  EXPECT_STREQ(SnmpTypeCodeOf(long_name), "n");
  EXPECT_STREQ(SnmpTypeCodeOf(std::string(64, 'T')), "c");
  // Not recognised as existing: a second entry, which answers from now on.
  EXPECT_EQ(AddSnmpType(long_name.c_str(), "IpAddress", &info_), 1);
  EXPECT_EQ(SnmpTypeHead()->next->name, std::string(64, 'T'));
  EXPECT_STREQ(SnmpTypeCodeOf(std::string(64, 'T')), "a");
}

TEST_F(TypeRegistryTest, FreeEmptiesTheRegistry) {
  AddSnmpType("Mine", "Counter", &info_);
  FreeSnmpType();
  EXPECT_EQ(SnmpTypeHead(), nullptr);
  EXPECT_STREQ(SnmpTypeCodeOf("Mine"), "n");
  EXPECT_STREQ(SnmpTypeCodeOf("INTEGER"), "n");
}

TEST(SetConvertErrorTest, MsgIsCutAt257AndCleared) {
  ConvertErrorInfo info;
  std::memset(&info, 'z', sizeof(info));
  std::string text(400, 'm');
  SetConvertError(&info, 2011, 3, 657, text.c_str());
  EXPECT_EQ(info.code, 2011);
  EXPECT_EQ(info.detail, 3);
  EXPECT_EQ(info.line, 657);
  EXPECT_EQ(std::string(info.msg), std::string(257, 'm'));
  SetConvertError(&info, 2003, 0, 933, nullptr);
  for (char c : info.msg) ASSERT_EQ(c, '\0');
}

// ---- the index against a plain walk over the list ----

struct RefNode {
  std::string mib, dot;
  bool repeat = false;  // its OID was in the list already when it was inserted
};

// The plain walk: stops at the first node from the head whose text is not smaller, and
// drops the record when that node has the same text. Marks what it inserts with an OID
// that stands further down the list already.
void RefInsert(std::vector<RefNode>* list, const std::string& mib, const std::string& oid) {
  bool repeat = false;
  for (const RefNode& n : *list) repeat = repeat || n.dot == oid;
  for (std::size_t i = 0; i < list->size(); ++i) {
    int c = std::strcmp((*list)[i].dot.c_str(), oid.c_str());
    if (c == 0) return;
    if (c > 0) {
      list->insert(list->begin() + static_cast<std::ptrdiff_t>(i), RefNode{mib, oid, repeat});
      return;
    }
  }
  list->push_back(RefNode{mib, oid, repeat});
}

const RefNode* RefFindByName(const std::vector<RefNode>& list, const std::string& name) {
  for (const RefNode& n : list) {
    if (n.mib == name) return &n;
  }
  return nullptr;
}

// The tree must be the plain walk's list without the nodes it marked as repeats: every
// record with a new OID where the walk puts it, none whose OID was there.
class IndexAgainstWalkTest : public ::testing::TestWithParam<int> {};

TEST_P(IndexAgainstWalkTest, SameListWithoutRepeatsAndSameFirstByName) {
  std::mt19937 rng(static_cast<unsigned>(GetParam()));
  ConvertErrorInfo info{};
  MibTree tree;
  std::vector<RefNode> ref;
  if (GetParam() % 2 == 0) {
    ASSERT_EQ(SnmpStdMibLoad(&tree.head, &info), 1);
  } else {
    // An arbitrary unsorted start, also with repeated names.
    MibTreeNode** place = &tree.head;
    std::vector<std::string> dots = {"0", "1.3.9", "1.3.10", "1.2", "1.3.9.1", "2", "1.3.6.1"};
    for (std::size_t i = 0; i < dots.size(); ++i) {
      std::string name = "s" + std::to_string(i % 4);
      StdMibRow row{name.c_str(), dots[i].c_str(), "n", "n"};
      ASSERT_EQ(SnmpAddMib(&info, row, place), 1);
      place = &(*place)->next;
    }
  }
  for (const MibTreeNode* n = tree.head; n != nullptr; n = n->next) {
    ref.push_back({n->mib, n->dot});
  }
  tree.index.Build(tree.head);

  std::vector<std::string> prefixes;
  for (const RefNode& n : ref) prefixes.push_back(n.dot);
  std::vector<std::string> names = {"ifIndex", "sysDescr", "s0", "s1", "s3", "enterprises"};
  for (int i = 0; i < 20; ++i) names.push_back("n" + std::to_string(i));

  for (int step = 0; step < 3000; ++step) {
    // A quarter of the records take a present OID as it is, many of them a start node
    // that the walk passes without stopping (the unsorted part of the start).
    std::string oid = prefixes[rng() % prefixes.size()];
    int arcs = static_cast<int>(rng() % 4);
    for (int a = 0; a < arcs; ++a) oid += "." + std::to_string(rng() % 13);
    if (rng() % 4 == 0) prefixes.push_back(oid);
    ExMibRecord rec;
    rec.mib = names[rng() % names.size()];
    rec.oid = oid;
    rec.val_type = "n";
    rec.access_flg = "n";
    ASSERT_EQ(SnmpExtentionMibLoad(&tree, rec, &info), 1);
    RefInsert(&ref, rec.mib, oid);
  }

  std::vector<RefNode> want;
  std::size_t repeats = 0;
  for (const RefNode& n : ref) {
    if (n.repeat) {
      ++repeats;
    } else {
      want.push_back(n);
    }
  }
  // The plain walk does insert repeats here, so the comparison below shows they are gone.
  EXPECT_GT(repeats, 0u);

  std::set<std::string> seen;
  std::size_t i = 0;
  for (const MibTreeNode* n = tree.head; n != nullptr; n = n->next, ++i) {
    ASSERT_LT(i, want.size());
    ASSERT_EQ(n->dot, want[i].dot) << i;
    ASSERT_EQ(n->mib, want[i].mib) << i;
    EXPECT_TRUE(seen.insert(n->dot).second) << "OID twice: " << n->dot;
  }
  EXPECT_EQ(i, want.size());
  for (const std::string& name : names) {
    const RefNode* expected = RefFindByName(want, name);
    const MibTreeNode* got = tree.index.FindByName(name);
    ASSERT_EQ(got == nullptr, expected == nullptr) << name;
    if (got != nullptr) {
      EXPECT_EQ(got->dot, expected->dot) << name;
    }
  }
  SnmpFreeMib(&tree);
}

INSTANTIATE_TEST_SUITE_P(Seeds, IndexAgainstWalkTest, ::testing::Range(1, 9));

}  // namespace
