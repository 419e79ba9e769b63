// POSIX only: the POSIX implementation of the layer; platform_win32_test.cc tests the Windows one.
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "testing/test_support.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Expected results for relative inputs are built from the working directory, so the test holds
// wherever it runs. For example, with cwd "/home/u", "x/../../z" folds to "/home/z": rfind('/')
// cuts "/home/u" back to "/home", then "/z" is added. ".." at the root stays at "/".
TEST(FullPathTest, FoldsLexically) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string here = cwd;
  struct Case {
    std::string in, want;
  } cases[] = {
      {"/a/b/c", "/a/b/c"},
      {"/a//b///c/", "/a/b/c"},
      {"/a/./b/../c", "/a/c"},
      {"/..", "/"},
      {"/", "/"},
      {"/a/b/../../..", "/"},
      {"x/y", here + "/x/y"},
      {".", here},
      {"x/../../z", here.substr(0, here.rfind('/')) + "/z"},
  };
  for (const auto& c : cases) {
    std::string out;
    ASSERT_TRUE(platform::FullPath(c.in, &out)) << c.in;
    EXPECT_EQ(out, c.want.empty() ? "/" : c.want) << c.in;
  }
  std::string out;
  EXPECT_FALSE(platform::FullPath("", &out));
  // The input is "/" plus MaxPathLength()+1 letters, so MaxPathLength()+2 bytes in all; a result
  // longer than the limit must fail rather than be cut.
  EXPECT_FALSE(platform::FullPath("/" + std::string(platform::MaxPathLength() + 1, 'a'), &out));
}

// CutUtf8 keeps at most n bytes and backs off to a character boundary. With n = 4 the cut would
// fall after the first byte of the three-byte character starting at index 2, so only "ab" is kept.
// With n = 5 the character fits whole.
TEST(Utf8Test, CutNeverInsideACharacter) {
  EXPECT_EQ(platform::CutUtf8("abc", 5), "abc");
  EXPECT_EQ(platform::CutUtf8("abcdef", 3), "abc");
  EXPECT_EQ(platform::CutUtf8("ab\xE6\x97\xA5", 4), "ab");  // not into the 3-byte character
  EXPECT_EQ(platform::CutUtf8("ab\xE6\x97\xA5", 5), "ab\xE6\x97\xA5");
}

// Leading, doubled and trailing separators yield no empty entries. A space stays inside its entry,
// as "b c" shows.
TEST(SearchPathTest, SplitOnThePlatformSeparatorWithoutEmptyEntries) {
  using Dirs = std::vector<std::string>;
  const std::string sep(1, platform::kSearchPathSep);
  EXPECT_EQ(platform::SplitSearchPath(""), Dirs{});
  EXPECT_EQ(platform::SplitSearchPath("a"), Dirs{"a"});
  EXPECT_EQ(platform::SplitSearchPath(sep + "a" + sep + sep + "b c" + sep), (Dirs{"a", "b c"}));
}

TEST(TextLinesTest, LineEnds) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(platform::TextLines(""), Lines{});
  // "\r\n" ends a line like "\n". Two newlines in a row give an empty line, and a last line
  // without a newline still counts.
  EXPECT_EQ(platform::TextLines("a\nb\r\n\nc"), (Lines{"a", "b", "", "c"}));
  // A final line end adds no empty line after it.
  EXPECT_EQ(platform::TextLines("a\r\n"), Lines{"a"});
  EXPECT_EQ(platform::TextLines("a\rb\n"), Lines{"a\rb"});  // a CR alone ends no line
}

