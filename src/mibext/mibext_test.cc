/*
 * Tests KvMibExDfsToMib end to end. The fixture builds mib, work and work/tmp in a temporary
 * directory and points theMibChktbl.m_strMibDir and WorkDir at the first two. Convert writes the
 * module into tmp, runs the conversion and reads back the .MIB. Expected outputs are kStdMibText,
 * the output with no object lines, with rows spliced in by StdWith. Tests of kept readings must
 * switch KeepBetweenConversions on with the work directory, report each file they write through
 * NoteDefsDirChange, and switch it off again before they end.
 */
#include "mibext/mibext.h"
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "mibext/std_mib_expected_test.inc"
#include "testing/test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Standard text with `lines` spliced in before the line that starts with `before`.
std::string StdWith(const std::string& before, const std::string& lines) {
  // Every row is a CRLF line of four quoted fields, so searching for `"name", ` matches only a
  // row's first field: StdWith("joint-iso-ccitt", rows) puts `rows` just before that standard row.
  std::string text = kStdMibText;
  std::size_t at = text.find("\"" + before + "\", ");
  // The failure names the row asked for, so a misspelt `before` shows at once.
  EXPECT_NE(at, std::string::npos) << before;
  text.insert(at, lines);
  return text;
}

void SetMtime(const std::string& path, time_t t) {
  // Sets both access and modification time to `t`; the tests order files by modification time, and
  // kept readings are keyed on it.
  struct utimbuf times = {t, t};
  // An ASSERT in a void helper returns only from the helper; the test goes on after the failure is
  // recorded.
  ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The three directories mirror the layout a run uses: the two search directories and the place
    // of the converted module.
    testing_support::MakeDirs(MibDirPath());
    testing_support::MakeDirs(WorkPath());
    testing_support::MakeDirs(TmpPath());
    theMibChktbl.m_strMibDir = MibDirPath();
    WorkDir = WorkPath();
    // Filling the trace with 'x' means Trace sees a NUL only if the conversion wrote one.
    trace_.assign(kLoadTraceSize, 'x');
  }
  void TearDown() override {
    // The search directories are globals, so they are cleared to keep one test's paths out of the
    // next.
    theMibChktbl.m_strMibDir.clear();
    WorkDir.clear();
  }

  std::string MibDirPath() const { return dir_.Sub("mib"); }
  std::string WorkPath() const { return dir_.Sub("work"); }
  std::string TmpPath() const { return dir_.Sub("work/tmp"); }

  // Converts `defs` (written as tmp/MOD.DEFS) and returns the .MIB bytes, or "" on failure.
  std::string Convert(const std::string& defs, const std::string& name = "MOD") {
    // The .DEFS and the .MIB share a base name and sit in tmp, beside the work directory's other
    // files.
    std::string defs_path = TmpPath() + platform::kPathSepStr + name + ".DEFS";
    std::string mib_path = TmpPath() + platform::kPathSepStr + name + ".MIB";
    WriteFile(defs_path, defs);
    // Zeroed before each call, so any field the conversion leaves unset reads as 0.
    std::memset(&info_, 0, sizeof(info_));
    result_ = KvMibExDfsToMib(&info_, defs_path.c_str(), mib_path.c_str(), trace_.data(),
                              theMibChktbl.GetMibDir(), WorkDir);
    // A result of 1 is success; the .MIB is read only then, so a failing test compares against "".
    return result_ ? ReadFile(mib_path) : std::string();
  }

  // Only the part up to the first NUL counts as the trace.
  std::string Trace() const { return std::string(trace_.c_str()); }

  TempDir dir_;
  ConvertErrorInfo info_{};
  std::string trace_;
  int result_ = -1;
};

TEST_F(ConvertTest, NoObjectLinesGivesTheStandardRows) {
  // Comment lines, blank lines, a %{ } block and a % directive add no rows. The trace gives the
  // converted path followed by "Loading...".
  EXPECT_EQ(Convert("-- comment\n\n%{\nsomething\n}\n%directive\n"), kStdMibText);
  EXPECT_EQ(result_, 1);
  EXPECT_EQ(Trace(), TmpPath() + platform::kPathSepStr + "MOD.DEFS\nLoading...\n");
}

