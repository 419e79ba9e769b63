// Windows only: the Windows implementation of the layer; platform_test.cc tests the POSIX one.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/platform.h"
#include "testing/test_support.h"

// After the C++ headers, whose names the C runtime's macros (_S1, _M1...) would break.
#include <direct.h>
#include <mbctype.h>
#include <sys/utime.h>

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Runs a test body with the C runtime's multibyte code page set, restoring the ANSI one.
class CodePage {
 public:
  explicit CodePage(int cp) { _setmbcp(cp); }
  ~CodePage() { _setmbcp(_MB_CP_ANSI); }
};

// Each case runs under its own code page, so the same bytes split differently: in 932 a lead byte
// such as 0x95 takes the next byte with it, so a following backslash is not a separator, while in
// 1252 every byte stands alone and that backslash splits the path.
TEST(PathScanTest, DoubleByteTrailBytesAreNoSeparators) {
  // Shift_JIS "表" is 0x95 0x5C and "ソ" 0x83 0x5C: their second byte is "\".
  struct Case {
    int code_page;
    std::string path, file, dir;
  } cases[] = {
      {932, "C:\\mibs\\\x95\x5C.txt", "\x95\x5C.txt", "C:\\mibs"},
      {932, "C:\\\x83\x5C\\a.my", "a.my", "C:\\\x83\x5C"},
      {932, "C:\\dir\\\x95\x5C", "\x95\x5C", "C:\\dir"},
      {932, "C:\\x\\\x95\\y", "\x95\\y", "C:\\x"},
      // A lead byte without a valid trail byte ends the scan.
      {932, "C:\\a\\\x95\x0a\\b", "\x95\x0a\\b", "C:\\a"},
      // The same bytes in a single-byte code page.
      {1252, "C:\\x\\\x95\\y", "y", "C:\\x\\\x95"},
      {1252, "C:\\mibs\\\x95\x5C.txt", ".txt", "C:\\mibs\\\x95"},
      {932, "C:/mibs/a.my", "a.my", "C:/mibs"},
      {932, "C:\\a.my", "a.my", "C:\\"},
      {932, "\\a.my", "a.my", "\\"},
      {932, "a.my", "a.my", "."},
  };
  for (const Case& c : cases) {
    // Scoped to one iteration, so the ANSI code page is set again before the next case.
    CodePage cp(c.code_page);
    EXPECT_EQ(platform::FileNamePart(c.path), c.file) << c.path << " in " << c.code_page;
    EXPECT_EQ(platform::DirectoryPart(c.path), c.dir) << c.path << " in " << c.code_page;
  }
  // Lives to the end of the test, so the JoinPath checks below all run under code page 932.
  CodePage cp(932);
  // The trailing 0x5C is the trail byte of 0x95, so JoinPath still inserts a separator; a real
  // trailing separator, as in the next two checks, is not doubled.
  EXPECT_EQ(platform::JoinPath("C:\\\x95\x5C", "a"), "C:\\\x95\x5C\\a");
  EXPECT_EQ(platform::JoinPath("C:\\d\\", "a"), "C:\\d\\a");
  EXPECT_EQ(platform::JoinPath("C:/d/", "a"), "C:/d/a");
}

// FullPath turns forward slashes into backslashes, resolves "." and "..", drops a trailing
// separator except at the root, stops ".." at the root, and resolves a relative path against the
// current directory.
TEST(FullPathTest, DriveLettersAndBothSeparators) {
  char cwd[4096];
  ASSERT_NE(_getcwd(cwd, sizeof cwd), nullptr);
  const std::string here = cwd;
  struct Case {
    std::string in, want;
  } cases[] = {
      {"C:\\a\\b\\c", "C:\\a\\b\\c"},
      {"C:/a/b/c/", "C:\\a\\b\\c"},
      {"C:\\a\\.\\b\\..\\c\\", "C:\\a\\c"},
      {"C:\\", "C:\\"},
      {"C:\\a\\..\\..", "C:\\"},
      {"x\\y", platform::JoinPath(here, "x\\y")},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(platform::FullPath(c.in, &out)) << c.in;
    EXPECT_EQ(out, c.want) << c.in;
  }
  std::string out;
  EXPECT_FALSE(platform::FullPath("", &out));
  EXPECT_EQ(platform::MaxPathLength(), 259u);
  // "C:\" and 260 letters make 263 characters, more than the 259 that MaxPathLength reports, so
  // FullPath refuses the path.
  EXPECT_FALSE(platform::FullPath("C:\\" + std::string(260, 'a'), &out));
}

