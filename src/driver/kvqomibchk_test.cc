// POSIX only: runs the built tool as a child process with a .reg stand-in and permissions.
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

// This is the usage line printed after a rejected command line. Unlike the first line of --help,
// it has no program name.
const char kUsage[] =
    "usage: InputMibDir [-o OutputMibDir] [-w WorkDir] [-l LibDir]... [-j N] [-nowait] "
    "[-noserver] [-workers] [-rebuild] [-d] [--summary]\n";

// Each test gets a fresh installation with one compiled module, a registry file naming it, and an
// empty input directory "in".
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An installation with one compiled module, named by a registry file of our own.
    MakeDirs(dir_.Sub("inst/mib"));
    WriteFile(dir_.Sub("inst/mib/ACME-SMI.DEFS"), "-- compiled\n");
    // The "DM FullPathName" value points at inst. The trace in DebugTraceAndComplete shows the
    // tool then reads inst/mib.
    WriteFile(dir_.Sub("reg.reg"),
              "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Kestrane\\CurrentVersion]\n"
              "\"DM FullPathName\"=\"" +
                  dir_.Sub("inst") + "\"\n");
    MakeDirs(dir_.Sub("in"));
  }
  // The second insert at the front puts as_user_ before the program, so the command line is
  // as_user_, program, args. An empty registry selects the fixture's own reg.reg.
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
  // The path is 5001 characters long.
  const std::string too_long = "/" + std::string(5000, 'a');
  // One line saying what is wrong, then the usage line with every option.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "no input directory given"},
      {{"-d"}, "no input directory given"},
      {{in, in + "2"}, "more than one input directory: " + in + "2"},
      {{in, "-o"}, "missing value after -o"},
      {{in, "-o", "-w", "x"}, "missing value after -o (found option -w)"},
      {{in, "-dx"}, "unknown option -dx"},
      {{in, "-x"}, "unknown option -x"},
      {{in, "-o", in}, "output directory equal to input directory"},
      {{in, "-o", dir_.Sub("x"), "-w", dir_.Sub("x")}, "work directory equal to output directory"},
      {{in, "-w", in}, "work directory equal to input directory"},
      {{too_long}, "directory path too long: " + too_long},
      {{in, "-j", "0"}, "-j needs a number of compilers from 1 to 256, not \"0\""},
      {{in, "-j257"}, "-j needs a number of compilers from 1 to 256, not \"257\""},
      {{in, "-jx"}, "-j needs a number of compilers from 1 to 256, not \"x\""},
      {{in, "-j"}, "missing value after -j"},
      {{in, "-o", dir_.Sub("a"), "-o", dir_.Sub("b")},
       "more than one output directory: " + dir_.Sub("b")},
      {{in, "-w" + dir_.Sub("a"), "-W" + dir_.Sub("b")},
       "more than one work directory: " + dir_.Sub("b")},
  };
  // Some cases matter. "-o" followed by another option is reported as a missing value, not taken
  // as the directory. Values may be glued to their option ("-j257", "-w<dir>"). "-W" counts as the
  // same option as "-w", so the last case reports a second work directory.
  for (const auto& [args, reason] : cases) {
    RunResult r = Tool(args);
    EXPECT_EQ(r.exit_code, 1);
    // Standard error must be exactly the reason, a line end, then the usage line, with nothing on
    // standard output.
    EXPECT_EQ(r.err, reason + "\n" + std::string(kUsage));
    EXPECT_EQ(r.out, "");
  }
}

