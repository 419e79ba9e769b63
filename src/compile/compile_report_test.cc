/*
 * Drives CreateCompileOrderFile end to end in a temporary run layout whose compiler is a shell
 * script. The script records each source it is given in a 'compiled' file and acts on A-MIB, B-MIB
 * and C-MIB through its exit code. The tests check the exact bytes of mib.log and mib.err and
 * which result files appear. They also check the RunState and detail left when a report file
 * cannot be opened or written. A missing 'compiled' file shows that no compiler ran.
 */
#include "compile/compile_report.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/run_state.h"
#include "testing/test_support.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::TextModeBytes;
using testing_support::WriteFile;

// The rule that frames each heading in mib.log and closes each block in mib.err.
const std::string kRule = "----------------------------------------------------------";

// A run layout with a stand-in compiler that acts on the module it is given:
// A-MIB compiles, B-MIB fails with a report, C-MIB compiles with warnings.
class CompileReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::RunLayout dirs(root_.path());
    const std::string compiler = root_.Sub("bin/mosy");
    // The script takes the defs path as $2 and the source as $3, and its report path is $2 with
    // .DEFS swapped for .err. A-MIB writes defs and exits 0. B-MIB writes only a report and exits
    // 1. C-MIB writes both and exits 8. Any other source exits 42.
    WriteFile(compiler,
              "#!/bin/sh\n"
              "echo \"$3\" >> '" +
                  root_.Sub("compiled") +
                  "'\n"
                  "REPORT=\"${2%.DEFS}.err\"\n"
                  "case \"$3\" in\n"
                  "*/A-MIB.my) printf '%s\\n' '-- A' > \"$2\"; exit 0 ;;\n"
                  "*/B-MIB.my) printf 'B-MIB.my: 7: syntax error\\n' > \"$REPORT\"; exit 1 ;;\n"
                  "*/C-MIB.my) printf 'C-MIB.my: 2: warning' > \"$REPORT\"\n"
                  "            printf '%s\\n' '-- C' > \"$2\"; exit 8 ;;\n"
                  "esac\n"
                  "exit 42\n");
    std::filesystem::permissions(compiler, std::filesystem::perms::owner_all);
    for (const char* m : {"A-MIB", "B-MIB", "C-MIB"}) {
      WriteFile(OutputMibDir + platform::kPathSepStr + m + ".my",
                std::string(m) + " DEFINITIONS ::= BEGIN\nEND\n");
    }
  }
  void TearDown() override { ResetRunState(); }

  static CMibInfo Imports(std::vector<std::string> names) {
    CMibInfo info;
    info.m_lstImport = std::move(names);
    return info;
  }

  TempDir root_;
};

