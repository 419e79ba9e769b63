/*
 * Tests ParseCommandLine by passing it argument lists after a fixed program name, then checking
 * its return value and the directory, flag and job variables it fills. ResetRunState runs before
 * each parse and at the end of each test, so values left by one case cannot affect the next. POSIX
 * and Windows get separate tables because their option prefixes and path forms differ. Further
 * tests check that another name for the input directory is refused, and that ProgramDirOf cuts a
 * path at its last separator.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/run_state.h"
#include "driver/driver.h"
#include "testing/test_support.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// One command line and what parsing it should give; in, out and work are compared only when ok is
// 1.
struct Case {
  std::vector<const char*> args;  // after the program name
  // Expected return of ParseCommandLine: 1 accepts the line, 0 refuses it.
  int ok;
  std::string in, out, work;  // expected full paths when ok
  // These default to 0, so most rows leave them out; {"/in", "-nowait"} sets debug 0 and no_wait
  // 1.
  int debug = 0;
  int no_wait = 0;
};

// Parses each case's command line and compares the outcome and the resolved directories.
template <std::size_t N>
void CheckCases(const Case (&cases)[N]) {
  for (const auto& c : cases) {
    // Clears the values a previous case set, so a leftover directory cannot make a case pass or
    // trip the one-directory-of-each-kind refusal.
    ResetRunState();
    // The program name takes argv[0], as main would receive it.
    std::vector<const char*> argv = {"KvQoMibchk"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string shown;
    // Each argument is cut to 40 characters, so the 5000-character case does not flood the failure
    // message.
    for (const char* a : c.args) shown += std::string(a).substr(0, 40) + " ";
    ASSERT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data()), c.ok) << shown;
    // A refused line fills nothing worth comparing.
    if (!c.ok) continue;
    EXPECT_EQ(InputMibDir, c.in) << shown;
    EXPECT_EQ(OutputMibDir, c.out) << shown;
    EXPECT_EQ(WorkDir, c.work) << shown;
    EXPECT_EQ(DebugMode, c.debug) << shown;
    EXPECT_EQ(NoWait, c.no_wait) << shown;
  }
  // Leaves the state cleared for the tests that follow.
  ResetRunState();
}

#ifndef _WIN32
// Absolute paths begin with "/" here, and only "-" introduces an option.
std::string Cwd() {
  char buf[4096];
  // getcwd returns null when the path does not fit in 4096 bytes; the empty result then makes the
  // relative cases fail rather than pass.
  return getcwd(buf, sizeof buf) ? buf : "";
}

TEST(ParseCommandLineTest, Grammar) {
  // Relative paths resolve against this directory, and a trailing separator is dropped: "rel/in/"
  // becomes cwd + "/rel/in".
  const std::string cwd = Cwd();
  const std::string too_long = "/" + std::string(5000, 'a');
  // A value may be attached to its option: "-Oo" gives "o" relative to cwd, and "-out" is -o with
  // "ut". Without -o or -w, the defaults are in/out and in/work.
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
      // One directory of each kind: a second one is refused, not taken in place of the first.
      {{"/in", "-o", "/a", "-o", "/b"}, 0, "", "", ""},
      {{"/in", "-o/a", "-O/b"}, 0, "", "", ""},
      {{"/in", "-w", "/a", "-w/b"}, 0, "", "", ""},
      {{"/in", "-o", "/a", "-w", "/b", "-o", "/a"}, 0, "", "", ""},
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
  CheckCases(cases);
}

#else
// "/" introduces an option as well as "-"; paths take drive letters and "\" or "/".
TEST(ParseCommandLineWindowsTest, SlashOptionsAndDriveLetters) {
  // 303 characters, longer than MAX_PATH (260).
  const std::string too_long = "C:\\" + std::string(300, 'a');
  const Case cases[] = {
      {{"C:\\in"}, 1, "C:\\in", "C:\\in\\out", "C:\\in\\work"},
      {{"C:/in/"}, 1, "C:\\in", "C:\\in\\out", "C:\\in\\work"},
      {{"C:\\in", "/d"}, 1, "C:\\in", "C:\\in\\out", "C:\\in\\work", 1},
      {{"/D", "C:\\in"}, 1, "C:\\in", "C:\\in\\out", "C:\\in\\work", 1},
      {{"C:\\in", "/NoWait"}, 1, "C:\\in", "C:\\in\\out", "C:\\in\\work", 0, 1},
      {{"C:\\in", "-oC:\\x"}, 1, "C:\\in", "C:\\x", "C:\\in\\work"},
      {{"C:\\in", "/OC:\\x", "/wD:\\y"}, 1, "C:\\in", "C:\\x", "D:\\y"},
      {{"C:\\in", "/o", "C:\\x", "/W", "C:\\y\\..\\z"}, 1, "C:\\in", "C:\\x", "C:\\z"},
      {{"C:\\in", "/dx"}, 0, "", "", ""},
      {{"C:\\in", "/o"}, 0, "", "", ""},
      {{"C:\\in", "/o", "/w", "C:\\x"}, 0, "", "", ""},
      // A path that begins with "/" is an option here.
      {{"/in"}, 0, "", "", ""},
      {{"C:\\in", "/o", "C:\\in\\.\\"}, 0, "", "", ""},
      // Too long for the platform: refused, never cut.
      {{too_long.c_str()}, 0, "", "", ""},
  };
  CheckCases(cases);
}

#endif  // _WIN32

TEST(ParseCommandLineTest, CompileJobs) {
  // Each pair is an argument list and the expected CompileJobs. The value is 0 without -j, and
  // both the attached "-j1" and the upper-case "-J" are accepted.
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
  // Only "in" is created; "other" does not need to exist.
  testing_support::MakeDirs(t.Sub("in"));
#ifdef _WIN32
  // The file system ignores case.
  const std::string alias = t.Sub("IN");
#else
  // The test stops if the link cannot be made, since the alias cases would then check nothing.
  ASSERT_EQ(symlink(t.Sub("in").c_str(), t.Sub("alias").c_str()), 0);
  const std::string alias = t.Sub("alias");
#endif
  const std::string in = t.Sub("in"), other = t.Sub("other");
  // Each line is refused because the alias resolves to the input directory although the strings
  // differ, so the check goes by the file system and not by text alone.
  const std::vector<std::vector<const char*>> rejected = {
      {in.c_str(), "-o", alias.c_str()},
      {in.c_str(), "-w", alias.c_str()},
      {in.c_str(), "-o", other.c_str(), "-w", alias.c_str()},
  };
  for (const auto& args : rejected) {
    ResetRunState();
    std::vector<const char*> argv = {"KvQoMibchk"};
    argv.insert(argv.end(), args.begin(), args.end());
    // args.back() names the alias in the failure message.
    EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data()), 0) << args.back();
  }
  ResetRunState();
}

#ifndef _WIN32
TEST(ProgramDirTest, CutsAtLastSeparator) {
  // The result is the part before the last "/"; a file at the root gives an empty string.
  EXPECT_EQ(ProgramDirOf("/opt/k/bin/KvQoMibchk"), "/opt/k/bin");
  EXPECT_EQ(ProgramDirOf("/KvQoMibchk"), "");
  EXPECT_EQ(ProgramDirOf("KvQoMibchk"), "KvQoMibchk");
}
#else
TEST(ProgramDirTest, CutsAtLastSeparator) {
  EXPECT_EQ(ProgramDirOf("C:\\Program Files\\k\\bin\\KvQoMibchk.exe"), "C:\\Program Files\\k\\bin");
  // The result keeps the "\" after the drive letter, unlike the POSIX root case, which gives "".
  EXPECT_EQ(ProgramDirOf("C:\\KvQoMibchk.exe"), "C:\\");
  EXPECT_EQ(ProgramDirOf("KvQoMibchk.exe"), "KvQoMibchk.exe");
}
#endif  // _WIN32

}  // namespace