TEST_F(ConvertTest, StandardRowsSpotChecks) {
  std::string text = Convert("");
  // rfind with position 0 can only match at the start, so this checks that the output begins with
  // these three rows.
  EXPECT_EQ(text.rfind("\"ccitt\", \"0\", \"n\", \"n\"\r\n"
                       "\"iso\", \"1\", \"n\", \"n\"\r\n"
                       "\"org\", \"1.3\", \"n\", \"n\"\r\n",
                       0),
            0u);
  // Rows follow table order, not OID order: sysServices (1.7) comes before sysObjectID (1.2). The
  // third field is the type letter, the fourth the access letter.
  EXPECT_NE(text.find("\"sysServices\", \"1.3.6.1.2.1.1.7\", \"i\", \"r\"\r\n"
                      "\"sysObjectID\", \"1.3.6.1.2.1.1.2\", \"d\", \"r\"\r\n"
                      "\"interfaces\", \"1.3.6.1.2.1.2\", \"n\", \"n\"\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\"sysDescr\", \"1.3.6.1.2.1.1.1\", \"o\", \"r\"\r\n"), std::string::npos);
  // These two snmp OIDs have no standard row.
  EXPECT_EQ(text.find("\"1.3.6.1.2.1.11.7\""), std::string::npos);
  EXPECT_EQ(text.find("\"1.3.6.1.2.1.11.23\""), std::string::npos);
  // Each row ends in CRLF, so counting CRLFs counts rows; 212 matches kStdMibRowCount.
  std::size_t lines = 0;
  for (std::size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
  EXPECT_EQ(lines, 212u);
}

TEST_F(ConvertTest, EnterpriseObjectsGoBeforeJointIsoCcittInTextOrder) {
  // Records under enterprises are written before the joint-iso-ccitt row. Lines holding only a
  // name and parent.dot get "n", "n"; Counter and read-only give "c", "r".
  std::string defs =
      "-- automatically generated\n"
      "cisco enterprises.9\n"
      "ciscoMgmt cisco.9\n"
      "ciscoTen cisco.10\n"
      "ciscoCount ciscoMgmt.1 Counter read-only mandatory\n";
  EXPECT_EQ(Convert(defs), StdWith("joint-iso-ccitt",
                                   "\"cisco\", \"1.3.6.1.4.1.9\", \"n\", \"n\"\r\n"
                                   "\"ciscoTen\", \"1.3.6.1.4.1.9.10\", \"n\", \"n\"\r\n"
                                   "\"ciscoMgmt\", \"1.3.6.1.4.1.9.9\", \"n\", \"n\"\r\n"
                                   "\"ciscoCount\", \"1.3.6.1.4.1.9.9.1\", \"c\", \"r\"\r\n"));
}

TEST_F(ConvertTest, ParentLaterInTheSameFileAndTwoLevelDot) {
  // A parent defined on a later line still resolves. "node.2.5" adds two arcs: 1.3.6.1.4.1.77 plus
  // .7 for node, then .2.5 for leaf. Lines may end in CRLF.
  std::string defs =
      "leaf node.2.5 INTEGER read-write mandatory\r\n"
      "node root.7\r\n"
      "root enterprises.77\r\n";
  EXPECT_EQ(Convert(defs), StdWith("joint-iso-ccitt",
                                   "\"root\", \"1.3.6.1.4.1.77\", \"n\", \"n\"\r\n"
                                   "\"node\", \"1.3.6.1.4.1.77.7\", \"n\", \"n\"\r\n"
                                   "\"leaf\", \"1.3.6.1.4.1.77.7.2.5\", \"i\", \"w\"\r\n"));
}

TEST_F(ConvertTest, ParentInAnIncludedFileAndIncludedTwice) {
  // The %tc line maps MyString onto DisplayString, so records of that type get the letter "o".
  // BASE-MIB is included three times but loaded once, and the trace lists each file once, in the
  // order first loaded.
  WriteFile(WorkPath() + platform::kPathSepStr + "BASE-MIB.DEFS",
            "%tc MyString DisplayString 1\nbase enterprises.5\n");
  WriteFile(WorkPath() + platform::kPathSepStr + "OTHER-MIB.DEFS",
            "-- include BASE-MIB\nother base.2 MyString read-only x\n");
  std::string defs =
      "-- include BASE-MIB\n"
      "-- include OTHER-MIB\n"
      "-- include BASE-MIB\n"
      "mine base.1 MyString read-only mandatory\n";
  EXPECT_EQ(Convert(defs), StdWith("joint-iso-ccitt",
                                   "\"base\", \"1.3.6.1.4.1.5\", \"n\", \"n\"\r\n"
                                   "\"mine\", \"1.3.6.1.4.1.5.1\", \"o\", \"r\"\r\n"
                                   "\"other\", \"1.3.6.1.4.1.5.2\", \"o\", \"r\"\r\n"));
  EXPECT_EQ(Trace(), TmpPath() + platform::kPathSepStr + "MOD.DEFS\nLoading...\n" + WorkPath() +
                         platform::kPathSepStr + "BASE-MIB.DEFS\nLoading...\n" + WorkPath() +
                         platform::kPathSepStr + "OTHER-MIB.DEFS\nLoading...\n");
}

TEST_F(ConvertTest, ParentNowhereFails) {
  EXPECT_EQ(Convert("a nowhere.1\n"), "");
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(info_.code, 2011);
  EXPECT_EQ(info_.detail, 0);
  EXPECT_EQ(info_.line, 657);
  EXPECT_STREQ(info_.msg, "\r\n      ( MIB-OBJECT=a , PARENT-MIB-OBJECT=nowhere )");
  EXPECT_FALSE(testing_support::FileExists(TmpPath() + platform::kPathSepStr + "MOD.MIB"));
}

TEST_F(ConvertTest, OidOfAStandardRowKeepsTheStandardNode) {
  // sysDescr's OID is already a standard row, so that row keeps its "o", "r"; only sysOther is
  // added.
  std::string defs = "sysDescr system.1 Counter read-write mandatory\nsysOther system.99\n";
  EXPECT_EQ(Convert(defs),
            StdWith("interfaces", "\"sysOther\", \"1.3.6.1.2.1.1.99\", \"n\", \"n\"\r\n"));
}

// A record whose OID is in the tree adds no line, even where the walk passes that node
// without stopping: "sysObjectID" stands after "sysServices", "ifInOctets" after "ifDescr".
// The node that came first keeps its place and name; the other records go where the walk
// puts them.
TEST_F(ConvertTest, AnOidAlreadyInTheTreeAddsNoLine) {
  // Both files root an object at enterprises.7, so only the file loaded first writes that OID,
  // while betaLeaf still goes under it.
  WriteFile(WorkPath() + platform::kPathSepStr + "A-MIB.DEFS", "alphaRoot enterprises.7\n");
  WriteFile(WorkPath() + platform::kPathSepStr + "B-MIB.DEFS",
            "betaRoot enterprises.7\nbetaLeaf betaRoot.1 Counter read-only mandatory\n");
  struct Case {
    const char* what;
    const char* defs;
    std::string expected;
  } cases[] = {
      {"a standard row out of text order",
       "sysObjectID system.2 ObjectID read-only mandatory\nmySysObjectID system.2\n", kStdMibText},
      {"a column of ifEntry",
       "ifInOctets ifEntry.10 Counter read-only mandatory\n"
       "ifNewColumn ifEntry.23 Counter read-only mandatory\n",
       StdWith("ifType", "\"ifNewColumn\", \"1.3.6.1.2.1.2.2.1.23\", \"c\", \"r\"\r\n")},
      {"two included files, the first loaded wins", "-- include A-MIB\n-- include B-MIB\n",
       StdWith("joint-iso-ccitt",
               "\"alphaRoot\", \"1.3.6.1.4.1.7\", \"n\", \"n\"\r\n"
               "\"betaLeaf\", \"1.3.6.1.4.1.7.1\", \"c\", \"r\"\r\n")},
      {"the same two in the other order", "-- include B-MIB\n-- include A-MIB\n",
       StdWith("joint-iso-ccitt",
               "\"betaRoot\", \"1.3.6.1.4.1.7\", \"n\", \"n\"\r\n"
               "\"betaLeaf\", \"1.3.6.1.4.1.7.1\", \"c\", \"r\"\r\n")},
      {"the module's own records repeat an OID",
       "myRoot enterprises.42\n"
       "myInPkts snmp.1 Counter read-only mandatory\n"
       "myRootAgain enterprises.42\n"
       "myChild myRootAgain.1\n"
       "myInPktsAgain snmp.1\n",
       StdWith("joint-iso-ccitt",
               "\"myRoot\", \"1.3.6.1.4.1.42\", \"n\", \"n\"\r\n"
               "\"myChild\", \"1.3.6.1.4.1.42.1\", \"n\", \"n\"\r\n")},
  };
  // Each case converts MOD again, overwriting the previous .DEFS and .MIB.
  for (const Case& c : cases) EXPECT_EQ(Convert(c.defs), c.expected) << c.what;
}

// The compiled module's own objects win over an included file's rows with their OID or
// their name: the own row is written, the included one left out. The standard rows stay,
// and among included files the first still wins.
TEST_F(ConvertTest, OwnObjectsWinOverIncludedRowsWithTheirOidOrName) {
  // OLD-MIB gives four rows under enterprises.7; OTHER-MIB repeats that root OID under another
  // name.
  WriteFile(WorkPath() + platform::kPathSepStr + "OLD-MIB.DEFS",
            "oldRoot enterprises.7\n"
            "oldValue oldRoot.1 Counter read-only mandatory\n"
            "sharedName oldRoot.2\n"
            "oldKept oldRoot.3\n");
  WriteFile(WorkPath() + platform::kPathSepStr + "OTHER-MIB.DEFS", "otherRoot enterprises.7\n");
  struct Case {
    const char* what;
    const char* defs;
    std::string expected;
  } cases[] = {
      {"the OID of an included row",
       "-- include OLD-MIB\nnewValue oldRoot.1 Counter read-write mandatory\n",
       StdWith("joint-iso-ccitt",
               "\"oldRoot\", \"1.3.6.1.4.1.7\", \"n\", \"n\"\r\n"
               "\"newValue\", \"1.3.6.1.4.1.7.1\", \"c\", \"w\"\r\n"
               "\"sharedName\", \"1.3.6.1.4.1.7.2\", \"n\", \"n\"\r\n"
               "\"oldKept\", \"1.3.6.1.4.1.7.3\", \"n\", \"n\"\r\n")},
      {"the name of an included row, at another OID", "-- include OLD-MIB\nsharedName oldRoot.9\n",
       StdWith("joint-iso-ccitt",
               "\"oldRoot\", \"1.3.6.1.4.1.7\", \"n\", \"n\"\r\n"
               "\"oldValue\", \"1.3.6.1.4.1.7.1\", \"c\", \"r\"\r\n"
               "\"oldKept\", \"1.3.6.1.4.1.7.3\", \"n\", \"n\"\r\n"
               "\"sharedName\", \"1.3.6.1.4.1.7.9\", \"n\", \"n\"\r\n")},
      {"a standard row stays, and the first included file wins over the second",
       "-- include OLD-MIB\n-- include OTHER-MIB\nmyDescr system.1\n",
       StdWith("joint-iso-ccitt",
               "\"oldRoot\", \"1.3.6.1.4.1.7\", \"n\", \"n\"\r\n"
               "\"oldValue\", \"1.3.6.1.4.1.7.1\", \"c\", \"r\"\r\n"
               "\"sharedName\", \"1.3.6.1.4.1.7.2\", \"n\", \"n\"\r\n"
               "\"oldKept\", \"1.3.6.1.4.1.7.3\", \"n\", \"n\"\r\n")},
  };
  // All cases reuse the module name MOD, each overwriting the last.
  for (const Case& c : cases) EXPECT_EQ(Convert(c.defs), c.expected) << c.what;
}

TEST_F(ConvertTest, TypeLinesWithTwoAndThreeFields) {
  // A %tc line with only two fields leaves the record typed with it at "n"; with three fields the
  // type takes its base, Counter, and gives "c".
  std::string defs =
      "%tc TwoOnly Counter\n"
      "%tc Three Counter x\n"
      "a enterprises.1 TwoOnly read-only m\n"
      "b enterprises.2 Three read-only m\n";
  EXPECT_EQ(Convert(defs), StdWith("joint-iso-ccitt",
                                   "\"a\", \"1.3.6.1.4.1.1\", \"n\", \"r\"\r\n"
                                   "\"b\", \"1.3.6.1.4.1.2\", \"c\", \"r\"\r\n"));
}

TEST_F(ConvertTest, TypeOnUnknownBaseFails) {
  EXPECT_EQ(Convert("%tc New Missing x\n"), "");
  EXPECT_EQ(info_.code, 2013);
  EXPECT_EQ(info_.line, 1216);
  EXPECT_STREQ(info_.msg, "( type=Missing )");
}

TEST_F(ConvertTest, TypesDoNotSurviveIntoTheNextConversion) {
  // Mine is registered only in the first conversion, so the second one, under another name, finds
  // no such type and writes "n".
  Convert("%tc Mine Gauge x\na enterprises.1 Mine read-only m\n");
  ASSERT_EQ(result_, 1);
  EXPECT_EQ(Convert("a enterprises.1 Mine read-only m\n", "NEXT"),
            StdWith("joint-iso-ccitt", "\"a\", \"1.3.6.1.4.1.1\", \"n\", \"r\"\r\n"));
}

// Conversions that keep what they read of included files give what fresh ones give: a
// record's type is the one registered when it is read, which the files included before it
// decide; a file read again is the file as it is now; a failure is the same failure.
TEST_F(ConvertTest, KeptReadingsGiveWhatFreshOnesGive) {
  struct Step {
    const char* file;  // written (under work/) before the conversion, or null
    // Each step converts the module in `top`, after first writing `file` when it is given.
    const char* text;
    const char* top;  // the converted module's .DEFS
  };
  // Steps in order: Counter comes from BASE; the top module registers Gauge first; LOOSE uses
  // MyType before any file registers it; USES is rewritten to add "short"; BROKEN has a line
  // without its status field; BROKEN again; a missing include.
  const Step steps[] = {
      {"USES.DEFS", "-- include BASE\nu1 baseRoot.1 MyType read-only m\n", "-- include USES\n"},
      // Registered first here, MyType keeps Gauge when BASE registers it again.
      {nullptr, nullptr, "%tc MyType Gauge x\n-- include USES\n"},
      {nullptr, nullptr, "-- include LOOSE\n-- include USES\n"},
      {"USES.DEFS", "-- include BASE\nu2 baseRoot.2 MyType read-only m\nshort u2.3\n",
       "-- include USES\n"},
      {"BROKEN.DEFS", "b1 enterprises.8 Counter\n", "-- include BROKEN\n"},
      {nullptr, nullptr, "-- include BROKEN\n"},
      {nullptr, nullptr, "-- include MISSING\n"},
  };
  // BASE sits in the mib directory, LOOSE in the work directory; neither changes during the test.
  WriteFile(MibDirPath() + "/BASE.DEFS", "%tc MyType Counter x\nbaseRoot enterprises.9\n");
  WriteFile(WorkPath() + "/LOOSE.DEFS", "x1 enterprises.7 MyType read-only m\n");
  struct Outcome {
    std::string mib;
    int code;
    std::string trace;
  };
  // Runs every step with kept readings on (the work directory kept) or off, and returns each
  // step's output, failure code and trace.
  auto run = [&](bool kept) {
    std::vector<Outcome> outcomes;
    KeepBetweenConversions(kept ? WorkPath() : "");
    int n = 0;
    for (const Step& step : steps) {
      if (step.file != nullptr) {
        WriteFile(WorkPath() + "/" + step.file, step.text);
        // The time 1000000 + n is different for each rewrite and the same in both runs, so a kept
        // reading never hides a new text and both runs see the same times.
        SetMtime(WorkPath() + "/" + step.file, 1000000 + n);  // a new reading each time
        // While kept, the work directory's listing outlives a conversion and learns of new files
        // only through this call.
        NoteDefsDirChange(WorkPath(), step.file, true);       // as the run tells its changes
      }
      // A fresh module name per step, TOP1 to TOP7, so no step reads another's output.
      std::string mib = Convert(step.top, "TOP" + std::to_string(++n));
      // Success is recorded as code 0, so the codes compare equally in both runs.
      outcomes.push_back({mib, result_ ? 0 : info_.code, Trace()});
    }
    // Switching off drops the kept state, so the next run or test starts fresh.
    KeepBetweenConversions("");
    return outcomes;
  };
  // The fresh run goes first; the kept run then rewrites the same files with the same texts and
  // times.
  const std::vector<Outcome> fresh = run(false);
  const std::vector<Outcome> kept = run(true);
  ASSERT_EQ(kept.size(), fresh.size());
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    EXPECT_EQ(kept[i].mib, fresh[i].mib) << i;
    EXPECT_EQ(kept[i].code, fresh[i].code) << i;
    EXPECT_EQ(kept[i].trace, fresh[i].trace) << i;
  }
  // Spot checks of the fresh run, which the kept run has already been compared against: Counter
  // from BASE, then Gauge registered by the top module first.
  EXPECT_NE(fresh[0].mib.find("\"u1\", \"1.3.6.1.4.1.9.1\", \"c\""), std::string::npos);
  EXPECT_NE(fresh[1].mib.find("\"u1\", \"1.3.6.1.4.1.9.1\", \"g\""), std::string::npos);
  // LOOSE is included before USES brings in BASE, so MyType is unknown when x1 is read and x1 gets
  // "n".
  EXPECT_NE(fresh[2].mib.find("\"x1\", \"1.3.6.1.4.1.7\", \"n\""), std::string::npos);
  // "short" hangs off u2 at baseRoot.2, so its OID is 1.3.6.1.4.1.9.2.3.
  EXPECT_NE(fresh[3].mib.find("\"short\", \"1.3.6.1.4.1.9.2.3\", \"n\", \"n\""), std::string::npos);
  // BROKEN fails the same way when it is read again; the missing file gives 2012.
  EXPECT_EQ(fresh[4].code, 2004);
  EXPECT_EQ(fresh[5].code, 2004);
  EXPECT_EQ(fresh[6].code, 2012);
}