// For each case, the IsUtf8 verdict and the Windows1252ToUtf8 output are checked, and the output
// must itself pass IsUtf8. This includes the code-page bytes with no mapping, which become U+FFFD.
TEST(Utf8Test, WellFormedTextStaysOtherBytesAreWindows1252) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    std::string in;
    bool utf8;
    std::string want;
  };
  // An embedded NUL is still valid UTF-8 and passes through unchanged.
  const Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"caf\xC3\xA9 \xE2\x80\x99 \xF0\x9F\x98\x80", true,
       "caf\xC3\xA9 \xE2\x80\x99 \xF0\x9F\x98\x80"},
      {std::string("a\0b", 3), true, std::string("a\0b", 3)},
      {"vendor\x92s", false, "vendor\xE2\x80\x99s"},  // the right single quote
      {"\x80\x9F\xA0\xE9\xFF", false, "\xE2\x82\xAC\xC5\xB8\xC2\xA0\xC3\xA9\xC3\xBF"},
      {"\x81\x8D\x8F\x90\x9D", false, r + r + r + r + r},       // unassigned in the code page
      {"\xC0\xAF", false, "\xC3\x80\xC2\xAF"},                  // an overlong '/'
      {"\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // a surrogate
      {"\xF4\x90\x80\x80", false, "\xC3\xB4" + r + "\xE2\x82\xAC\xE2\x82\xAC"},  // > U+10FFFF
      {"\xE3\x81", false, "\xC3\xA3" + r},  // a character cut short at the end
      // Japanese in UTF-8 beside Windows-1252 quotes: each part read as what it is.
      {"\xE6\x97\xA5 \x93x\x94", false, "\xE6\x97\xA5 \xE2\x80\x9Cx\xE2\x80\x9D"},
  };
  // The expectations show that when a sequence is rejected, its first byte is converted as a
  // code-page character alone and reading resumes at the next byte.
  for (const Case& c : cases) {
    EXPECT_EQ(platform::IsUtf8(c.in), c.utf8) << c.in;
    const std::string out = platform::Windows1252ToUtf8(c.in);
    EXPECT_EQ(out, c.want) << c.in;
    EXPECT_TRUE(platform::IsUtf8(out)) << c.in;
  }
}

// A listing answers "not there" only for what it lacks, and follows what it is told; one
// that could not be read, or was never read, answers "may be there" for every name.
TEST(ListedNamesTest, TellsWhatIsNotThereAndFollowsChanges) {
  TempDir t;
  WriteFile(t.Sub("A.my"), "");
  // A listing that was never read answers "may be there" for any name.
  platform::ListedNames never_read;
  EXPECT_TRUE(never_read.MayHold("B.my"));
  platform::ListedNames missing;
  // Reading a directory that does not exist leaves the listing in the same "may be there" state.
  missing.Read(t.Sub("missing"));
  EXPECT_TRUE(missing.MayHold("B.my"));

  platform::ListedNames names;
  names.Read(t.path());
  EXPECT_TRUE(names.MayHold("A.my"));
  EXPECT_FALSE(names.MayHold("B.my"));
  // A name that differs only in case is reported present only on platforms whose file names ignore
  // case.
  EXPECT_EQ(names.MayHold("a.my"), platform::kFileNamesIgnoreCase);
  // Add and Remove change the answers without rereading the directory.
  names.Add("B.my");
  EXPECT_TRUE(names.MayHold("B.my"));
  names.Remove("A.my");
  EXPECT_FALSE(names.MayHold("A.my"));
}