#ifndef _WIN32
// The stand-in compiler is a shell script: POSIX only.
TEST_F(CompileReportTest, TwoLevelsAndUndefinedModules) {
  // Both reports start with content from an earlier run, and the run must append after it.
  WriteFile(theMibChktbl.GetLogFile(), TextModeBytes("Change File Name : a.txt --> A-MIB.my\n\n"));
  // mib.err is compared as raw bytes with CRLF line ends, while mib.log goes through
  // TextModeBytes.
  WriteFile(theMibChktbl.GetErrFile(), "[OLD-MIB]\r\nearlier run\r\n" + kRule + "\r\n");
  // Two levels: A-MIB and B-MIB form Compile No.1 and C-MIB forms Compile No.2.
  CompileOrderArray array = {{"A-MIB", "B-MIB"}, {"C-MIB"}};
  WorkingMap map;
  // D-MIB and G-MIB are in no level, so they land under Undefined Mib with each import marked Not
  // Found.
  map["D-MIB"] = Imports({"E-MIB", "F-MIB"});
  map["G-MIB"] = Imports({"D-MIB"});

  EXPECT_EQ(CreateCompileOrderFile(array, map), 1);
  EXPECT_EQ(RunState, 0);
  EXPECT_EQ(ReadFile(theMibChktbl.GetLogFile()),
            TextModeBytes("Change File Name : a.txt --> A-MIB.my\n\n" + kRule +
                          "\n"
                          "                      Compile No.1\n" +
                          kRule +
                          "\n"
                          "A-MIB [OK]\n"
                          "B-MIB [NG]\n"
                          "\n\n" +
                          kRule +
                          "\n"
                          "                      Compile No.2\n" +
                          kRule +
                          "\n"
                          "C-MIB [OK]\n"
                          "\n\n" +
                          kRule +
                          "\n"
                          "                      Undefined Mib\n" +
                          kRule +
                          "\n"
                          "Undefined --> D-MIB\n"
                          "Not Found     +-> E-MIB\n"
                          "Not Found     +-> F-MIB\n"
                          "\n"
                          "Undefined --> G-MIB\n"
                          "Not Found     +-> D-MIB\n"
                          "\n"));
  // B-MIB's report already ends in a newline, so its block shows "\n\r\n", while C-MIB's warning
  // gets only the CRLF. C-MIB exited 8 yet reads [OK] in mib.log, and its warning still gets a
  // block.
  EXPECT_EQ(ReadFile(theMibChktbl.GetErrFile()), "[OLD-MIB]\r\nearlier run\r\n" + kRule + "\r\n" +
                                                     "[B-MIB]\r\n"
                                                     "B-MIB.my: 7: syntax error\n\r\n" +
                                                     kRule + "\r\n" +
                                                     "[C-MIB]\r\n"
                                                     "C-MIB.my: 2: warning\r\n" +
                                                     kRule + "\r\n");
  // A-MIB's result is checked as .MIB and C-MIB's as .DEFS; B-MIB failed, so no .DEFS is left for
  // it.
  EXPECT_TRUE(FileExists(WorkDir + platform::kPathSepStr + "A-MIB.MIB"));
  EXPECT_TRUE(FileExists(WorkDir + platform::kPathSepStr + "C-MIB.DEFS"));
  EXPECT_FALSE(FileExists(WorkDir + platform::kPathSepStr + "B-MIB.DEFS"));
  EXPECT_EQ(ConvertWarning, 1);  // left by the last module
}

#endif  // _WIN32

TEST_F(CompileReportTest, NoModuleAtAll) {
  // With no levels and no leftovers, mib.log is still created empty, while mib.err is never
  // created.
  EXPECT_EQ(CreateCompileOrderFile({}, {}), 1);
  EXPECT_EQ(ReadFile(theMibChktbl.GetLogFile()), TextModeBytes(""));
  EXPECT_TRUE(FileExists(theMibChktbl.GetLogFile()));
  EXPECT_FALSE(FileExists(theMibChktbl.GetErrFile()));
  EXPECT_FALSE(FileExists(root_.Sub("compiled")));
}

// Two modules that import each other reach no compile level, so only the Undefined Mib section is
// written and nothing is compiled.
TEST_F(CompileReportTest, AllModulesLeftOver) {
  WorkingMap map;
  map["X-MIB"] = Imports({"Y-MIB"});
  map["Y-MIB"] = Imports({"X-MIB"});
  EXPECT_EQ(CreateCompileOrderFile({}, map), 1);
  EXPECT_EQ(ReadFile(theMibChktbl.GetLogFile()),
            TextModeBytes(kRule +
                          "\n"
                          "                      Undefined Mib\n" +
                          kRule +
                          "\n"
                          "Undefined --> X-MIB\n"
                          "Not Found     +-> Y-MIB\n"
                          "\n"
                          "Undefined --> Y-MIB\n"
                          "Not Found     +-> X-MIB\n"
                          "\n"));
  EXPECT_FALSE(FileExists(root_.Sub("compiled")));
}

TEST_F(CompileReportTest, ReportThatCannotBeOpenedCompilesNothing) {
  // A log path under a missing directory makes fopen fail with errno 2 before any module is
  // compiled.
  theMibChktbl.m_strLogFile = root_.Sub("missing/mib.log");
  EXPECT_EQ(CreateCompileOrderFile({{"A-MIB"}}, {}), 0);
  EXPECT_EQ(RunState, 3);
  EXPECT_EQ(ResultDetail,
            "file=" + root_.Sub("missing/mib.log") + ", err=2: No such file or directory");
  // rfind with position 0 tests a prefix: the diagnostic must start with this text, whatever line
  // number follows.
  EXPECT_EQ(DiagText.rfind("fopen File = " + root_.Sub("missing/mib.log") +
                               " errno = 2 FILE = compile_queue.cc LINE = ",
                           0),
            0u)
      << DiagText;
  EXPECT_FALSE(FileExists(root_.Sub("compiled")));
}