// A file is read once while its modification time and size stay the same.
TEST_F(ConvertTest, KeptReadingIsKeyedByTimeAndSize) {
  const std::string inc = WorkPath() + "/INC.DEFS";
  // Kept readings on, with the work directory as the kept one.
  KeepBetweenConversions(WorkPath());
  // Each change is told, as the run tells the changes it makes to the work directory.
  WriteFile(inc, "a1 enterprises.1\n");
  SetMtime(inc, 1000000);
  NoteDefsDirChange(WorkPath(), "INC.DEFS", true);
  EXPECT_NE(Convert("-- include INC\n").find("\"a1\""), std::string::npos);
  // "a2" has the same size as "a1" and gets the same time, so the kept reading is reused and the
  // output still shows a1.
  WriteFile(inc, "a2 enterprises.1\n");
  SetMtime(inc, 1000000);
  NoteDefsDirChange(WorkPath(), "INC.DEFS", true);
  EXPECT_NE(Convert("-- include INC\n", "AGAIN").find("\"a1\""), std::string::npos);
  // Only a new modification time makes the file be read again.
  SetMtime(inc, 1000001);
  NoteDefsDirChange(WorkPath(), "INC.DEFS", true);
  EXPECT_NE(Convert("-- include INC\n", "NEWER").find("\"a2\""), std::string::npos);
  KeepBetweenConversions("");
}