TEST(ListDirectoryTest, SortedByBytesWithPatterns) {
  TempDir t;
  // The names are chosen so that a byte-order sort differs from a case-insensitive one.
  for (const char* n : {"b.DEFS", "B.DEFS", "a.defs", "_x", "z.DEFS"}) WriteFile(t.Sub(n), "");
  mkdir(t.Sub("dir.DEFS").c_str(), 0777);
  std::vector<platform::DirEntry> all;
  ASSERT_EQ(platform::ListDirectory(t.path(), "*.*", &all), 0);
  std::vector<std::string> names;
  for (const auto& e : all) names.push_back(e.name + (e.is_dir ? "/" : ""));
  // "." and ".." are listed, as directories. ASCII order puts "B" (0x42) before "_" (0x5F) before
  // "a" (0x61).
  EXPECT_EQ(names, (std::vector<std::string>{"./", "../", "B.DEFS", "_x", "a.defs", "b.DEFS",
                                             "dir.DEFS/", "z.DEFS"}));
  std::vector<platform::DirEntry> defs;
  // Pattern matching is case-sensitive here, so "a.defs" is left out. A directory matches like a
  // file.
  ASSERT_EQ(platform::ListDirectory(t.path(), "*.DEFS", &defs), 0);
  names.clear();
  for (const auto& e : defs) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"B.DEFS", "b.DEFS", "dir.DEFS", "z.DEFS"}));

  ASSERT_EQ(mkfifo(t.Sub("fifo").c_str(), 0666), 0);
  ASSERT_EQ(symlink("dir.DEFS", t.Sub("link").c_str()), 0);
  // Listing again after adding a fifo and a symlink: the fifo alone is special, and the link to a
  // directory reports is_dir, so the entry follows the link.
  ASSERT_EQ(platform::ListDirectory(t.path(), "*.*", &all), 0);
  for (const auto& e : all) {
    EXPECT_EQ(e.is_special, e.name == "fifo") << e.name;
    if (e.name == "link") {
      EXPECT_TRUE(e.is_dir);
    }
  }
  EXPECT_TRUE(platform::IsSameFile(t.Sub("link"), t.Sub("dir.DEFS")));
  EXPECT_FALSE(platform::IsSameFile(t.Sub("link"), t.path()));
  // A missing path is never the same file, even as itself.
  EXPECT_FALSE(platform::IsSameFile(t.Sub("missing"), t.Sub("missing")));

  TempDir empty;
  // An empty directory still holds "." and "..", but neither matches "*.DEFS". So no match gives
  // kErrFileNotFound, the same as a missing directory.
  EXPECT_EQ(platform::ListDirectory(empty.path(), "*.DEFS", &defs), platform::kErrFileNotFound);
  EXPECT_EQ(platform::ListDirectory(t.Sub("missing"), "*.*", &defs), platform::kErrFileNotFound);
}

