// POSIX only: a target that is a symbolic link to its source.
#include "regularize/mib_file_divide.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "testing/test_support.h"

namespace {

using testing_support::FileExists;
using testing_support::ListNames;
using testing_support::MakeDirs;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Each test gets fresh in and out directories under a temporary directory. SetUp also sets the
// compiled-module list that the divide skips.
class DivideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dirs_ = std::make_unique<testing_support::RunLayout>(tmp_.path());
    in_ = dirs_->in;
    out_ = dirs_->out;
    // The tests that expect SNMPv2-TC and SNMPv2-SMI to be left out rely on this list.
    theMibChktbl.m_lstCompiledMib = {"SNMPv2-SMI", "SNMPv2-TC", "SNMPv2-CONF"};
  }
  // RunState and its detail are global, so each test resets them for the next one.
  void TearDown() override { ResetRunState(); }

  // Divides `text` held in in/f.txt; returns the result of Execute and WriteLog.
  int Divide(const std::string& text, std::vector<std::string>* listed = nullptr) {
    WriteFile(in_ + "/f.txt", text);
    CMibFileDivide divide(in_ + "/f.txt", out_);
    // Because of the short-circuit, WriteLog runs only when Execute succeeds, so a failed divide
    // writes no record.
    int ok = divide.Execute() && divide.WriteLog();
    // `listed` is filled even after a failure, showing what the first pass planned.
    if (listed) *listed = divide.m_lstDivideFile;
    return ok;
  }
  std::string Out(const std::string& name) { return ReadFile(out_ + "/" + name); }

  testing_support::TempDir tmp_;
  std::unique_ptr<testing_support::RunLayout> dirs_;
  std::string in_, out_;
};

// FindToken stops after the byte that follows END, here the CR, so A-MIB's range ends after
// "END\r". That CR is dropped and CR LF is appended, and the LF left over starts the next range.
TEST_F(DivideTest, CrLfFileSplitsAfterTheCarriageReturnOfEachEnd) {
  const std::string text =
      "-- two modules\r\n"
      "A-MIB DEFINITIONS ::= BEGIN\r\n"
      "IMPORTS b FROM B-MIB;\r\n"
      "END\r\n"
      "\r\n"
      "B-MIB DEFINITIONS ::= BEGIN\r\n"
      "b OBJECT IDENTIFIER ::= { 1 }\r\n"
      "END\r\n"
      "-- trailer\r\n";
  ASSERT_EQ(1, Divide(text));
  EXPECT_EQ(
      "-- two modules\r\n"
      "A-MIB DEFINITIONS ::= BEGIN\r\n"
      "IMPORTS b FROM B-MIB;\r\n"
      "END\r\n",
      Out("A-MIB.my"));
  // The LF of A-MIB's END line begins B-MIB's piece; the trailer goes nowhere.
  EXPECT_EQ(
      "\n\r\n"
      "B-MIB DEFINITIONS ::= BEGIN\r\n"
      "b OBJECT IDENTIFIER ::= { 1 }\r\n"
      "END\r\n",
      Out("B-MIB.my"));
  // The record is a header line, one "+->" line per written module in file order, then an empty
  // line.
  EXPECT_EQ(
      "Divide Mib File : f.txt\n"
      "                 +-> A-MIB.my\n"
      "                 +-> B-MIB.my\n"
      "\n",
      Out("mib.log"));
  // The source is only read, never changed.
  EXPECT_EQ(text, ReadFile(in_ + "/f.txt"));
  EXPECT_EQ(0, RunState);
}

// In an LF file the byte after END is the LF itself, which is dropped and replaced by CR LF. Lines
// inside a piece keep their bare LF.
TEST_F(DivideTest, LfFileGetsCrLfAfterEachEnd) {
  ASSERT_EQ(1, Divide("-- two modules\n"
                      "A-MIB DEFINITIONS ::= BEGIN\n"
                      "END\n"
                      "B-MIB DEFINITIONS ::= BEGIN\n"
                      "END\n"));
  EXPECT_EQ("-- two modules\nA-MIB DEFINITIONS ::= BEGIN\nEND\r\n", Out("A-MIB.my"));
  EXPECT_EQ("B-MIB DEFINITIONS ::= BEGIN\nEND\r\n", Out("B-MIB.my"));
}