TEST(ListDirectoryTest, PatternsAndByteOrder) {
  TempDir t;
  for (const char* name : {"b.DEFS", "B.DEFS.old", "a.my", "C.DEFS"}) WriteFile(t.Sub(name), "x");
  ASSERT_EQ(platform::MakeDirectory(t.Sub("dir")), 0);
  std::vector<platform::DirEntry> entries;
  ASSERT_EQ(platform::ListDirectory(t.path(), "*.*", &entries), 0);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name + (e.is_dir ? "\\" : ""));
  // Entries come back in byte order, with "." and ".." first and upper case before lower, since
  // 'B' (0x42) and 'C' sort before 'a' (0x61); the test appends a backslash to each directory
  // name.
  EXPECT_EQ(names, (std::vector<std::string>{".\\", "..\\", "B.DEFS.old", "C.DEFS", "a.my",
                                             "b.DEFS", "dir\\"}));
  ASSERT_EQ(platform::ListDirectory(t.path(), "*.DEFS", &entries), 0);
  names.clear();
  for (const auto& e : entries) names.push_back(e.name);
  // The pattern matches only names that end in ".DEFS", so "B.DEFS.old" is left out.
  EXPECT_EQ(names, (std::vector<std::string>{"C.DEFS", "b.DEFS"}));
  // An empty directory gives kErrFileNotFound, and the list that still held the previous call's
  // names comes back empty.
  EXPECT_EQ(platform::ListDirectory(t.Sub("dir"), "*.DEFS", &entries), platform::kErrFileNotFound);
  EXPECT_TRUE(entries.empty());
}