TEST(FileOpsTest, AccessMkdirCopyRenameStat) {
  TempDir t;
  EXPECT_FALSE(platform::Exists(t.Sub("d")));
  EXPECT_EQ(platform::MakeDirectory(t.Sub("d")), 0);
  EXPECT_EQ(platform::MakeDirectory(t.Sub("d")), EEXIST);
  // MakeDirectory creates one level and returns errno values rather than creating parents.
  EXPECT_EQ(platform::MakeDirectory(t.Sub("x/y")), ENOENT);  // one level only
  EXPECT_TRUE(platform::IsDirectory(t.Sub("d")));
  EXPECT_TRUE(platform::IsReadWritable(t.Sub("d")));

  const std::string bytes("a\r\nb\0\xff", 6);
  WriteFile(t.Sub("src"), bytes);
  // The source gets a known modification time so the copies below can be checked for keeping it.
  struct utimbuf old_time = {1000000000, 1000000000};
  ASSERT_EQ(utime(t.Sub("src").c_str(), &old_time), 0);
  WriteFile(t.Sub("dst"), "longer old content that must go");
  // The target is longer than the source, so the size check of 6 shows the old tail was truncated
  // away.
  ASSERT_EQ(platform::CopyFileReplacing(t.Sub("src"), t.Sub("dst")), 0);
  EXPECT_EQ(ReadFile(t.Sub("dst")), bytes);
  platform::FileStat st;
  ASSERT_EQ(platform::StatFile(t.Sub("dst"), &st), 0);
  EXPECT_EQ(st.mtime, 1000000000u);
  EXPECT_EQ(st.size, 6u);
  // Copying a file onto itself is refused with EINVAL before anything is truncated; the source
  // keeps its bytes.
  EXPECT_EQ(platform::CopyFileReplacing(t.Sub("src"), t.Sub("src")), EINVAL);
  EXPECT_EQ(ReadFile(t.Sub("src")), bytes);
  EXPECT_EQ(platform::CopyFileReplacing(t.Sub("missing"), t.Sub("dst")), ENOENT);
  EXPECT_EQ(platform::CopyFileReplacing(t.Sub("src"), t.Sub("nodir/dst")), ENOENT);
  // Onto a new name only: whatever holds the name, a file, the source or a link, is left.
  ASSERT_EQ(platform::CopyFileToNew(t.Sub("src"), t.Sub("new")), 0);
  EXPECT_EQ(ReadFile(t.Sub("new")), bytes);
  ASSERT_EQ(platform::StatFile(t.Sub("new"), &st), 0);
  EXPECT_EQ(st.mtime, 1000000000u);
  WriteFile(t.Sub("dst"), "old");
  ASSERT_EQ(symlink("dst", t.Sub("link").c_str()), 0);
  // "link" points at "dst" and is not followed: "dst" still reads "old" afterwards.
  for (const char* held : {"dst", "src", "link"}) {
    EXPECT_EQ(platform::CopyFileToNew(t.Sub("src"), t.Sub(held)), platform::kErrFileExists) << held;
  }
  EXPECT_EQ(ReadFile(t.Sub("dst")), "old");
  EXPECT_EQ(ReadFile(t.Sub("src")), bytes);

  EXPECT_EQ(platform::RenameFile(t.Sub("dst"), t.Sub("moved")), 0);
  EXPECT_EQ(platform::RemoveFile(t.Sub("moved")), 0);
  // A second removal reports ENOENT rather than succeeding silently.
  EXPECT_EQ(platform::RemoveFile(t.Sub("moved")), ENOENT);
  ASSERT_EQ(platform::MakeDirectory(t.Sub("dir")), 0);
  WriteFile(t.Sub("dir/f"), "x");
  EXPECT_EQ(platform::RemoveEmptyDirectory(t.Sub("dir")), ENOTEMPTY);
  EXPECT_EQ(platform::RemoveFile(t.Sub("dir/f")), 0);
  EXPECT_EQ(platform::RemoveEmptyDirectory(t.Sub("dir")), 0);
  EXPECT_EQ(platform::RemoveEmptyDirectory(t.Sub("dir")), ENOENT);
  EXPECT_EQ(platform::StatFile(t.Sub("moved"), &st), ENOENT);
}

TEST(FileOpsTest, SameBytesAndOwnFiles) {
  TempDir t;
  // Cases with one or two whole blocks, or a block plus one byte, cover a difference in the second
  // read and a length difference after a full block.
  const std::string block(32768, 'm');  // the comparison's unit
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {"", "", true},
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"abc", "abcd", false},
      {block, block, true},
      {block + block, block + block, true},
      {block + "x", block + "y", false},
      {block, block + "x", false},
      {std::string("a\0b", 3), std::string("a\0c", 3), false},
  };
  for (const auto& c : cases) {
    WriteFile(t.Sub("a"), c.a);
    WriteFile(t.Sub("b"), c.b);
    EXPECT_EQ(platform::SameFileBytes(t.Sub("a"), t.Sub("b")), c.same) << c.a.size();
    // The arguments are swapped to check that the answer does not depend on which file is longer.
    EXPECT_EQ(platform::SameFileBytes(t.Sub("b"), t.Sub("a")), c.same) << c.a.size();
  }
  EXPECT_FALSE(platform::SameFileBytes(t.Sub("a"), t.Sub("missing")));
  // A missing file never compares equal, even to itself.
  EXPECT_FALSE(platform::SameFileBytes(t.Sub("missing"), t.Sub("missing")));

  // IsOwnFile holds only for a regular file with one link. A symlink, a file given a second name
  // by link(), a directory and a missing path all answer false.
  EXPECT_TRUE(platform::IsOwnFile(t.Sub("a")));
  ASSERT_EQ(::symlink(t.Sub("a").c_str(), t.Sub("symlink").c_str()), 0);
  EXPECT_FALSE(platform::IsOwnFile(t.Sub("symlink")));
  ASSERT_EQ(::link(t.Sub("b").c_str(), t.Sub("hardlink").c_str()), 0);
  EXPECT_FALSE(platform::IsOwnFile(t.Sub("b")));
  EXPECT_FALSE(platform::IsOwnFile(t.path()));
  EXPECT_FALSE(platform::IsOwnFile(t.Sub("missing")));
}