TEST_F(ConvertTest, ObjectLineFailures) {
  // Each malformed object line fails with code 2004 at its own line: no blank (429), no dot after
  // the name (447), no type after a trailing blank (503), and a missing status field (521).
  struct Case {
    const char* line;
    int line_id;
  } cases[] = {
      {"noblank\n", 429},
      {"name nodot\n", 447},
      {"   \n", 447},
      {"a enterprises.1 \n", 503},
      {"a enterprises.1 INTEGER read-only\n", 521},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Convert(c.line), "") << c.line;
    EXPECT_EQ(info_.code, 2004) << c.line;
    EXPECT_EQ(info_.detail, 0) << c.line;
    EXPECT_EQ(info_.line, c.line_id) << c.line;
    EXPECT_STREQ(info_.msg, "") << c.line;
  }
}

TEST_F(ConvertTest, IncludeWithTrailingBlankIsNotFound) {
  // The include name keeps its trailing blank, so "BASE-MIB " is looked for and not found.
  WriteFile(WorkPath() + platform::kPathSepStr + "BASE-MIB.DEFS", "base enterprises.5\n");
  EXPECT_EQ(Convert("-- include BASE-MIB \n"), "");
  EXPECT_EQ(info_.code, 2012);
  EXPECT_EQ(info_.detail, 2);
  EXPECT_EQ(info_.line, 157);
  // The message shows the name with its blank, then a further blank before the closing
  // parenthesis.
  EXPECT_STREQ(info_.msg, "\r\n      ( MIB-FILE=BASE-MIB  )");
}