// Help and version go to standard output with exit status 0, and the option names are matched in
// any case.
TEST_F(ToolTest, HelpAndVersion) {
  const std::string help =
      "usage: KvQoMibchk InputMibDir [-o OutputMibDir] [-w WorkDir] [-l LibDir]... [-j N] "
      "[-nowait] [-noserver] [-workers] [-rebuild] [-d] [--summary]\n"
      "  InputMibDir       directory of the MIB source files (only read)\n"
      "  -o OutputMibDir   <module>.my, mib.log, mib.err, mib-report.json (default "
      "InputMibDir/out)\n"
      "  -w WorkDir        compiled <MODULE>.DEFS and <MODULE>.MIB (default InputMibDir/work)\n"
      "  -l LibDir         a library of MIB files: the modules the input imports but lacks are "
      "taken from it (repeatable, searched in order)\n"
      "  -j N              run N compilers at once (default: the number of processors)\n"
      "  -nowait           exit at once when another run uses the directories (default: wait)\n"
      "  -noserver         compile each module in a compiler process of its own (default: one "
      "compiler keeps the modules it has read)\n"
      "  -workers          compile with N compiler processes that each compile module after "
      "module, instead of one compiler that keeps the modules it has read\n"
      "  -rebuild          compile every module again (default: keep the results of modules "
      "whose inputs did not change since the last run, as recorded in WorkDir/mib.state)\n"
      "  -d                trace every step on standard output\n"
      "  --summary         print the summary on standard error even when it is no terminal\n"
      "  --help            print this help and exit\n"
      "  --version         print the version and exit\n"
      "exit status:\n"
      "  0  the run completed (modules that failed to compile are reported in mib.log and "
      "mib.err)\n"
      "  1  the run stopped on an error, or the command line was rejected\n";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"--HELP"}, {"-H"}, {dir_.Sub("in"), "-o", "--Help"}}) {
    RunResult r = Tool(args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, help);
    EXPECT_EQ(r.err, "");
  }
  for (const char* version : {"--version", "--Version", "--VERSION"}) {
    RunResult r = Tool({version});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "KvQoMibchk 1.0.0\n");
    EXPECT_EQ(r.err, "");
  }
  // This run passes no registry: printing the help does not need one.
  RunResult r;
  // The help in Japanese for a Japanese locale.
  r = testing_support::Run({testing_support::BinaryDir() + "/bin/KvQoMibchk", "--help"},
                           {"LC_ALL=ja_JP.UTF-8"});
  EXPECT_EQ(r.exit_code, 0);
  // Only the first line is compared. The word "usage" is translated, while the program name and
  // the options stay as they are.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "使い方: KvQoMibchk InputMibDir [-o OutputMibDir] [-w WorkDir] [-l LibDir]... [-j N] "
            "[-nowait] [-noserver] [-workers] [-rebuild] [-d] [--summary]");
}