TEST(ProgramPathTest, IsThisTest) {
  std::string p = platform::GetProgramPath();
  // The binary's path must name this test program.
  EXPECT_NE(p.find("platform_test"), std::string::npos) << p;
}

// Each test writes registry contents as a text file and points KVQO_REGISTRY at it. TearDown
// unsets the variable so later tests do not see the file.
class RegistryTest : public ::testing::Test {
 protected:
  void Use(const std::string& text) {
    WriteFile(dir_.Sub("reg.reg"), text);
    setenv("KVQO_REGISTRY", dir_.Sub("reg.reg").c_str(), 1);
  }
  void TearDown() override { unsetenv("KVQO_REGISTRY"); }
  TempDir dir_;
};

TEST_F(RegistryTest, BothHeadersEscapesAndCase) {
  // Both header forms are accepted. Key paths are looked up under HKEY_LOCAL_MACHINE without that
  // prefix, and key and value names match regardless of case.
  for (const char* header : {"REGEDIT4", "Windows Registry Editor Version 5.00"}) {
    Use(std::string(header) +
        "\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Kestrane\\CurrentVersion]\r\n"
        "\"DM FullPathName\"=\"C:\\\\Kestrane \\\"dm\\\"\"\r\n"
        "\"Other\"=dword:00000001\r\n");
    platform::RegKey key;
    ASSERT_EQ(platform::OpenRegistryKey("software\\corvane\\KESTRANE\\CurrentVersion", &key), 0);
    std::string v;
    ASSERT_EQ(platform::QueryRegistryValue(key, "dm fullpathname", &v), 0);
    // In the file, "\\\\" and "\\\"" are unescaped to one backslash and one quote.
    EXPECT_EQ(v, "C:\\Kestrane \"dm\"");
    // A dword value gives the same result as a missing value.
    EXPECT_EQ(platform::QueryRegistryValue(key, "Other", &v), 2);  // not a string value
    EXPECT_EQ(platform::QueryRegistryValue(key, "Missing", &v), 2);
    EXPECT_EQ(
        platform::OpenRegistryKey("SOFTWARE\\Corvane\\Kestrane\\CurrentVersion\\Cluster", &key), 2);
  }
}

TEST_F(RegistryTest, ValueSizeLimitAndMissingFile) {
  const std::string key = "[HKEY_LOCAL_MACHINE\\K]\n";
  Use("REGEDIT4\n" + key + "\"A\"=\"" + std::string(259, 'a') + "\"\n\"B\"=\"" +
      std::string(260, 'b') + "\"\n");
  platform::RegKey k;
  ASSERT_EQ(platform::OpenRegistryKey("K", &k), 0);
  std::string v;
  EXPECT_EQ(platform::QueryRegistryValue(k, "A", &v), 0);
  EXPECT_EQ(v.size(), 259u);
  // A 259-byte value is returned whole; one more byte gives a different error.
  EXPECT_EQ(platform::QueryRegistryValue(k, "B", &v), 234);
  // Without a recognized header on the first line, no key opens; the same holds when the named
  // file does not exist.
  Use("garbage\n" + key + "\"A\"=\"x\"\n");
  EXPECT_EQ(platform::OpenRegistryKey("K", &k), 2);
  setenv("KVQO_REGISTRY", dir_.Sub("none.reg").c_str(), 1);
  EXPECT_EQ(platform::OpenRegistryKey("K", &k), 2);
}