// At the end of input the range runs to the file's end, so its last byte is the D of END. It is
// kept because it is no line end, and then CR LF is added.
TEST_F(DivideTest, LastEndWithoutLineEndIsKeptWhole) {
  ASSERT_EQ(1, Divide("A-MIB DEFINITIONS ::= BEGIN\nEND\nB-MIB DEFINITIONS ::= BEGIN\nEND"));
  EXPECT_EQ("A-MIB DEFINITIONS ::= BEGIN\nEND\r\n", Out("A-MIB.my"));
  EXPECT_EQ("B-MIB DEFINITIONS ::= BEGIN\nEND\r\n", Out("B-MIB.my"));
}

// A space or a comma after END is the delimiter and stays as the piece's last byte. Whatever
// follows it, here the comment, opens the next piece, and text after the last END goes nowhere.
TEST_F(DivideTest, CommentAfterEndOpensTheNextPiece) {
  ASSERT_EQ(1, Divide("A-MIB DEFINITIONS ::= BEGIN\r\n"
                      "END -- of A\r\n"
                      "B-MIB DEFINITIONS ::= BEGIN\r\n"
                      "END,-- of B\r\n"
                      "trailing words\r\n"));
  EXPECT_EQ("A-MIB DEFINITIONS ::= BEGIN\r\nEND \r\n", Out("A-MIB.my"));
  EXPECT_EQ("-- of A\r\nB-MIB DEFINITIONS ::= BEGIN\r\nEND,\r\n", Out("B-MIB.my"));
}

// The compiled module is not listed, yet its range is still consumed, including the comment before
// it. So B-MIB's piece begins after SNMPv2-TC's END line and carries none of that text.
TEST_F(DivideTest, CompiledModuleIsLeftOutWithTheTextInFrontOfIt) {
  std::vector<std::string> listed;
  ASSERT_EQ(1, Divide("A-MIB DEFINITIONS ::= BEGIN\n"
                      "END\n"
                      "-- the base types\n"
                      "SNMPv2-TC DEFINITIONS ::= BEGIN\n"
                      "END\n"
                      "B-MIB DEFINITIONS ::= BEGIN\n"
                      "END\n",
                      &listed));
  EXPECT_EQ((std::vector<std::string>{"A-MIB.my", "B-MIB.my"}), listed);
  EXPECT_EQ("A-MIB DEFINITIONS ::= BEGIN\nEND\r\n", Out("A-MIB.my"));
  EXPECT_EQ("B-MIB DEFINITIONS ::= BEGIN\nEND\r\n", Out("B-MIB.my"));
  EXPECT_EQ((std::vector<std::string>{"A-MIB.my", "B-MIB.my", "mib.log"}), ListNames(out_));
}

// With nothing listed, the record still gets its header line and the closing empty line.
TEST_F(DivideTest, AllModulesCompiledWritesOnlyTheRecordHeader) {
  ASSERT_EQ(1, Divide("SNMPv2-SMI DEFINITIONS ::= BEGIN\nEND\n"
                      "SNMPv2-TC DEFINITIONS ::= BEGIN\nEND\n"));
  EXPECT_EQ((std::vector<std::string>{"mib.log"}), ListNames(out_));
  EXPECT_EQ("Divide Mib File : f.txt\n\n", Out("mib.log"));
}

// The repeat sets m_bRepeated, so DivideMibFile's first pass records piece 1 as A-MIB's last. Only
// the second text is written, and only once.
TEST_F(DivideTest, SameModuleTwiceIsListedOnceAndHoldsTheLaterText) {
  std::vector<std::string> listed;
  ASSERT_EQ(1, Divide("A-MIB DEFINITIONS ::= BEGIN\nfirst\nEND\n"
                      "A-MIB DEFINITIONS ::= BEGIN\nsecond\nEND\n",
                      &listed));
  EXPECT_EQ((std::vector<std::string>{"A-MIB.my"}), listed);
  EXPECT_EQ("A-MIB DEFINITIONS ::= BEGIN\nsecond\nEND\r\n", Out("A-MIB.my"));
}

