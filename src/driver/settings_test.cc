// POSIX only: the registry is the .reg stand-in; scripts/test_windows.sh covers the real registry
// under Wine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "base/run_state.h"
#include "driver/driver.h"
#include "testing/test_support.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

const char kMain[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Kestrane\\CurrentVersion]\n";
const char kCluster[] =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Kestrane\\CurrentVersion\\Cluster]\n";

// Each test starts from a reset run state with DebugMode on, under a temporary root: inst has a
// mib subdirectory, nomib has none, and prog, set as ProgramDir, is never created.
class SetParamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRunState();
    DebugMode = 1;
    ProgramDir = dir_.Sub("prog");
    mkdir(dir_.Sub("inst").c_str(), 0777);
    mkdir(dir_.Sub("inst/mib").c_str(), 0777);
    mkdir(dir_.Sub("nomib").c_str(), 0777);
  }
  void TearDown() override {
    // Removes the registry variable so that a later test does not read this test's file.
    unsetenv("KVQO_REGISTRY");
    ResetRunState();
  }
  void Registry(const std::string& body) {
    // Each call rewrites the same r.reg with a REGEDIT4 header and points KVQO_REGISTRY at it.
    WriteFile(dir_.Sub("r.reg"), "REGEDIT4\n" + body);
    setenv("KVQO_REGISTRY", dir_.Sub("r.reg").c_str(), 1);
  }
  std::string Run() {
    // Traces, diagnostics and debug paths all go to stdout and are captured here; every call must
    // also return 1.
    testing::internal::CaptureStdout();
    EXPECT_EQ(SetParam("/in", "/o"), 1);
    return testing::internal::GetCapturedStdout();
  }
  // Replaces the LINE numbers so that the expected traces stay readable.
  static std::string NoLines(const std::string& s) {
    return std::regex_replace(s, std::regex(" LINE = [0-9]+"), " LINE = N");
  }
  std::string Paths(const std::string& mib) {
    // The expected tail of every run: the mib directory, "/in", "/o", the log and error paths,
    // then the closing trace.
    return mib + "\n/in\n/o\n/o/mib.log\n/o/mib.err\nEnd SetParam()\n";
  }
  TempDir dir_;
};

TEST_F(SetParamTest, NoRegistryFallsBackToProgramDir) {
  // A registry file that does not exist makes the main key fail to open, so both fallback lines
  // appear.
  setenv("KVQO_REGISTRY", dir_.Sub("missing.reg").c_str(), 1);
  EXPECT_EQ(NoLines(Run()),
            "Call SetParam()\nRegOpenKeyEx ret = 2 FILE = settings.cc LINE = N\n"
            "szBuff=" +
                ProgramDir + " FILE = settings.cc LINE = N\n" + Paths(ProgramDir + "/mib"));
  EXPECT_EQ(theMibChktbl.GetMibDir(), ProgramDir + "/mib");
  EXPECT_EQ(theMibChktbl.GetInputDir(), "/in");
  EXPECT_EQ(theMibChktbl.GetOutputDir(), "/o");
  EXPECT_EQ(theMibChktbl.GetLogFile(), "/o/mib.log");
  EXPECT_EQ(theMibChktbl.GetErrFile(), "/o/mib.err");
}

TEST_F(SetParamTest, KeysAndValues) {
  const std::string inst = dir_.Sub("inst"), nomib = dir_.Sub("nomib");
  struct Case {
    std::string registry;
    std::string diag;  // "" = no fallback line
    std::string mib;
  } cases[] = {
      {std::string(kMain) + "\"DM FullPathName\"=\"" + inst + "\"\n", "", inst + "/mib"},
      {std::string(kCluster) + "\"Cluster DM FullPathName\"=\"" + inst + "\"\n", "", inst + "/mib"},
      // The cluster key wins even without its value; the main key is not consulted.
      {std::string(kCluster) + kMain + "\"DM FullPathName\"=\"" + inst + "\"\n",
       "RegQueryValueEx ret = 2", ProgramDir + "/mib"},
      {std::string(kMain) + "\"Other\"=\"x\"\n", "RegQueryValueEx ret = 2", ProgramDir + "/mib"},
      {std::string(kMain) + "\"DM FullPathName\"=\"" + std::string(260, 'x') + "\"\n",
       "RegQueryValueEx ret = 234", ProgramDir + "/mib"},
      // A directory without mib falls back silently.
      {std::string(kMain) + "\"DM FullPathName\"=\"" + nomib + "\"\n", "", ProgramDir + "/mib"},
  };
  // Each case expects the opening trace, then the reason and szBuff lines only when diag is set,
  // then the path list.
  for (const auto& c : cases) {
    Registry(c.registry);
    std::string want = "Call SetParam()\n";
    if (!c.diag.empty()) {
      want += c.diag + " FILE = settings.cc LINE = N\nszBuff=" + ProgramDir +
              " FILE = settings.cc LINE = N\n";
    }
    want += Paths(c.mib);
    EXPECT_EQ(NoLines(Run()), want) << c.registry;
  }
}

TEST_F(SetParamTest, SilentWithoutDebugMode) {
  DebugMode = 0;
  setenv("KVQO_REGISTRY", dir_.Sub("missing.reg").c_str(), 1);
  // With DebugMode 0 the test expects empty stdout, even though the missing registry still forces
  // the fallback.
  EXPECT_EQ(Run(), "");
}

}  // namespace