TEST(ProcessTest, ExitCodesSignalsAndStartFailures) {
  TempDir t;
  WriteFile(t.Sub("prog"), "#!/bin/sh\npwd > out.txt\necho \"$@\" >> out.txt\nexit $1\n");
  chmod(t.Sub("prog").c_str(), 0755);
  mkdir(t.Sub("cwd").c_str(), 0777);
  platform::Process p;
  int err = -1, code = -1;
  // The script writes its working directory and arguments. The first argument, 7, becomes its exit
  // code, and "$HOME;x" must arrive unexpanded.
  ASSERT_EQ(platform::StartProcess(t.Sub("prog"), {"7", "a b", "$HOME;x"}, t.Sub("cwd"), &p, &err),
            0);
  EXPECT_EQ(err, 0);
  ASSERT_EQ(platform::WaitProcess(p, &code, &err), 0);
  EXPECT_EQ(code, 7);
  EXPECT_EQ(ReadFile(t.Sub("cwd/out.txt")), t.Sub("cwd") + "\n7 a b $HOME;x\n");

  // Our own open files are not handed to the child.
  FILE* held = std::fopen(t.Sub("held").c_str(), "a");
  ASSERT_NE(held, nullptr);
  // The child lists its open descriptors. Any inherited from this process, such as the one behind
  // "held", would appear beyond 3.
  WriteFile(t.Sub("fds"), "#!/bin/sh\nls /proc/self/fd > fds.txt\n");
  chmod(t.Sub("fds").c_str(), 0755);
  ASSERT_EQ(platform::StartProcess(t.Sub("fds"), {}, t.path(), &p, &err), 0);
  ASSERT_EQ(platform::WaitProcess(p, &code, &err), 0);
  std::fclose(held);
  // 0, 1, 2 and the descriptor ls itself opens for /proc/self/fd.
  EXPECT_EQ(ReadFile(t.Sub("fds.txt")), "0\n1\n2\n3\n");

  WriteFile(t.Sub("crash"), "#!/bin/sh\nkill -SEGV $$\n");
  chmod(t.Sub("crash").c_str(), 0755);
  ASSERT_EQ(platform::StartProcess(t.Sub("crash"), {}, t.path(), &p, &err), 0);
  ASSERT_EQ(platform::WaitProcess(p, &code, &err), 0);
  // A death by signal is reported as 128 plus the signal number; SIGSEGV is 11.
  EXPECT_EQ(code, 128 + 11);

  // Start failures return -9 and put the errno in err: ENOENT for a missing program or working
  // directory, EACCES for a file without execute permission.
  EXPECT_EQ(platform::StartProcess(t.Sub("missing"), {}, t.path(), &p, &err), -9);
  EXPECT_EQ(err, ENOENT);
  WriteFile(t.Sub("noexec"), "#!/bin/sh\n");
  EXPECT_EQ(platform::StartProcess(t.Sub("noexec"), {}, t.path(), &p, &err), -9);
  EXPECT_EQ(err, EACCES);
  EXPECT_EQ(platform::StartProcess(t.Sub("prog"), {}, t.Sub("nodir"), &p, &err), -9);
  EXPECT_EQ(err, ENOENT);
}

// A lock is exclusive between open lock files, in one process as between two (the
// two-process behaviour is tested with the built program in src/driver).
// Whether `pid` has ended (gone, or a zombie waiting for whoever inherited it).
bool Ended(pid_t pid) {
  // The state letter follows the last ')', since the command name in parentheses may itself
  // contain ')'. An empty read means the /proc entry is gone.
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && stat.compare(close, 3, ") Z") == 0);
}