TEST_F(ConvertTest, IncludeAsLastLineWithoutLineEnd) {
  // An include on a last line without a line end is still read, here from the mib directory.
  WriteFile(MibDirPath() + platform::kPathSepStr + "BASE-MIB.DEFS", "base enterprises.5\n");
  EXPECT_EQ(Convert("-- include BASE-MIB"),
            StdWith("joint-iso-ccitt", "\"base\", \"1.3.6.1.4.1.5\", \"n\", \"n\"\r\n"));
}

TEST_F(ConvertTest, NewerFileWinsAndTieGoesToWorkDir) {
  // The same module exists in both search directories with different rows, so the output shows
  // which copy was read.
  WriteFile(MibDirPath() + platform::kPathSepStr + "BASE-MIB.DEFS", "fromMib enterprises.5\n");
  WriteFile(WorkPath() + platform::kPathSepStr + "BASE-MIB.DEFS", "fromWork enterprises.5\n");
  const std::string mib_line = "\"fromMib\", \"1.3.6.1.4.1.5\", \"n\", \"n\"\r\n";
  const std::string work_line = "\"fromWork\", \"1.3.6.1.4.1.5\", \"n\", \"n\"\r\n";
  struct Case {
    time_t mib_time, work_time;
    const std::string& expected;
  } cases[] = {
      {2000000, 1000000, mib_line},
      {1000000, 2000000, work_line},
      {1500000, 1500000, work_line},
  };
  for (const Case& c : cases) {
    SetMtime(MibDirPath() + platform::kPathSepStr + "BASE-MIB.DEFS", c.mib_time);
    SetMtime(WorkPath() + platform::kPathSepStr + "BASE-MIB.DEFS", c.work_time);
    EXPECT_EQ(Convert("-- include BASE-MIB\n"), StdWith("joint-iso-ccitt", c.expected));
  }
}