// The new piece goes through a scratch file renamed over the target, so none of the 5000 old bytes
// survive past its shorter end.
TEST_F(DivideTest, ExistingTargetIsReplaced) {
  WriteFile(out_ + "/A-MIB.my", std::string(5000, 'x'));
  ASSERT_EQ(1, Divide("A-MIB DEFINITIONS ::= BEGIN\nEND\nB-MIB DEFINITIONS ::= BEGIN\nEND\n"));
  EXPECT_EQ("A-MIB DEFINITIONS ::= BEGIN\nEND\r\n", Out("A-MIB.my"));
}

// A piece larger than the copy buffer, with every byte value in it, comes out unchanged.
TEST_F(DivideTest, LargeModuleIsCopiedByteForByte) {
  // The body alone spans more than four fills of the 65536-byte copy buffer, with byte values 0 to
  // 250 repeating.
  std::string body;
  for (int i = 0; i < 300000; ++i) {
    const char c = static_cast<char>(i % 251);
    // Keep the bytes that would end or disturb the scan out of the module's body.
    body += (c == '\xFF' || c == '-' || c == '"' || c == 'E') ? 'x' : c;
  }
  const std::string a = "A-MIB DEFINITIONS ::= BEGIN\r\n" + body + "\r\nEND\r\n";
  ASSERT_EQ(1, Divide(a + "B-MIB DEFINITIONS ::= BEGIN\r\nEND\r\n"));
  // A's END is followed by a CR, which is dropped and replaced by CR LF, so the piece equals its
  // input exactly.
  EXPECT_EQ(a, Out("A-MIB.my"));
  EXPECT_EQ("\nB-MIB DEFINITIONS ::= BEGIN\r\nEND\r\n", Out("B-MIB.my"));
}

// The first pass reports and skips names that hold a path separator, are "..", or hold a control
// byte, so no file is made for them anywhere.
TEST_F(DivideTest, ModuleNamesThatAreNoFileNamesAreLeftOut) {
  testing::internal::CaptureStderr();
  std::vector<std::string> listed;
  ASSERT_EQ(1, Divide("../../evil DEFINITIONS ::= BEGIN\nEND\n"
                      ".. DEFINITIONS ::= BEGIN\nEND\n"
                      "A\x01Z DEFINITIONS ::= BEGIN\nEND\n"
                      "A-MIB DEFINITIONS ::= BEGIN\nEND\n",
                      &listed));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ((std::vector<std::string>{"A-MIB.my"}), listed);
  EXPECT_EQ((std::vector<std::string>{"A-MIB.my", "mib.log"}), ListNames(out_));
  EXPECT_EQ((std::vector<std::string>{"f.txt"}), ListNames(in_));
  // The top of the temporary directory still holds only the run layout, so nothing escaped there
  // through "../../evil".
  EXPECT_EQ((std::vector<std::string>{"bin", "in", "mib", "out", "work"}), ListNames(tmp_.path()));
  EXPECT_FALSE(FileExists(tmp_.path() + "/../evil.my"));
  EXPECT_EQ(
      "f.txt: module \"../../evil\" is not processed because its name cannot be used as a "
      "file name.\n"
      "f.txt: module \"..\" is not processed because its name cannot be used as a file name.\n"
      "f.txt: module \"A\\x01Z\" is not processed because its name cannot be used as a file "
      "name.\n",
      err);
  EXPECT_EQ(0, RunState);
}

