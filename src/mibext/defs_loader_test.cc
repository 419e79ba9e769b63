/*
 * Tests the .DEFS loader at each level: single object lines parsed into records, whole files
 * loaded into a tree seeded with the standard rows, the search for module files in the two
 * directories, and the list of loaded files. The fixtures set up the type table before any parse
 * and free the records, tree, types and loaded-file state after each test, so no test sees
 * another's listings or list entries. File contents are written into a fresh temporary directory
 * per test.
 */
#include "mibext/defs_loader.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "mibext/std_mib_table.h"
#include "testing/test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Records parsed in a test are held in `records_` so TearDown frees them even when an assertion
// stops the test early.
class ObjectLineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SetDefaultSnmpType(&info_), 1); }
  void TearDown() override {
    SnmpExFreeMib(records_);
    FreeSnmpType();
  }
  ConvertErrorInfo info_{};
  ExMibRecord* records_ = nullptr;
};

// Each case shows how a line splits: the name runs to the first blank, the parent runs to the last
// "." (blanks included, as in "spaced parent"), and the dot text runs to the next blank. A missing
// or unknown syntax or access word gives "n", and words after the access word are ignored. The
// `oid` stays empty until resolution.
TEST_F(ObjectLineTest, Fields) {
  struct Case {
    const char* line;
    const char* mib;
    const char* upper_mib;
    const char* dot;
    const char* val_type;
    const char* access_flg;
  } cases[] = {
      {"sample sampleRoot.3\n", "sample", "sampleRoot", "3", "n", "n"},
      {"sampleCount sample.1 Counter read-only mandatory\n", "sampleCount", "sample", "1", "c",
       "r"},
      {"sampleName sample.2 DisplayString read-write mandatory\n", "sampleName", "sample", "2", "o",
       "w"},
      {"sampleEntry sampleTable.1 Aggregate not-accessible mandatory\n", "sampleEntry",
       "sampleTable", "1", "n", "n"},
      {"deep parent.1.2\n", "deep", "parent", "1.2", "n", "n"},
      {"x   p.5   Unknown   read-create   rest of line\n", "x", "p", "5", "n", "n"},
      {"w p.4 Counter64 write-only m\n", "w", "p", "4", "l", "w"},
      {" p.5\n", "", "p", "5", "n", "n"},
      {"tab\tname p.6\n", "tab\tname", "p", "6", "n", "n"},
      {"a spaced parent.7\n", "a", "spaced parent", "7", "n", "n"},
      {"noend p.8", "noend", "p", "8", "n", "n"},
  };
  for (const Case& c : cases) {
    // Cleared before every case so `records_` holds only this line's record.
    SnmpExFreeMib(records_);
    records_ = nullptr;
    ASSERT_EQ(SnmpExMibLoad(&info_, c.line, &records_), 1) << c.line;
    EXPECT_EQ(records_->mib, c.mib) << c.line;
    EXPECT_EQ(records_->upper_mib, c.upper_mib) << c.line;
    EXPECT_EQ(records_->dot, c.dot) << c.line;
    EXPECT_EQ(records_->val_type, c.val_type) << c.line;
    EXPECT_EQ(records_->access_flg, c.access_flg) << c.line;
    EXPECT_EQ(records_->oid, "") << c.line;
  }
}

// A line that fails still leaves its record in `*slot`, which TearDown then frees; `info_.line` is
// set by the failure.
TEST_F(ObjectLineTest, FailedLineStaysInTheList) {
  EXPECT_EQ(SnmpExMibLoad(&info_, "a p.1 INTEGER read-only\n", &records_), 0);
  ASSERT_NE(records_, nullptr);
  EXPECT_EQ(records_->mib, "a");
  EXPECT_EQ(info_.line, 521);
}