TEST_F(ConvertTest, IncludeLookupIgnoresCaseAndPrefersExactCase) {
  // Only the upper-case file exists, so the lookup finds it by folded case.
  WriteFile(WorkPath() + platform::kPathSepStr + "RIPV2-MIB.DEFS", "upper enterprises.5\n");
  EXPECT_EQ(Convert("-- include RIPv2-MIB\n"),
            StdWith("joint-iso-ccitt", "\"upper\", \"1.3.6.1.4.1.5\", \"n\", \"n\"\r\n"));
  // Once a file with the exact case exists, it is preferred over the folded match.
  WriteFile(WorkPath() + platform::kPathSepStr + "RIPv2-MIB.DEFS", "exact enterprises.6\n");
  EXPECT_EQ(Convert("-- include RIPv2-MIB\n"),
            StdWith("joint-iso-ccitt", "\"exact\", \"1.3.6.1.4.1.6\", \"n\", \"n\"\r\n"));
}

TEST_F(ConvertTest, IncludeOfItselfIsReadOnce) {
  // The work directory's MOD.DEFS includes MOD again; the output still holds the single "a" row.
  WriteFile(WorkPath() + platform::kPathSepStr + "MOD.DEFS", "-- include MOD\na enterprises.1\n");
  EXPECT_EQ(Convert("-- include MOD\na enterprises.1\n"),
            StdWith("joint-iso-ccitt", "\"a\", \"1.3.6.1.4.1.1\", \"n\", \"n\"\r\n"));
}