// A report that cannot be written ends the run: a block or a line lost without a word
// would pass the run off as complete.
TEST_F(CompileReportTest, ReportFilesThatCannotBeWrittenEndTheRun) {
  const std::string log = theMibChktbl.GetLogFile();
  {
    SCOPED_TRACE("mib.err cannot be opened");
    theMibChktbl.m_strErrFile = root_.Sub("missing/mib.err");
    // B-MIB comes first, so its failure is the first thing needing mib.err; the log keeps its [NG]
    // line, and A-MIB never appears.
    EXPECT_EQ(CreateCompileOrderFile({{"B-MIB", "A-MIB"}}, {}), 0);
    EXPECT_EQ(RunState, 3);
    EXPECT_EQ(ResultDetail,
              "file=" + root_.Sub("missing/mib.err") + ", err=2: No such file or directory");
    EXPECT_EQ(ReadFile(log), TextModeBytes(kRule + "\n                      Compile No.1\n" +
                                           kRule + "\nB-MIB [NG]\n"));
  }
  // Writes to /dev/full fail with ENOSPC, which tests a full disk without filling one.
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  {
    SCOPED_TRACE("mib.err on a full disk");
    RunState = 0;
    std::remove(log.c_str());
    theMibChktbl.m_strErrFile = "/dev/full";
    // A-MIB needs no block, so C-MIB's warning is the first write to mib.err; that write fails
    // with RunState 9, not the open failure's 3, and B-MIB never reaches the log.
    EXPECT_EQ(CreateCompileOrderFile({{"A-MIB", "C-MIB", "B-MIB"}}, {}), 0);
    EXPECT_EQ(RunState, 9);
    EXPECT_EQ(ResultDetail, "file=/dev/full, err=28: No space left on device");
    EXPECT_EQ(ReadFile(log), TextModeBytes(kRule + "\n                      Compile No.1\n" +
                                           kRule + "\nA-MIB [OK]\nC-MIB [OK]\n"));
  }
  {
    SCOPED_TRACE("mib.log on a full disk");
    RunState = 0;
    theMibChktbl.m_strErrFile = root_.Sub("mib.err");
    // Opening /dev/full succeeds, so the log fails on a write and gives RunState 9 rather than 3.
    theMibChktbl.m_strLogFile = "/dev/full";
    EXPECT_EQ(CreateCompileOrderFile({{"A-MIB"}}, {}), 0);
    EXPECT_EQ(RunState, 9);
    EXPECT_EQ(ResultDetail, "file=/dev/full, err=28: No space left on device");
  }
}

TEST_F(CompileReportTest, ModuleNameThatIsNoFileNameIsNotCompiled) {
  // A name containing a path separator is refused without running the compiler; it reads [NG] and
  // gets its own mib.err block.
  EXPECT_EQ(CreateCompileOrderFile({{"../A-MIB"}}, {}), 1);
  EXPECT_EQ(ReadFile(theMibChktbl.GetLogFile()),
            TextModeBytes(kRule + "\n                      Compile No.1\n" + kRule +
                          "\n../A-MIB [NG]\n\n\n"));
  EXPECT_EQ(
      ReadFile(theMibChktbl.GetErrFile()),
      "[../A-MIB]\r\n../A-MIB: the module name cannot be used as a file name\r\n" + kRule + "\r\n");
  EXPECT_FALSE(FileExists(root_.Sub("compiled")));
}

TEST_F(CompileReportTest, ModuleWhoseSourceIsMissingIsNg) {
  // A module whose .my file is absent under OutputMibDir is NG, and its block names the full
  // missing path.
  EXPECT_EQ(CreateCompileOrderFile({{"Z-MIB"}}, {}), 1);
  EXPECT_EQ(ReadFile(theMibChktbl.GetErrFile()), "[Z-MIB]\r\n" + OutputMibDir +
                                                     platform::kPathSepStr +
                                                     "Z-MIB.my not found\r\n" + kRule + "\r\n");
}

}  // namespace