// Conversions of small files into a tree, without the entry point.
class LoaderTest : public ::testing::Test {
 protected:
  // Lookups search "mib" and "work" under the temporary root, while `Load` writes the top file at
  // the root itself. The tree starts with the standard rows, and the trace buffer handed to
  // LoadDef is zeroed to kLoadTraceSize.
  void SetUp() override {
    testing_support::MakeDirs(dir_.Sub("mib"));
    testing_support::MakeDirs(dir_.Sub("work"));
    SetDefsSearchDirs(dir_.Sub("mib"), dir_.Sub("work"));
    ASSERT_EQ(SetDefaultSnmpType(&info_), 1);
    ASSERT_EQ(SnmpStdMibLoad(&tree_.head, &info_), 1);
    trace_.assign(kLoadTraceSize, '\0');
  }
  // FreeLoadedDefs comes last so the next test starts with an empty loaded-file list and no search
  // directories.
  void TearDown() override {
    SnmpFreeMib(&tree_);
    FreeSnmpType();
    FreeLoadedDefs();
  }
  int Load(const std::string& defs) {
    std::string path = dir_.Sub("TOP.DEFS");
    WriteFile(path, defs);
    return LoadDef(path.c_str(), &tree_, &info_, trace_.data());
  }
  // "name=oid" of the nodes after the standard rows' "enterprises".
  std::string Added() const {
    std::string out;
    // The added nodes sort between "enterprises" and "joint-iso-ccitt", so only that stretch of
    // the list is collected.
    const MibTreeNode* n = tree_.head;
    while (n != nullptr && n->mib != "enterprises") n = n->next;
    for (n = n->next; n != nullptr && n->mib != "joint-iso-ccitt"; n = n->next) {
      out += n->mib + "=" + n->dot + " ";
    }
    return out;
  }

  TempDir dir_;
  ConvertErrorInfo info_{};
  MibTree tree_;
  std::string trace_;
};

// "%{" opens a skipped block that ends at a line holding "}" or at a line starting with "%", not
// counting the opening line. The include of MISSING inside the block is therefore never followed,
// and only a and c are added.
TEST_F(LoaderTest, SkippedBlocksEndAtPercentOrBrace) {
  ASSERT_EQ(Load("%{\n-- include MISSING\nx y.1\nends } here\n"
                 "a enterprises.1\n"
                 "%{ first line % is not checked\nb enterprises.2\n%\n"
                 "c enterprises.3\n"),
            1);
  EXPECT_EQ(Added(), "a=1.3.6.1.4.1.1 c=1.3.6.1.4.1.3 ");
}