TEST(ProcessTest, AProgramEndsWithTheProcessThatStartedIt) {
  // A stand-in for the tool starts a long program and is killed; the program goes too.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The forked child starts "sleep 30", writes its pid through the pipe and then pauses until it
  // is killed.
  const pid_t tool = ::fork();
  ASSERT_GE(tool, 0);
  if (tool == 0) {
    platform::Process p;
    int err = 0;
    // On a failed start, -1 is sent so that the parent's ASSERT_GT fails instead of waiting on a
    // bad pid.
    pid_t started = platform::StartProcess("/bin/sleep", {"30"}, "", &p, &err) == 0 ? p.pid : -1;
    if (::write(fds[1], &started, sizeof started) != sizeof started) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(fds[1]);
  pid_t started = -1;
  ASSERT_EQ(::read(fds[0], &started, sizeof started), static_cast<ssize_t>(sizeof started));
  ::close(fds[0]);
  ASSERT_GT(started, 0);
  // The program must be running before the starter is killed, or the later check would prove
  // nothing.
  EXPECT_FALSE(Ended(started));
  ::kill(tool, SIGKILL);
  ::waitpid(tool, nullptr, 0);
  bool ended = false;
  // The check is polled up to 200 times, 10 ms apart, so about two seconds.
  for (int i = 0; i < 200 && !(ended = Ended(started)); ++i) ::usleep(10000);
  EXPECT_TRUE(ended);
  // A program that outlived the check is killed so it does not linger after the test.
  if (!ended) ::kill(started, SIGKILL);
}

TEST(FileLockTest, ExclusiveUntilReleased) {
  TempDir t;
  const std::string path = t.Sub("run.lock");
  platform::FileLock first, second;
  ASSERT_EQ(platform::AcquireFileLock(path, false, &first), 0);
  EXPECT_TRUE(first.held());
  EXPECT_EQ(ReadFile(path), "");  // created empty
  // A second lock fails with kErrLockHeld even within one process, and the failed FileLock is left
  // not held.
  EXPECT_EQ(platform::AcquireFileLock(path, false, &second), platform::kErrLockHeld);
  EXPECT_FALSE(second.held());
  first.Release();
  EXPECT_FALSE(first.held());
  // With wait set, the lock is taken at once because it is free.
  EXPECT_EQ(platform::AcquireFileLock(path, true, &second), 0);
  {
    platform::FileLock scoped;
    EXPECT_EQ(platform::AcquireFileLock(path, false, &scoped), platform::kErrLockHeld);
  }
  second.Release();
  {
    platform::FileLock scoped;
    EXPECT_EQ(platform::AcquireFileLock(path, false, &scoped), 0);
  }  // the destructor releases it
  EXPECT_EQ(platform::AcquireFileLock(path, false, &first), 0);
  // Locking in a missing directory fails with ENOENT rather than creating the directory.
  EXPECT_EQ(platform::AcquireFileLock(t.Sub("missing/run.lock"), false, &second), ENOENT);
  EXPECT_FALSE(second.held());
}

// The cases show LC_ALL overriding LANG in both directions. LC_MESSAGES is cleared each time so
// only these two decide. The code-set suffix picks the output encoding: none or UTF-8 gives the
// UTF-8 text, while SJIS and eucJP give converted bytes.
TEST(MessagesTest, LocaleChoiceAndConversion) {
  const char* ja = "\xE3\x83\xA1\xE3\x83\xA2\xE3\x83\xAA";  // "メモリ"
  struct Case {
    const char* lc_all;
    const char* lang;
    std::string want;
  } cases[] = {
      {"", "C", "Memory"},
      {"", "en_US.UTF-8", "Memory"},
      {"", "ja_JP.UTF-8", ja},
      {"ja_JP.UTF-8", "en_US.UTF-8", ja},
      {"en_US.UTF-8", "ja_JP.UTF-8", "Memory"},
      {"", "ja_JP", ja},
      {"", "ja_JP.SJIS", "\x83\x81\x83\x82\x83\x8A"},
      {"", "ja_JP.eucJP", "\xA5\xE1\xA5\xE2\xA5\xEA"},
  };
  for (const auto& c : cases) {
    // An empty lc_all means the variable is unset, not set empty.
    if (*c.lc_all)
      setenv("LC_ALL", c.lc_all, 1);
    else
      unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(platform::LocalizedText("Memory", ja), c.want) << c.lc_all << " " << c.lang;
  }
  // The variables are cleared so later tests run under the default locale choice.
  unsetenv("LC_ALL");
  unsetenv("LANG");
}

}  // namespace