TEST_F(ConvertTest, FailureInsideAnIncludeIsReportedAndNothingIsWritten) {
  WriteFile(WorkPath() + platform::kPathSepStr + "BAD-MIB.DEFS", "bad\n");
  EXPECT_EQ(Convert("-- include BAD-MIB\n"), "");
  EXPECT_EQ(info_.code, 2004);
  EXPECT_EQ(info_.line, 429);
  // The next conversion starts empty: BAD-MIB is read again and fails again.
  EXPECT_EQ(Convert("-- include BAD-MIB\n", "AGAIN"), "");
  EXPECT_EQ(info_.line, 429);
}

TEST_F(ConvertTest, ParentCycleFails) {
  struct Case {
    const char* defs;
    const char* msg;
  } cases[] = {
      {"self self.1\n", "\r\n      ( MIB-OBJECT=self , PARENT-MIB-OBJECT=self )"},
      {"a b.1\nb a.1\n", "\r\n      ( MIB-OBJECT=b , PARENT-MIB-OBJECT=a )"},
      {"x a.1\na b.1\nb a.2\n", "\r\n      ( MIB-OBJECT=b , PARENT-MIB-OBJECT=a )"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Convert(c.defs), "") << c.defs;
    EXPECT_EQ(info_.code, 2011) << c.defs;
    EXPECT_EQ(info_.line, 610) << c.defs;
    EXPECT_STREQ(info_.msg, c.msg) << c.defs;
  }
}