// The source may be reachable under a target's name (a link left in the output directory):
// the pieces still come from the untouched source.
TEST_F(DivideTest, SourceReachableAsATargetIsNotTruncated) {
  // out/A-MIB.my is a symbolic link to the source. A's piece is written to a scratch file and
  // moved over the link, so the source keeps every byte.
  const std::string text = "A-MIB DEFINITIONS ::= BEGIN\nEND\nB-MIB DEFINITIONS ::= BEGIN\nEND\n";
  WriteFile(in_ + "/f.txt", text);
  ASSERT_EQ(0, ::symlink((in_ + "/f.txt").c_str(), (out_ + "/A-MIB.my").c_str()));
  CMibFileDivide divide(in_ + "/f.txt", out_);
  ASSERT_EQ(1, divide.Execute());
  EXPECT_EQ(text, ReadFile(in_ + "/f.txt"));
  EXPECT_EQ("A-MIB DEFINITIONS ::= BEGIN\nEND\r\n", Out("A-MIB.my"));
  EXPECT_EQ("B-MIB DEFINITIONS ::= BEGIN\nEND\r\n", Out("B-MIB.my"));
}

TEST_F(DivideTest, TargetThatCannotBeCreatedStopsTheDivideAndKeepsEarlierPieces) {
  // The directory sits where B-MIB's scratch file would be opened, so fopen fails with EISDIR
  // (21), yet the report names the target. DivideMibFile stops there, so A stays written and C is
  // never reached.
  MakeDirs(out_ + "/B-MIB.my.part");  // in the way of the second piece
  ASSERT_EQ(0, Divide("A-MIB DEFINITIONS ::= BEGIN\nEND\nB-MIB DEFINITIONS ::= BEGIN\nEND\n"
                      "C-MIB DEFINITIONS ::= BEGIN\nEND\n"));
  EXPECT_EQ(kRunFileOpen, RunState);
  EXPECT_EQ("file=" + out_ + "/B-MIB.my, err=21: Is a directory", ResultDetail);
  EXPECT_EQ("A-MIB DEFINITIONS ::= BEGIN\nEND\r\n", Out("A-MIB.my"));
  EXPECT_FALSE(FileExists(out_ + "/B-MIB.my"));
  EXPECT_FALSE(FileExists(out_ + "/C-MIB.my"));
}

// OpenDivideMibFile's fopen fails with ENOENT, and the diagnostic text begins with the fopen line.
TEST_F(DivideTest, UnreadableSourceFails) {
  CMibFileDivide divide(in_ + "/missing.txt", out_);
  EXPECT_EQ(0, divide.Execute());
  EXPECT_EQ(kRunFileOpen, RunState);
  EXPECT_EQ("file=" + in_ + "/missing.txt, err=2: No such file or directory", ResultDetail);
  EXPECT_EQ(0u, DiagText.find("fopen File = " + in_ + "/missing.txt errno = 2 FILE = "));
}

TEST_F(DivideTest, LogThatCannotBeOpenedFails) {
  // Execute succeeds, but the RegularizeLog opened for this one record cannot create a file in a
  // missing directory, so Divide returns 0.
  theMibChktbl.m_strLogFile = out_ + "/no-such-dir/mib.log";
  EXPECT_EQ(0, Divide("A-MIB DEFINITIONS ::= BEGIN\nEND\nB-MIB DEFINITIONS ::= BEGIN\nEND\n"));
  EXPECT_EQ(kRunFileOpen, RunState);
  EXPECT_EQ("file=" + out_ + "/no-such-dir/mib.log, err=2: No such file or directory",
            ResultDetail);
}

// PrintDiag reaches stdout only in DebugMode and adds a newline of its own, which is why each line
// ends in two.
TEST_F(DivideTest, RecordOnTheConsoleOnlyInDebugMode) {
  WriteFile(in_ + "/f.txt", "A-MIB DEFINITIONS ::= BEGIN\nEND\nB-MIB DEFINITIONS ::= BEGIN\nEND\n");
  CMibFileDivide divide(in_ + "/f.txt", out_);
  ASSERT_EQ(1, divide.Execute());
  testing::internal::CaptureStdout();
  divide.PrintResult();
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  DebugMode = 1;
  testing::internal::CaptureStdout();
  divide.PrintResult();
  EXPECT_EQ(
      "Divide Mib File : f.txt\n\n"
      "                 +-> A-MIB.my\n\n"
      "                 +-> B-MIB.my\n\n"
      "\n\n",
      testing::internal::GetCapturedStdout());
}

}  // namespace