// Include lines without a name, blank lines and other "%" directives are passed over. "Lone" ends
// up with type "n", while "Spaced" maps to Gauge's "g" despite its extra blanks and trailing word.
TEST_F(LoaderTest, LineKinds) {
  ASSERT_EQ(Load("-- include\n--include X\n\n%other directive\n%tc\n%tc Lone\n"
                 "%tc Lone Counter\n%tc   Spaced   Gauge   x\n"
                 "a enterprises.1 Lone read-only m\nb enterprises.2 Spaced read-only m\n"),
            1);
  const MibTreeNode* a = tree_.index.FindByName("a");
  const MibTreeNode* b = tree_.index.FindByName("b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->val_type, "n");
  EXPECT_EQ(b->val_type, "g");
}

// Worked numbers: "-- " plus 2044 characters is exactly 2047, so "b enterprises.5" is read as the
// next line. With 2043 characters the first piece takes the "b", and the rest " enterprises.6"
// starts with a blank.
TEST_F(LoaderTest, LongLinesReadAsPiecesOf2047) {
  // A comment of exactly 2047 characters, then the rest of the same line as a line of its own.
  std::string defs = "-- " + std::string(2044, 'c') + "b enterprises.5\n";
  // One character less and the rest starts with a blank: an object with an empty name.
  defs += "-- " + std::string(2043, 'c') + "b enterprises.6\n";
  ASSERT_EQ(Load(defs), 1);
  EXPECT_EQ(Added(), "b=1.3.6.1.4.1.5 =1.3.6.1.4.1.6 ");
}

// INC is found in the work directory and "b a.2" resolves through a. Nodes go in OID text order,
// so "1.3.6.1.4.1.1.2" comes before "1.3.6.1.4.1.9".
TEST_F(LoaderTest, CrLfIsOneLineEnd) {
  WriteFile(dir_.Sub("work/INC.DEFS"), "inc enterprises.9\r\n");
  ASSERT_EQ(Load("-- include INC\r\na enterprises.1\r\nb a.2\r\n"), 1);
  EXPECT_EQ(Added(), "a=1.3.6.1.4.1.1 b=1.3.6.1.4.1.1.2 inc=1.3.6.1.4.1.9 ");
}

// x names its parent before the file defines it, and it still takes the file's own "system"
// (enterprises.3) rather than the standard row.
TEST_F(LoaderTest, ParentInTheFileWinsOverTheTree) {
  ASSERT_EQ(Load("x system.5\nsystem enterprises.3\n"), 1);
  EXPECT_EQ(Added(), "system=1.3.6.1.4.1.3 x=1.3.6.1.4.1.3.5 ");
}

// EARLY's dup (…8) is inserted ahead of LATE's (…9) by OID text order, so kid resolves to …8.1.
// Both dup nodes are kept because their OIDs differ.
TEST_F(LoaderTest, ParentByNameIsTheFirstInListOrder) {
  // Two files define "dup"; the tree node that stands first is the parent, not the one
  // inserted first.
  WriteFile(dir_.Sub("work/LATE.DEFS"), "dup enterprises.9\n");
  WriteFile(dir_.Sub("work/EARLY.DEFS"), "dup enterprises.8\n");
  ASSERT_EQ(Load("-- include LATE\n-- include EARLY\nkid dup.1\n"), 1);
  EXPECT_EQ(Added(), "dup=1.3.6.1.4.1.8 kid=1.3.6.1.4.1.8.1 dup=1.3.6.1.4.1.9 ");
}

// A is still in the loaded-file list, yet with its file gone and the listing forgotten the include
// fails with code 2012.
TEST_F(LoaderTest, AlreadyLoadedModuleMustStillBeFound) {
  WriteFile(dir_.Sub("work/A.DEFS"), "a enterprises.1\n");
  ASSERT_EQ(Load("-- include A\n"), 1);
  std::remove(dir_.Sub("work/A.DEFS").c_str());
  SetDefsSearchDirs(dir_.Sub("mib"), dir_.Sub("work"));  // forget the listing
  WriteFile(dir_.Sub("OTHER.DEFS"), "-- include A\n");
  EXPECT_EQ(LoadDef(dir_.Sub("OTHER.DEFS").c_str(), &tree_, &info_, trace_.data()), 0);
  EXPECT_EQ(info_.code, 2012);
  EXPECT_STREQ(info_.msg, "\r\n      ( MIB-FILE=A )");
}

// A name with a path step back is not resolved outside the two directories, so the include fails
// with 2012.
TEST_F(LoaderTest, IncludeNamesCannotLeaveTheSearchDirectories) {
  WriteFile(dir_.Sub("SECRET.DEFS"), "s enterprises.1\n");
  EXPECT_EQ(Load("-- include ../SECRET\n"), 0);
  EXPECT_EQ(info_.code, 2012);
}

// Both search directories are cleared first, so only the directory passed in is looked at. A null
// mtime or path gives -5, and a missing file or directory gives -14. An exact-case match beats
// another-case one.
TEST(FindDefsFileTest, Results) {
  TempDir dir;
  SetDefsSearchDirs("", "");
  WriteFile(dir.Sub("Mod.DEFS"), "");
  // Names that differ in case alone are two files here; on Windows they name one, which
  // answers to the name as written.
#ifdef _WIN32
  const std::string found_in_other_case = dir.Sub("mod.defs");
#else
  WriteFile(dir.Sub("MOD.DEFS"), "");
  const std::string found_in_other_case = dir.Sub("MOD.DEFS");  // "MOD" before "Mod"
#endif
  std::uint32_t mtime = 0;
  std::string found;
  EXPECT_EQ(FindDefsFile(nullptr, dir.path(), "Mod.DEFS", &found), -5);
  EXPECT_EQ(FindDefsFile(&mtime, dir.path(), "Mod.DEFS", nullptr), -5);
  EXPECT_EQ(FindDefsFile(&mtime, dir.path(), "mod.defs", &found), 0);
  EXPECT_EQ(found, found_in_other_case);
  EXPECT_NE(mtime, 0u);
  EXPECT_EQ(FindDefsFile(&mtime, dir.path(), "Mod.DEFS", &found), 0);
  EXPECT_EQ(found, dir.Sub("Mod.DEFS"));
  EXPECT_EQ(FindDefsFile(&mtime, dir.path(), "Other.DEFS", &found), -14);
  EXPECT_EQ(FindDefsFile(&mtime, dir.Sub("nodir"), "Mod.DEFS", &found), -14);
  FreeLoadedDefs();
}

#ifndef _WIN32
// A kept listing answers for the names that only a listing finds (another case than as
// written or upper case), which a case-insensitive file system never needs.
TEST(FindDefsFileTest, KeptListingFollowsWhatItIsTold) {
  // With the work directory kept, its listing survives FreeLoadedDefs and changes reach it only
  // through NoteDefsDirChange. "MoD" sorts before "Mod" ('D' before 'd'), so it wins for
  // "mod.defs" while present.
  TempDir dir;
  const std::string work = dir.path();
  std::uint32_t mtime = 0;
  std::string found;
  KeepBetweenConversions(work);
  SetDefsSearchDirs("", work);
  WriteFile(dir.Sub("Mod.DEFS"), "");
  EXPECT_EQ(FindDefsFile(&mtime, work, "mod.defs", &found), 0);
  EXPECT_EQ(found, dir.Sub("Mod.DEFS"));
  FreeLoadedDefs();  // the end of a conversion keeps the listing

  // Told: an added name sorting first among its case variants is the one found; a
  // removed one is found no more.
  WriteFile(dir.Sub("MoD.DEFS"), "");
  NoteDefsDirChange(work, "MoD.DEFS", true);
  EXPECT_EQ(FindDefsFile(&mtime, work, "mod.defs", &found), 0);
  EXPECT_EQ(found, dir.Sub("MoD.DEFS"));
  ASSERT_EQ(std::remove(dir.Sub("MoD.DEFS").c_str()), 0);
  NoteDefsDirChange(work, "MoD.DEFS", false);
  EXPECT_EQ(FindDefsFile(&mtime, work, "mod.defs", &found), 0);
  EXPECT_EQ(found, dir.Sub("Mod.DEFS"));

  // Untold, an added file stays out of the kept listing, until the directory is kept no
  // more and listed afresh.
  WriteFile(dir.Sub("Untold.DEFS"), "");
  // The untold file is on disk but not in the kept listing, so -14 is returned until keeping stops
  // and SetDefsSearchDirs lists the directory again.
  EXPECT_EQ(FindDefsFile(&mtime, work, "untold.defs", &found), -14);
  KeepBetweenConversions("");
  SetDefsSearchDirs("", work);
  EXPECT_EQ(FindDefsFile(&mtime, work, "untold.defs", &found), 0);
  EXPECT_EQ(found, dir.Sub("Untold.DEFS"));
  FreeLoadedDefs();
}
#endif

// The work copy's zero time makes it count as absent, so the mib copy wins although a tie would go
// to work. With both times zero nothing is found.
TEST(DecDefsFileTest, ZeroTimeCountsAsAbsent) {
  TempDir dir;
  testing_support::MakeDirs(dir.Sub("mib"));
  testing_support::MakeDirs(dir.Sub("work"));
  WriteFile(dir.Sub("mib/M.DEFS"), "");
  WriteFile(dir.Sub("work/M.DEFS"), "");
  struct utimbuf zero = {0, 0};
  struct utimbuf later = {1000, 1000};
  ASSERT_EQ(::utime(dir.Sub("work/M.DEFS").c_str(), &zero), 0);
  ASSERT_EQ(::utime(dir.Sub("mib/M.DEFS").c_str(), &later), 0);
  SetDefsSearchDirs(dir.Sub("mib"), dir.Sub("work"));
  std::string found;
  EXPECT_EQ(DecDefsFile("M", &found), 1);
  EXPECT_EQ(found, dir.Sub("mib/M.DEFS"));
  ASSERT_EQ(::utime(dir.Sub("mib/M.DEFS").c_str(), &zero), 0);
  EXPECT_EQ(DecDefsFile("M", &found), 0);
  EXPECT_EQ(DecDefsFile("NONE", &found), 0);
  FreeLoadedDefs();
}

// Keys are compared with case kept, so "/a.DEFS" is new. FreeLoadedDefs empties the list, and the
// final call leaves nothing for later tests.
TEST(IsDefsLoadedTest, AddsOnceAndForgets) {
  ConvertErrorInfo info{};
  EXPECT_EQ(IsDefsLoaded(&info, "/A.DEFS"), 0);
  EXPECT_EQ(IsDefsLoaded(&info, "/A.DEFS"), 1);
  EXPECT_EQ(IsDefsLoaded(&info, "/a.DEFS"), 0);
  FreeLoadedDefs();
  EXPECT_EQ(IsDefsLoaded(&info, "/A.DEFS"), 0);
  FreeLoadedDefs();
}

}  // namespace
