// Runs the built program as a user would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <regex>
#include <string>
#include <vector>

#include "testing/test_support.h"

using testing_support::FileExists;
using testing_support::ListNames;
using testing_support::MakeDirs;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

const char kUsage[] = "usage: InputMibDir [-o OutputMibDir] [-w WorkDir] [-nowait]\n";

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An installation with one compiled module, named by a registry file of our own.
    MakeDirs(dir_.Sub("inst/mib"));
    WriteFile(dir_.Sub("inst/mib/ACME-SMI.DEFS"), "-- compiled\n");
    WriteFile(dir_.Sub("reg.reg"),
              "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Kestrane\\CurrentVersion]\n"
              "\"DM FullPathName\"=\"" +
                  dir_.Sub("inst") + "\"\n");
    MakeDirs(dir_.Sub("in"));
  }
  RunResult Tool(std::vector<std::string> args, const std::string& registry = "") {
    args.insert(args.begin(), testing_support::BinaryDir() + "/bin/KvQoMibchk");
    args.insert(args.begin(), as_user_.begin(), as_user_.end());
    return testing_support::Run(
        args, {"KVQO_REGISTRY=" + (registry.empty() ? dir_.Sub("reg.reg") : registry)});
  }
  TempDir dir_;
  std::vector<std::string> as_user_;  // words before the program, to run it as another user
};

TEST_F(ToolTest, BadCommandLinesPrintUsage) {
  const std::string in = dir_.Sub("in");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-d"},
      {in, in + "2"},
      {in, "-o"},
      {in, "-o", "-w", "x"},
      {in, "-dx"},
      {in, "-o", in},
      {in, "-o", dir_.Sub("x"), "-w", dir_.Sub("x")},
      {"/" + std::string(5000, 'a')},
  };
  for (const auto& args : cases) {
    RunResult r = Tool(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, kUsage);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(ToolTest, DirectoryMessages) {
  const std::string in = dir_.Sub("in");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{dir_.Sub("nope")},
       "Input directory doesn't exist. ( directory = " + dir_.Sub("nope") + " )\n"},
      {{in, "-o", dir_.Sub("o")},
       "Output directory doesn't exist. ( directory = " + dir_.Sub("o") + " )\n"},
      {{in, "-w", dir_.Sub("w")},
       "Work directory doesn't exist. ( directory = " + dir_.Sub("w") + " )\n"},
  };
  for (const auto& c : cases) {
    RunResult r = Tool(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(ToolTest, DefaultDirectoriesCreatedOnceAndFound) {
  const std::string in = dir_.Sub("in");
  RunResult r = Tool({in});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ListNames(in), (std::vector<std::string>{"out", "work"}));
  EXPECT_EQ(ListNames(in + "/work"), (std::vector<std::string>{"mib.lock", "tmp"}));
  r = Tool({in});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ListNames(in + "/work"), (std::vector<std::string>{"mib.lock", "tmp"}));
}

TEST_F(ToolTest, DefaultOutputThatCannotBeWritten) {
  const std::string in = dir_.Sub("in");
  MakeDirs(in + "/out");
  chmod((in + "/out").c_str(), 0555);
  // Root ignores permissions: the program runs as an unprivileged user then.
  std::string why;
  ASSERT_TRUE(testing_support::RunAsUnprivilegedUser(dir_.path(), &as_user_, &why)) << why;
  RunResult r = Tool({in});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Failed to create Output directory. ( directory = " + in + "/out )\n");
}

TEST_F(ToolTest, DebugTraceAndComplete) {
  const std::string in = dir_.Sub("in");
  RunResult r = Tool({"-d", in, "-o", dir_.Sub("in"), "-w", dir_.Sub("w")});
  EXPECT_EQ(r.err, kUsage);  // output equal to input
  MakeDirs(dir_.Sub("o"));
  MakeDirs(dir_.Sub("w"));
  r = Tool({"-D", in, "-O", dir_.Sub("o"), "-W", dir_.Sub("w")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string& out = r.out;
  const std::string in_order[] = {"Call SetParam()\n",
                                  dir_.Sub("inst/mib") + "\n",
                                  "End SetParam()\n",
                                  "Call LoadCompiledMib()\n",
                                  "ACME-SMI\n",
                                  "End LoadCompiledMib()\n",
                                  "Call RegularizesMibFile()\n",
                                  "End RegularizesMibFile()\n",
                                  "Call LoadMibInfoFromOutputDirMibFile()\n",
                                  "End LoadMibInfoFromOutputDirMibFile()\n",
                                  "Call GetCompileOrderArray()\n",
                                  "End GetCompileOrderArray()\n",
                                  "Call CreateCompileOrderFile()\n",
                                  "End CreateCompileOrderFile()\n"};
  std::size_t pos = 0;
  for (const std::string& want : in_order) {
    std::size_t at = out.find(want, pos);
    ASSERT_NE(at, std::string::npos) << "missing or out of order: " << want << "\n" << out;
    pos = at;
  }
  EXPECT_TRUE(out.size() >= 10 && out.compare(out.size() - 10, 10, "complete.\n") == 0) << out;
}

TEST_F(ToolTest, RegistryFallbackVisibleInTrace) {
  const std::string in = dir_.Sub("in");
  RunResult r = Tool({in, "-d"}, dir_.Sub("missing.reg"));
  const std::string prog_dir = testing_support::BinaryDir() + "/bin";
  EXPECT_TRUE(
      std::regex_search(r.out, std::regex("RegOpenKeyEx ret = 2 FILE = \\S+ LINE = \\d+\n")))
      << r.out;
  EXPECT_NE(r.out.find("szBuff=" + prog_dir + " FILE = "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n" + prog_dir + "/mib\n"), std::string::npos) << r.out;
}

TEST_F(ToolTest, MibDirectoryWithoutDefsStopsTheRun) {
  const std::string in = dir_.Sub("in");
  std::remove(dir_.Sub("inst/mib/ACME-SMI.DEFS").c_str());
  RunResult r = Tool({in});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Failed to open directory. ( directory=" + dir_.Sub("inst/mib") + ", err=2 )\n");
}

}  // namespace