// Each bad directory stops the run with status 1 and one message on standard error, in English or
// in Japanese by LC_ALL.
TEST_F(ToolTest, DirectoryMessages) {
  const std::string in = dir_.Sub("in");
  // Regular files where directories are wanted, given and default ones.
  const std::string file = dir_.Sub("file");
  WriteFile(file, "x\n");
  const std::string in_with_files = dir_.Sub("in2");
  MakeDirs(in_with_files);
  // A regular file named out in the input directory makes the default output directory a
  // non-directory.
  WriteFile(in_with_files + "/out", "x\n");
  const std::string in_with_tmp_file = dir_.Sub("in3");
  MakeDirs(in_with_tmp_file + "/work");
  // A regular file at work/tmp is reported as the work directory, so the tool needs tmp to be a
  // directory inside it.
  WriteFile(in_with_tmp_file + "/work/tmp", "x\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
    // An empty locale adds nothing, so only the registry variable is set.
    std::string locale = "";
  } cases[] = {
      {{dir_.Sub("nope")},
       "Input directory doesn't exist. ( directory = " + dir_.Sub("nope") + " )\n"},
      {{dir_.Sub("nope")},
       "入力ディレクトリが存在しません。( directory = " + dir_.Sub("nope") + " )\n",
       "LC_ALL=ja_JP.UTF-8"},
      {{in, "-o", dir_.Sub("o")},
       "Output directory doesn't exist. ( directory = " + dir_.Sub("o") + " )\n"},
      {{in, "-w", dir_.Sub("w")},
       "Work directory doesn't exist. ( directory = " + dir_.Sub("w") + " )\n"},
      {{file}, "Input directory is not a directory. ( directory = " + file + " )\n"},
      {{file},
       "入力ディレクトリがディレクトリではありません。( directory = " + file + " )\n",
       "LC_ALL=ja_JP.UTF-8"},
      {{in, "-o", file}, "Output directory is not a directory. ( directory = " + file + " )\n"},
      {{in, "-w", file}, "Work directory is not a directory. ( directory = " + file + " )\n"},
      {{in_with_files},
       "Output directory is not a directory. ( directory = " + in_with_files + "/out )\n"},
      {{in_with_tmp_file},
       "Work directory is not a directory. ( directory = " + in_with_tmp_file + "/work/tmp )\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    // The command line is built here instead of through Tool because each case may add a locale.
    args.insert(args.begin(), testing_support::BinaryDir() + "/bin/KvQoMibchk");
    std::vector<std::string> env = {"KVQO_REGISTRY=" + dir_.Sub("reg.reg")};
    if (!c.locale.empty()) env.push_back(c.locale);
    RunResult r = testing_support::Run(args, env);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

// A run on an empty input directory exits 0 and prints nothing. It creates out and work, and
// leaves mib.lock, mib.state and tmp in work. A second run finds them and adds nothing.
TEST_F(ToolTest, DefaultDirectoriesCreatedOnceAndFound) {
  const std::string in = dir_.Sub("in");
  RunResult r = Tool({in});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ListNames(in), (std::vector<std::string>{"out", "work"}));
  EXPECT_EQ(ListNames(in + "/work"), (std::vector<std::string>{"mib.lock", "mib.state", "tmp"}));
  r = Tool({in});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ListNames(in + "/work"), (std::vector<std::string>{"mib.lock", "mib.state", "tmp"}));
}

TEST_F(ToolTest, DefaultOutputThatCannotBeWritten) {
  const std::string in = dir_.Sub("in");
  MakeDirs(in + "/out");
  // The default output directory exists but cannot be written.
  chmod((in + "/out").c_str(), 0555);
  // Root ignores permissions: the program runs as an unprivileged user then.
  std::string why;
  // RunAsUnprivilegedUser fills as_user_ with the words that Tool puts before the program. The
  // test stops, showing why, when that cannot be arranged.
  ASSERT_TRUE(testing_support::RunAsUnprivilegedUser(dir_.path(), &as_user_, &why)) << why;
  RunResult r = Tool({in});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Failed to create Output directory. ( directory = " + in + "/out )\n");
}

TEST_F(ToolTest, DebugTraceAndComplete) {
  const std::string in = dir_.Sub("in");
  // A "-d" before the input directory is accepted, and the equal directories are still rejected.
  RunResult r = Tool({"-d", in, "-o", dir_.Sub("in"), "-w", dir_.Sub("w")});
  EXPECT_EQ(r.err, std::string("output directory equal to input directory\n") + kUsage);
  MakeDirs(dir_.Sub("o"));
  MakeDirs(dir_.Sub("w"));
  // The upper-case -D, -O and -W are the same options as their lower-case forms.
  r = Tool({"-D", in, "-O", dir_.Sub("o"), "-W", dir_.Sub("w")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string& out = r.out;
  // Between SetParam lines the installation's mib directory comes from the registry. Between
  // LoadCompiledMib lines comes the module of the only .DEFS.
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
    // Each search starts where the last match began, so the lines must appear in this order.
    pos = at;
  }
  // The size test comes first because compare throws when its start position is past the end of a
  // shorter string.
  EXPECT_TRUE(out.size() >= 10 && out.compare(out.size() - 10, 10, "complete.\n") == 0) << out;
}

TEST_F(ToolTest, RegistryFallbackVisibleInTrace) {
  const std::string in = dir_.Sub("in");
  // The registry file named here does not exist.
  RunResult r = Tool({in, "-d"}, dir_.Sub("missing.reg"));
  const std::string prog_dir = testing_support::BinaryDir() + "/bin";
  // The file name and line number depend on the tool's source, so the pattern accepts any.
  EXPECT_TRUE(
      std::regex_search(r.out, std::regex("RegOpenKeyEx ret = 2 FILE = \\S+ LINE = \\d+\n")))
      << r.out;
  // Without the registry, the installation is taken from the program's own directory and its mib
  // subdirectory.
  EXPECT_NE(r.out.find("szBuff=" + prog_dir + " FILE = "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n" + prog_dir + "/mib\n"), std::string::npos) << r.out;
}

TEST_F(ToolTest, MibDirectoryWithoutDefsStopsTheRun) {
  const std::string in = dir_.Sub("in");
  // Removing the only .DEFS leaves inst/mib empty. The run then stops with status 1 and a message
  // naming that directory and the system's error text.
  std::remove(dir_.Sub("inst/mib/ACME-SMI.DEFS").c_str());
  RunResult r = Tool({in});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Failed to open directory. ( directory=" + dir_.Sub("inst/mib") +
                       ", err=2: No such file or directory )\n");
}

}  // namespace
