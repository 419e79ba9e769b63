// POSIX only: a target that is a symbolic link to its source.
#include "regularize/mib_file_rename.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "testing/test_support.h"

namespace {

using testing_support::ListNames;
using testing_support::MakeDirs;
using testing_support::ReadFile;
using testing_support::WriteFile;

// CRLF line ends and text after END: the output is compared byte for byte with this text, so both
// must survive the copy.
const char kRfc1213[] =
    "-- RFC 1213\r\n"
    "RFC1213-MIB DEFINITIONS ::= BEGIN\r\n"
    "mib-2 OBJECT IDENTIFIER ::= { mgmt 1 }\r\n"
    "END\r\n"
    "-- text after the module is copied too\r\n";

class RenameTest : public ::testing::Test {
 protected:
  // in_ and out_ are the input and output directories of a RunLayout built under the temporary
  // directory.
  void SetUp() override {
    dirs_ = std::make_unique<testing_support::RunLayout>(tmp_.path());
    in_ = dirs_->in;
    out_ = dirs_->out;
  }
  // A failure in one test sets run state that the next test would otherwise see.
  void TearDown() override { ResetRunState(); }

  testing_support::TempDir tmp_;
  std::unique_ptr<testing_support::RunLayout> dirs_;
  std::string in_, out_;
};

TEST_F(RenameTest, CopiesTheWholeFileUnderTheModuleName) {
  WriteFile(in_ + "/rfc1213.txt", kRfc1213);
  CMibFileRename rename(in_ + "/rfc1213.txt", out_);
  ASSERT_EQ(1, rename.Execute());
  ASSERT_EQ(1, rename.WriteLog());
  EXPECT_EQ("RFC1213-MIB.my", rename.m_strNewFileName);
  EXPECT_EQ(kRfc1213, ReadFile(out_ + "/RFC1213-MIB.my"));
  // Two newlines: WriteLog adds "\n" to a record line that already ends in one.
  EXPECT_EQ("Change File Name : rfc1213.txt --> RFC1213-MIB.my\n\n", ReadFile(out_ + "/mib.log"));
  // The source stays where it was and unchanged: the rename is a copy, not a move.
  EXPECT_EQ((std::vector<std::string>{"rfc1213.txt"}), ListNames(in_));
  EXPECT_EQ(kRfc1213, ReadFile(in_ + "/rfc1213.txt"));
}

// The file name differs from the module name only in case, and the copy takes the case of the
// module header.
TEST_F(RenameTest, NameDifferingOnlyInCaseTakesTheModulesCase) {
  WriteFile(in_ + "/IF-MIB.MY", "IF-MIB DEFINITIONS ::= BEGIN\nEND\n");
  CMibFileRename rename(in_ + "/IF-MIB.MY", out_);
  ASSERT_EQ(1, rename.Execute());
  ASSERT_EQ(1, rename.WriteLog());
  // Exactly one .my file is written, spelt as in the header, beside the log.
  EXPECT_EQ((std::vector<std::string>{"IF-MIB.my", "mib.log"}), ListNames(out_));
  EXPECT_EQ("IF-MIB DEFINITIONS ::= BEGIN\nEND\n", ReadFile(out_ + "/IF-MIB.my"));
  EXPECT_EQ("Change File Name : IF-MIB.MY --> IF-MIB.my\n\n", ReadFile(out_ + "/mib.log"));
}

TEST_F(RenameTest, RecordsAppendToTheLog) {
  // A log that already holds text must keep it: WriteLog appends.
  WriteFile(out_ + "/mib.log", "earlier\n");
  WriteFile(in_ + "/a.txt", "A-MIB DEFINITIONS ::= BEGIN\nEND\n");
  CMibFileRename rename(in_ + "/a.txt", out_);
  ASSERT_EQ(1, rename.Execute());
  ASSERT_EQ(1, rename.WriteLog());
  EXPECT_EQ("earlier\nChange File Name : a.txt --> A-MIB.my\n\n", ReadFile(out_ + "/mib.log"));
}

// The target may be a link to a file the user keeps; it is replaced, not written through.
TEST_F(RenameTest, ExistingTargetIsReplacedNotWrittenThrough) {
  WriteFile(in_ + "/keep.txt", "precious\n");
  // Plants a symbolic link at the very name the copy writes, leading to a file outside the output
  // directory.
  ASSERT_EQ(0, ::symlink((in_ + "/keep.txt").c_str(), (out_ + "/A-MIB.my").c_str()));
  WriteFile(in_ + "/a.txt", "A-MIB DEFINITIONS ::= BEGIN\nEND\n");
  CMibFileRename rename(in_ + "/a.txt", out_);
  ASSERT_EQ(1, rename.Execute());
  EXPECT_EQ("precious\n", ReadFile(in_ + "/keep.txt"));
  EXPECT_EQ("A-MIB DEFINITIONS ::= BEGIN\nEND\n", ReadFile(out_ + "/A-MIB.my"));
  struct stat st;
  ASSERT_EQ(0, ::lstat((out_ + "/A-MIB.my").c_str(), &st));
  // lstat does not follow links, so a regular file here shows the link itself was replaced.
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(RenameTest, ModuleNameThatIsNoFileNameWritesNothing) {
  // A module name with path parts is refused before any path is built from it.
  WriteFile(in_ + "/evil.txt", "../../evil DEFINITIONS ::= BEGIN\nEND\n");
  CMibFileRename rename(in_ + "/evil.txt", out_);
  testing::internal::CaptureStderr();
  EXPECT_EQ(1, rename.Execute());
  EXPECT_EQ(1, rename.WriteLog());
  EXPECT_EQ(
      "evil.txt: module \"../../evil\" is not processed because its name cannot be used as a "
      "file name.\n",
      testing::internal::GetCapturedStderr());
  // Nothing lands in the output directory, nor anywhere under the temporary root beside the
  // layout's own directories.
  EXPECT_TRUE(ListNames(out_).empty());
  EXPECT_EQ((std::vector<std::string>{"bin", "in", "mib", "out", "work"}), ListNames(tmp_.path()));
  // A refused name is not a run failure: RunState stays 0, and Execute and WriteLog both returned
  // 1.
  EXPECT_EQ(0, RunState);
}

TEST_F(RenameTest, Failures) {
  // Source that cannot be opened.
  {
    CMibFileRename rename(in_ + "/missing.txt", out_);
    EXPECT_EQ(0, rename.Execute());
    EXPECT_EQ(kRunFileOpen, RunState);
    // err=2 is ENOENT; the detail gives the path and the errno text.
    EXPECT_EQ("file=" + in_ + "/missing.txt, err=2: No such file or directory", ResultDetail);
  }
  // Output directory that does not exist: the copy fails.
  ResetRunState();
  WriteFile(in_ + "/a.txt", "A-MIB DEFINITIONS ::= BEGIN\nEND\n");
  {
    // The source reads fine, so the name is found and the failure comes only at the copy into a
    // directory that does not exist.
    CMibFileRename rename(in_ + "/a.txt", out_ + "/gone");
    EXPECT_EQ(0, rename.Execute());
    EXPECT_EQ(kRunFileCopy, RunState);
    EXPECT_EQ(
        "from=" + in_ + "/a.txt,to=" + out_ + "/gone/A-MIB.my,err=2: No such file or directory",
        ResultDetail);
    // Only the start is compared: the diagnostic names mib_file_ope.cc and then a line number that
    // would change with any edit.
    EXPECT_EQ(0u, DiagText.find("CopyFile " + in_ + "/a.txt " + out_ +
                                "/gone/A-MIB.my errcode = 2 FILE = mib_file_ope.cc LINE = "));
  }
  // mib.log that cannot be opened.
  ResetRunState();
  // The log path leads into a missing directory; Execute still returns 1 because the log is opened
  // only by WriteLog.
  theMibChktbl.m_strLogFile = out_ + "/gone/mib.log";
  {
    CMibFileRename rename(in_ + "/a.txt", out_);
    EXPECT_EQ(1, rename.Execute());
    EXPECT_EQ(0, rename.WriteLog());
    EXPECT_EQ(kRunFileOpen, RunState);
    EXPECT_EQ("file=" + out_ + "/gone/mib.log, err=2: No such file or directory", ResultDetail);
  }
}

TEST_F(RenameTest, RecordOnTheConsoleOnlyInDebugMode) {
  WriteFile(in_ + "/rfc1213.txt", kRfc1213);
  CMibFileRename rename(in_ + "/rfc1213.txt", out_);
  ASSERT_EQ(1, rename.Execute());
  testing::internal::CaptureStdout();
  rename.PrintResult();
  // Outside debug mode PrintResult writes nothing to standard output.
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  DebugMode = 1;
  testing::internal::CaptureStdout();
  rename.PrintResult();
  // Three newlines: the record's own two and one that PrintDiag adds.
  EXPECT_EQ("Change File Name : rfc1213.txt --> RFC1213-MIB.my\n\n\n",
            testing::internal::GetCapturedStdout());
}

}  // namespace