TEST(FileOpsTest, CopyRenameStatAndLargeOffsets) {
  TempDir t;
  WriteFile(t.Sub("src"), "a\r\nb\n");
  struct _utimbuf old_time = {1000000000, 1000000000};
  ASSERT_EQ(_utime(t.Sub("src").c_str(), &old_time), 0);
  WriteFile(t.Sub("dst"), "longer old content that must go");
  // The longer target is replaced whole, and the copy keeps the source's modification time:
  // st.mtime reads 1000000000, and the size is the 5 bytes of "a\r\nb\n", with the line ends left
  // as they were.
  ASSERT_EQ(platform::CopyFileReplacing(t.Sub("src"), t.Sub("dst")), 0);
  EXPECT_EQ(ReadFile(t.Sub("dst")), "a\r\nb\n");
  platform::FileStat st;
  ASSERT_EQ(platform::StatFile(t.Sub("dst"), &st), 0);
  EXPECT_EQ(st.mtime, 1000000000u);
  EXPECT_EQ(st.size, 5u);
  // Copying a file onto itself is refused with EINVAL and leaves its content as it was.
  EXPECT_EQ(platform::CopyFileReplacing(t.Sub("src"), t.Sub("src")), EINVAL);
  EXPECT_EQ(ReadFile(t.Sub("src")), "a\r\nb\n");
  EXPECT_EQ(platform::CopyFileReplacing(t.Sub("missing"), t.Sub("dst")), 2);
  // Onto a new name only: a file that holds the name is left as it is.
  ASSERT_EQ(platform::CopyFileToNew(t.Sub("src"), t.Sub("new")), 0);
  EXPECT_EQ(ReadFile(t.Sub("new")), "a\r\nb\n");
  WriteFile(t.Sub("held"), "old");
  // "HELD" names the existing "held" file in another case, so the name counts as taken.
  EXPECT_EQ(platform::CopyFileToNew(t.Sub("src"), t.Sub("HELD")), platform::kErrFileExists);
  EXPECT_EQ(platform::CopyFileToNew(t.Sub("src"), t.Sub("src")), platform::kErrFileExists);
  EXPECT_EQ(ReadFile(t.Sub("held")), "old");
  ASSERT_EQ(platform::RemoveFile(t.Sub("new")), 0);

  // A rename replaces an existing target.
  WriteFile(t.Sub("new"), "new");
  // The target is replaced, and the source name no longer exists afterwards.
  EXPECT_EQ(platform::RenameFile(t.Sub("new"), t.Sub("dst")), 0);
  EXPECT_EQ(ReadFile(t.Sub("dst")), "new");
  EXPECT_FALSE(platform::Exists(t.Sub("new")));
  EXPECT_EQ(platform::RemoveFile(t.Sub("dst")), 0);
  // A second removal finds no file and reports ENOENT.
  EXPECT_EQ(platform::RemoveFile(t.Sub("dst")), ENOENT);

  ASSERT_EQ(platform::MakeDirectory(t.Sub("dir")), 0);
  EXPECT_NE(platform::MakeDirectory(t.Sub("dir")), 0);
  EXPECT_TRUE(platform::IsDirectory(t.Sub("dir")));
  EXPECT_TRUE(platform::IsReadWritable(t.Sub("dir")));
  // Names that differ only in case resolve to one directory.
  EXPECT_TRUE(platform::IsSameFile(t.Sub("dir"), t.path() + "\\DIR"));
  EXPECT_EQ(platform::ProbeWritable(t.Sub("dir")), 0);
  // ProbeWritable leaves nothing behind, so the directory is still empty and can be removed with
  // RemoveEmptyDirectory.
  EXPECT_EQ(testing_support::ListNames(t.Sub("dir")), std::vector<std::string>{});
  EXPECT_EQ(platform::RemoveEmptyDirectory(t.Sub("dir")), 0);

  // Offsets past 4 GiB: long has 32 bits here.
  std::FILE* fp = std::fopen(t.Sub("big").c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  // 5 << 30 is 5368709120, five GiB, which does not fit in a 32-bit long, so both the seek and the
  // tell must carry 64-bit offsets.
  const std::int64_t far = std::int64_t{5} << 30;
  EXPECT_EQ(platform::SeekFile(fp, far), 0);
  EXPECT_EQ(platform::TellFile(fp), far);
  std::fclose(fp);
}

TEST(FileOpsTest, SameBytesAndOwnFiles) {
  TempDir t;
  WriteFile(t.Sub("a"), "A-MIB\r\n");
  WriteFile(t.Sub("b"), "A-MIB\r\n");
  WriteFile(t.Sub("c"), "A-MIB\n");
  EXPECT_TRUE(platform::SameFileBytes(t.Sub("a"), t.Sub("b")));
  // The files differ only in CR LF against LF, and that alone makes them unequal.
  EXPECT_FALSE(platform::SameFileBytes(t.Sub("a"), t.Sub("c")));
  EXPECT_FALSE(platform::SameFileBytes(t.Sub("a"), t.Sub("missing")));
  EXPECT_TRUE(platform::IsOwnFile(t.Sub("a")));
  // A directory does not count as an own file, nor does a missing path.
  EXPECT_FALSE(platform::IsOwnFile(t.path()));
  EXPECT_FALSE(platform::IsOwnFile(t.Sub("missing")));
  // A second name for the file (a hard link) makes it shared.
  std::filesystem::create_hard_link(t.Sub("b"), t.Sub("link"));
  EXPECT_FALSE(platform::IsOwnFile(t.Sub("b")));

  // Two names of one file are one file, whatever their case; two files with the same bytes
  // are two.
  EXPECT_TRUE(platform::IsSameFile(t.Sub("b"), t.Sub("LINK")));
  EXPECT_FALSE(platform::IsSameFile(t.Sub("a"), t.Sub("b")));
  EXPECT_FALSE(platform::IsSameFile(t.Sub("a"), t.Sub("missing")));
  EXPECT_FALSE(platform::IsSameFile(t.Sub("missing"), t.Sub("a")));
  platform::FileIdentity a, b, link;
  ASSERT_EQ(platform::StatIdentity(t.Sub("a"), &a), 0);
  ASSERT_EQ(platform::StatIdentity(t.Sub("b"), &b), 0);
  ASSERT_EQ(platform::StatIdentity(t.Sub("link"), &link), 0);
  EXPECT_EQ(a.size, 7u);
  // Both names of the hard-linked file report one inode, and a separate file with equal bytes
  // reports another.
  EXPECT_EQ(b.inode, link.inode);
  EXPECT_NE(a.inode, b.inode);
  EXPECT_NE(platform::StatIdentity(t.Sub("missing"), &a), 0);
}

TEST(ProcessTest, ExitCodeAndStartFailure) {
  const std::string mosy = testing_support::BinaryDir() + "\\bin\\mosy.exe";
  platform::Process process;
  int err = -1;
  // The child starts in the binary directory; a started process also sets the error number to 0.
  ASSERT_EQ(platform::StartProcess(mosy, {"-o"}, testing_support::BinaryDir(), &process, &err), 0);
  EXPECT_EQ(err, 0);
  int code = -1;
  ASSERT_EQ(platform::WaitProcess(process, &code, &err), 0);
  EXPECT_EQ(code, 6);  // mosy's parameter error
  // A program that is not there makes StartProcess return -9 and sets the error number to 2.
  EXPECT_EQ(platform::StartProcess(mosy + ".missing", {}, "", &process, &err), -9);
  EXPECT_EQ(err, 2);
}

TEST(ProgramPathTest, IsThisTest) {
  const std::string path = platform::GetProgramPath();
  EXPECT_EQ(platform::FileNamePart(path), "platform_win32_test.exe");
  // The program path is absolute and begins with a drive letter, a colon and a backslash.
  EXPECT_EQ(path.substr(1, 2), ":\\");
}

TEST(FileLockTest, SecondHolderIsRefused) {
  TempDir t;
  platform::FileLock first, second;
  ASSERT_EQ(platform::AcquireFileLock(t.Sub("lock"), false, &first), 0);
  // While the first holder keeps the lock, a second acquisition of the same file gets
  // kErrLockHeld; once the lock is released, the same FileLock object acquires it.
  EXPECT_EQ(platform::AcquireFileLock(t.Sub("lock"), false, &second), platform::kErrLockHeld);
  first.Release();
  EXPECT_EQ(platform::AcquireFileLock(t.Sub("lock"), false, &second), 0);
}

TEST(MessagesTest, JapaneseInCodePage932) {
  // "日本語" in Shift_JIS.
  EXPECT_EQ(platform::ConvertFromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "CP932"),
            "\x93\xFA\x96\x7B\x8C\xEA");
  // A UTF-8 target passes the bytes through unchanged.
  EXPECT_EQ(platform::ConvertFromUtf8("abc", "UTF-8"), "abc");
}

TEST(RegistryTest, MissingKeyAndValue) {
  platform::RegKey key;
  // Both a missing key and, below, a missing value report 2.
  EXPECT_EQ(platform::OpenRegistryKey("SOFTWARE\\KvQoMibchk test key that is not there", &key), 2);
  ASSERT_EQ(platform::OpenRegistryKey("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", &key), 0);
  std::string value;
  EXPECT_EQ(platform::QueryRegistryValue(key, "no such value", &value), 2);
  ASSERT_EQ(platform::QueryRegistryValue(key, "SystemRoot", &value), 0);
  EXPECT_EQ(value.substr(1), ":\\windows");
  // A limit of 4 is too small to hold the value, so the query reports kErrMoreData.
  EXPECT_EQ(platform::QueryRegistryValue(key, "SystemRoot", &value, 4), platform::kErrMoreData);
}

}  // namespace
