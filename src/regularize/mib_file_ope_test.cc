/*
 * Tests the plain copy of a file already named after its module. It checks that the source's bytes
 * and modification time are kept over a longer leftover target, that nothing is logged, that a
 * missing source reports both paths and leaves no scratch file, and that the trace line appears in
 * debug mode.
 */
#include "regularize/mib_file_ope.h"
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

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

class CopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dirs_ = std::make_unique<testing_support::RunLayout>(tmp_.path());
    in_ = dirs_->in;
    out_ = dirs_->out;
  }
  void TearDown() override { ResetRunState(); }

  testing_support::TempDir tmp_;
  std::unique_ptr<testing_support::RunLayout> dirs_;
  std::string in_, out_;
};

TEST_F(CopyTest, CopiesUnderTheSameNameKeepingBytesAndTimeAndLogsNothing) {
  // The trailing 0x1A byte must come through like any other byte.
  const std::string text = "IF-MIB DEFINITIONS ::= BEGIN\r\nEND\r\n\x1a";
  WriteFile(in_ + platform::kPathSepStr + "IF-MIB.my", text);
  struct utimbuf times = {1000000000, 1000000000};
  ASSERT_EQ(0, ::utime((in_ + platform::kPathSepStr + "IF-MIB.my").c_str(), &times));
  // The leftover is longer than the new text, so any of its tail left in the output would show
  // that the target was written into rather than replaced.
  WriteFile(out_ + platform::kPathSepStr + "IF-MIB.my",
            "left by an earlier run, longer than the new text\n");

  CMibFileOpe ope(in_ + platform::kPathSepStr + "IF-MIB.my", out_);
  EXPECT_EQ(in_ + platform::kPathSepStr + "IF-MIB.my", ope.GetMibFile());
  EXPECT_EQ(out_, ope.GetOutputDir());
  ASSERT_EQ(1, ope.Execute());
  ope.PrintResult();
  ASSERT_EQ(1, ope.WriteLog());

  EXPECT_EQ(text, ReadFile(out_ + platform::kPathSepStr + "IF-MIB.my"));
  struct stat st;
  ASSERT_EQ(0, ::stat((out_ + platform::kPathSepStr + "IF-MIB.my").c_str(), &st));
  // The target gets the source's modification time even though an older file stood there before.
  EXPECT_EQ(1000000000, st.st_mtime);
  // Neither a scratch file nor mib.log is present, because the base WriteLog writes nothing.
  EXPECT_EQ((std::vector<std::string>{"IF-MIB.my"}), ListNames(out_));
  EXPECT_EQ(text, ReadFile(in_ + platform::kPathSepStr + "IF-MIB.my"));
}

TEST_F(CopyTest, FailedCopyReportsBothPaths) {
  CMibFileOpe ope(in_ + platform::kPathSepStr + "IF-MIB.my", out_);
  // The source is missing, so the copy fails with ENOENT before any rename.
  EXPECT_EQ(0, ope.CopyMibFile());
  EXPECT_EQ(kRunFileCopy, RunState);
  EXPECT_EQ("from=" + in_ + platform::kPathSepStr + "IF-MIB.my,to=" + out_ + platform::kPathSepStr +
                "IF-MIB.my,err=2: No such file or directory",
            ResultDetail);
  // The diagnostic names the reporting source file by its base name, followed by the line.
  EXPECT_EQ(0u, DiagText.find("CopyFile " + in_ + platform::kPathSepStr + "IF-MIB.my " + out_ +
                              platform::kPathSepStr +
                              "IF-MIB.my errcode = 2 FILE = mib_file_ope.cc LINE = "));
  EXPECT_TRUE(ListNames(out_).empty());  // no scratch file left behind
}

TEST_F(CopyTest, TraceLineInDebugMode) {
  WriteFile(in_ + platform::kPathSepStr + "IF-MIB.my", "x");
  // DebugMode sends PrintDiag to stdout with a newline appended.
  DebugMode = 1;
  testing::internal::CaptureStdout();
  CMibFileOpe ope(in_ + platform::kPathSepStr + "IF-MIB.my", out_);
  ASSERT_EQ(1, ope.Execute());
  EXPECT_EQ("CopyFile " + in_ + platform::kPathSepStr + "IF-MIB.my to " + out_ +
                platform::kPathSepStr + "IF-MIB.my\n",
            testing::internal::GetCapturedStdout());
}

}  // namespace
