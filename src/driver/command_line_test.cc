// POSIX only: absolute paths begin with "/" and a symbolic link names the input directory; the
// Windows forms are in scripts/test_windows.sh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/run_state.h"
#include "driver/driver.h"
#include "testing/test_support.h"

namespace {

struct Case {
  std::vector<const char*> args;  // after the program name
  int ok;
  std::string in, out, work;  // expected full paths when ok
  int debug = 0;
  int no_wait = 0;
};

std::string Cwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "";
}

TEST(ParseCommandLineTest, Grammar) {
  const std::string cwd = Cwd();
  const std::string too_long = "/" + std::string(5000, 'a');
  const Case cases[] = {
      {{}, 0, "", "", ""},
      {{"-d"}, 0, "", "", ""},
      {{"-o", "/x"}, 0, "", "", ""},
      {{"/in", "/other"}, 0, "", "", ""},
      {{"/in", "-o"}, 0, "", "", ""},
      {{"/in", "-o", "-w", "x"}, 0, "", "", ""},
      {{"/in", "-dx"}, 0, "", "", ""},
      {{"/in", "-x"}, 0, "", "", ""},
      {{"/in"}, 1, "/in", "/in/out", "/in/work"},
      {{"/in", "-d"}, 1, "/in", "/in/out", "/in/work", 1},
      {{"/in", "-D"}, 1, "/in", "/in/out", "/in/work", 1},
      {{"/in", "-nowait"}, 1, "/in", "/in/out", "/in/work", 0, 1},
      {{"-NoWait", "/in", "-d"}, 1, "/in", "/in/out", "/in/work", 1, 1},
      {{"/in", "-nowaitx"}, 0, "", "", ""},
      {{"/in", "-o", "-nowait"}, 0, "", "", ""},
      {{"-o", "/o", "/in", "-w", "/w"}, 1, "/in", "/o", "/w"},
      {{"/in", "-O", "/o", "-W", "/w"}, 1, "/in", "/o", "/w"},
      {{"/in", "-o/o", "-w/w"}, 1, "/in", "/o", "/w"},
      {{"/in", "-Oo"}, 1, "/in", cwd + "/o", "/in/work"},
      {{"/in", "-out"}, 1, "/in", cwd + "/ut", "/in/work"},
      {{"/in", "-o", "/a", "-o", "/b"}, 1, "/in", "/b", "/in/work"},
      {{"rel/in/"}, 1, cwd + "/rel/in", cwd + "/rel/in/out", cwd + "/rel/in/work"},
      {{"/in/x/.."}, 1, "/in", "/in/out", "/in/work"},
      // Pairwise distinct after resolution.
      {{"/in", "-o", "/in"}, 0, "", "", ""},
      {{"/in", "-o", "/in/./"}, 0, "", "", ""},
      {{"/in", "-o", "/x", "-w", "/x"}, 0, "", "", ""},
      {{"/in", "-w", "/in"}, 0, "", "", ""},
      {{"/in", "-o", "/IN"}, 1, "/in", "/IN", "/in/work"},
      // Too long for the platform: refused, never cut.
      {{too_long.c_str()}, 0, "", "", ""},
  };
  for (const auto& c : cases) {
    ResetRunState();
    std::vector<const char*> argv = {"KvQoMibchk"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string shown;
    for (const char* a : c.args) shown += std::string(a).substr(0, 40) + " ";
    ASSERT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data()), c.ok) << shown;
    if (!c.ok) continue;
    EXPECT_EQ(InputMibDir, c.in) << shown;
    EXPECT_EQ(OutputMibDir, c.out) << shown;
    EXPECT_EQ(WorkDir, c.work) << shown;
    EXPECT_EQ(DebugMode, c.debug) << shown;
    EXPECT_EQ(NoWait, c.no_wait) << shown;
  }
  ResetRunState();
}

TEST(ParseCommandLineTest, CompileJobs) {
  for (const auto& [args, jobs] : std::vector<std::pair<std::vector<const char*>, int>>{
           {{"in"}, 0}, {{"in", "-j", "3"}, 3}, {{"in", "-j1"}, 1}, {{"-J", "256", "in"}, 256}}) {
    ResetRunState();
    std::vector<const char*> argv = {"KvQoMibchk"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data()), 1);
    EXPECT_EQ(CompileJobs, jobs);
  }
  ResetRunState();
}

TEST(ParseCommandLineTest, SameDirectoryUnderAnotherName) {
  testing_support::TempDir t;
  testing_support::MakeDirs(t.Sub("in"));
  ASSERT_EQ(symlink(t.Sub("in").c_str(), t.Sub("alias").c_str()), 0);
  const std::string in = t.Sub("in"), alias = t.Sub("alias"), other = t.Sub("other");
  const std::vector<std::vector<const char*>> rejected = {
      {in.c_str(), "-o", alias.c_str()},
      {in.c_str(), "-w", alias.c_str()},
      {in.c_str(), "-o", other.c_str(), "-w", alias.c_str()},
  };
  for (const auto& args : rejected) {
    ResetRunState();
    std::vector<const char*> argv = {"KvQoMibchk"};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data()), 0) << args.back();
  }
  ResetRunState();
}

TEST(ProgramDirTest, CutsAtLastSeparator) {
  EXPECT_EQ(ProgramDirOf("/opt/k/bin/KvQoMibchk"), "/opt/k/bin");
  EXPECT_EQ(ProgramDirOf("/KvQoMibchk"), "");
  EXPECT_EQ(ProgramDirOf("KvQoMibchk"), "KvQoMibchk");
}

}  // namespace