TEST_F(ConvertTest, MibPathInMissingDirectory) {
  std::string defs_path = TmpPath() + platform::kPathSepStr + "MOD.DEFS";
  WriteFile(defs_path, "");
  std::string mib_path = dir_.Sub("missing/MOD.MIB");
  EXPECT_EQ(KvMibExDfsToMib(&info_, defs_path.c_str(), mib_path.c_str(), trace_.data(),
                            theMibChktbl.GetMibDir(), WorkDir),
            0);
  EXPECT_EQ(info_.code, 2002);
  EXPECT_EQ(info_.detail, 2);
  EXPECT_EQ(info_.line, 1362);
}

TEST_F(ConvertTest, MissingDefsFile) {
  std::string mib_path = TmpPath() + platform::kPathSepStr + "MOD.MIB";
  EXPECT_EQ(KvMibExDfsToMib(&info_, dir_.Sub("none.DEFS").c_str(), mib_path.c_str(), trace_.data(),
                            theMibChktbl.GetMibDir(), WorkDir),
            0);
  EXPECT_EQ(info_.code, 2002);
  EXPECT_EQ(info_.detail, 2);
  EXPECT_EQ(info_.line, 127);
  EXPECT_FALSE(testing_support::FileExists(mib_path));
}

TEST_F(ConvertTest, MissingArgument) {
  // A null .DEFS path gives code 2010; with a null info the call still returns 0, with no info to
  // fill.
  EXPECT_EQ(KvMibExDfsToMib(&info_, nullptr, "x", trace_.data(), theMibChktbl.GetMibDir(), WorkDir),
            0);
  EXPECT_EQ(info_.code, 2010);
  EXPECT_EQ(info_.line, 274);
  EXPECT_EQ(KvMibExDfsToMib(nullptr, "x", "y", trace_.data(), theMibChktbl.GetMibDir(), WorkDir),
            0);
}

TEST_F(ConvertTest, LoadTraceIsCapped) {
  // Enough distinct includes that the trace would exceed the buffer.
  std::string defs;
  // 700 includes with names over 200 characters give a trace longer than its buffer; the files are
  // empty, so the output is just the standard rows.
  const std::string long_name(200, 'M');
  for (int i = 0; i < 700; ++i) {
    std::string name = long_name + std::to_string(i);
    WriteFile(WorkPath() + platform::kPathSepStr + name + ".DEFS", "");
    defs += "-- include " + name + "\n";
  }
  EXPECT_EQ(Convert(defs), kStdMibText);
  // The trace is cut to kLoadTraceSize - 1 characters, with room kept for its NUL.
  EXPECT_EQ(std::strlen(trace_.c_str()), kLoadTraceSize - 1);
}

TEST_F(ConvertTest, LongLinesAndDeepIncludesEndCleanly) {
  // A 10 MB line reads as pieces of 2047 characters; the first has no blank.
  EXPECT_EQ(Convert(std::string(10 * 1024 * 1024, 'a') + "\n"), "");
  EXPECT_EQ(info_.line, 429);
  // An include chain far deeper than any call stack would take.
  const int depth = 3000;
  for (int i = 0; i < depth; ++i) {
    std::string body = i + 1 < depth ? "-- include D" + std::to_string(i + 1) + "\n" : "";
    body += "d" + std::to_string(i) + " enterprises." + std::to_string(i) + "\n";
    WriteFile(WorkPath() + platform::kPathSepStr + "D" + std::to_string(i) + ".DEFS", body);
  }
  std::string text = Convert("-- include D0\n");
  EXPECT_EQ(result_, 1);
  EXPECT_NE(text.find("\"d2999\", \"1.3.6.1.4.1.2999\", \"n\", \"n\"\r\n"), std::string::npos);
}

TEST_F(ConvertTest, OverlongOidIsRefused) {
  // Each level adds 1001 characters to the 12 of enterprises; the third level passes the
  // 2047-character limit.
  std::string arc(1000, '7');
  // Each level adds 1001 characters to the OID: 1.3.6.1.4.1 (12) plus ".arc" gives 1013, then
  // 2014, then 3015, which passes 2047.
  std::string defs = "a enterprises." + arc + "\nb a." + arc + "\nc b." + arc + "\n";
  EXPECT_EQ(Convert(defs), "");
  EXPECT_EQ(info_.code, 2004);
  EXPECT_EQ(info_.line, 600);
  EXPECT_STREQ(info_.msg, "\r\n      ( MIB-OBJECT=c , PARENT-MIB-OBJECT=b )");
}

}  // namespace
