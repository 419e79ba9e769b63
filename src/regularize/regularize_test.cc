// POSIX only: unreadable files, FIFOs and symbolic links made with POSIX calls.
#include "regularize/regularize.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/run_observer.h"
#include "base/run_state.h"
#include "scan/scanner.h"
#include "testing/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FileExists;
using testing_support::ListNames;
using testing_support::MakeDirs;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Modules counted as compiled: a one-module file of one of these gets MODE_SKIP and no .my file,
// while a file holding several modules is divided all the same.
const std::vector<std::string> kCompiled = {"SNMPv2-SMI", "SNMPv2-TC",   "SNMPv2-CONF",
                                            "SNMPv2-MIB", "RFC1155-SMI", "IANAifType-MIB"};

// What a directory holds: each name with its kind and a digest of its bytes. Links are
// recorded as links, not followed.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> snap;
  // Each entry maps to its kind and, for a regular file, size, content hash and modification time,
  // so a file rewritten with the same bytes still shows as changed.
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename();
    // is_symlink looks at the entry itself, so a link is recorded by its target path and never
    // read through, even when it leads nowhere.
    if (e.is_symlink()) {
      snap[name] = "link " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      snap[name] = "dir";
    } else {
      const std::string bytes = ReadFile(e.path());
      snap[name] = std::to_string(bytes.size()) + " " +
                   std::to_string(std::hash<std::string>()(bytes)) + " " +
                   std::to_string(fs::last_write_time(e.path()).time_since_epoch().count());
    }
  }
  return snap;
}

// Each test gets a fresh input directory with out/ inside it and the run's settings pointed at
// both.
class PassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRunState();
    in_ = tmp_.Sub("in");
    out_ = in_ + "/out";  // where the run puts it by default
    MakeDirs(out_);
    UseDirs(in_, out_);
  }
  void TearDown() override { ResetRunState(); }

  // Sets the directories both in the plain globals and in theMibChktbl, together with the log, the
  // error file and the compiled list that the pass reads through theMibChktbl.
  void UseDirs(const std::string& in, const std::string& out) {
    InputMibDir = in;
    OutputMibDir = out;
    theMibChktbl.m_strInputDir = in;
    theMibChktbl.m_strOutputDir = out;
    theMibChktbl.m_strLogFile = out + "/mib.log";
    theMibChktbl.m_strErrFile = out + "/mib.err";
    theMibChktbl.m_lstCompiledMib = kCompiled;
  }

  testing_support::TempDir tmp_;
  std::string in_, out_;
};

TEST_F(PassTest, OperationModeByContentAndName) {
  std::string shown_controls;  // the first 128 bytes of a name of control bytes, as shown
  // Each control byte appears in the message as the four characters of an escape, so 128 bytes
  // make 512 characters before the "...".
  for (int i = 0; i < 128; ++i) shown_controls += "\\x01";
  struct Case {
    const char* file;
    std::string text;
    int result;
    int mode;
    std::string err;
  };
  // mode -1 means GetOperationMode left mode untouched, as it does for every 0 result; err is
  // exactly what the call prints to standard error. A name given twice in one file, or two
  // compiled modules, still counts as two names and gives MODE_DIVIDE, while a header with no END
  // is not counted at all.
  const Case cases[] = {
      {"IF-MIB.my", "IF-MIB DEFINITIONS ::= BEGIN\nEND\n", 1, MODE_COPY, ""},
      {"if-mib.my", "IF-MIB DEFINITIONS ::= BEGIN\nEND\n", 1, MODE_RENAME, ""},
      {"IF-MIB.MY", "IF-MIB DEFINITIONS ::= BEGIN\nEND\n", 1, MODE_RENAME, ""},
      {"rfc1213.txt", "RFC1213-MIB DEFINITIONS ::= BEGIN\nEND\n", 1, MODE_RENAME, ""},
      {"SNMPv2-SMI.my", "SNMPv2-SMI DEFINITIONS ::= BEGIN\nEND\n", 1, MODE_SKIP, ""},
      {"two.txt", "A DEFINITIONS ::= BEGIN\nEND\nB DEFINITIONS ::= BEGIN\nEND\n", 1, MODE_DIVIDE,
       ""},
      {"twice.txt", "A DEFINITIONS ::= BEGIN\nEND\nA DEFINITIONS ::= BEGIN\nEND\n", 1, MODE_DIVIDE,
       ""},
      {"smi2.txt", "SNMPv2-SMI DEFINITIONS ::= BEGIN\nEND\nSNMPv2-TC DEFINITIONS ::= BEGIN\nEND\n",
       1, MODE_DIVIDE, ""},
      // One complete module and a second header without END: one module.
      {"half.txt", "A DEFINITIONS ::= BEGIN\nEND\nB DEFINITIONS ::= BEGIN\n", 1, MODE_RENAME, ""},
      {"readme.txt", "no module here\n", 0, -1,
       "readme.txt is not processed because \"Definition phrase\" doesn't exist in the file.\n"},
      {"noend.txt", "A DEFINITIONS ::= BEGIN\n", 0, -1,
       "noend.txt is not processed because \"Definition phrase\" doesn't exist in the file.\n"},
      {"evil.txt", "../../evil DEFINITIONS ::= BEGIN\nEND\n", 0, -1,
       "evil.txt: module \"../../evil\" is not processed because its name cannot be used as a "
       "file name.\n"},
      {"..my", ". DEFINITIONS ::= BEGIN\nEND\n", 0, -1,
       "..my: module \".\" is not processed because its name cannot be used as a file name.\n"},
      // A name longer than a token has a header all the same: the name is what is wrong.
      {"long.txt", std::string(129, 'P') + " DEFINITIONS ::= BEGIN\nEND\n", 0, -1,
       "long.txt: module \"" + std::string(128, 'P') +
           "...\" is not processed because its name is longer than 128 bytes.\n"},
      {"longer.txt", "-- x\n" + std::string(5000, '\x01') + " DEFINITIONS ::= BEGIN\nEND\n", 0, -1,
       "longer.txt: module \"" + shown_controls +
           "...\" is not processed because its name is longer than 128 bytes.\n"},
  };
  // Each file is removed after its case, so the directory holds one file at a time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = in_ + "/" + c.file;
    WriteFile(path, c.text);
    int mode = -1;
    testing::internal::CaptureStderr();
    // Called with no module or reason pointer; the messages it prints are what the case checks.
    EXPECT_EQ(c.result, GetOperationMode(path, mode));
    EXPECT_EQ(c.err, testing::internal::GetCapturedStderr());
    EXPECT_EQ(c.mode, mode);
    // A file left out for what it holds is not a run failure, unlike one that cannot be read.
    EXPECT_EQ(0, RunState);
    fs::remove(path);
  }
}

TEST_F(PassTest, UnreadableFileSetsRunStateAndIsLeftOut) {
  int mode = -1;
  // A missing file is left out like the others, with mode untouched, but this one also sets
  // RunState and ResultDetail.
  EXPECT_EQ(0, GetOperationMode(in_ + "/missing.txt", mode));
  EXPECT_EQ(-1, mode);
  EXPECT_EQ(kRunFileOpen, RunState);
  EXPECT_EQ("file=" + in_ + "/missing.txt, err=2: No such file or directory", ResultDetail);
}

// One file of each kind: a plain copy, a rename, a divide that holds a compiled module, a skip, a
// file with no header, a file named work, and a subdirectory with a module of its own.
TEST_F(PassTest, RegularizesADirectory) {
  WriteFile(in_ + "/IF-MIB.my", "IF-MIB DEFINITIONS ::= BEGIN\r\nEND\r\n");
  WriteFile(in_ + "/rfc1213.txt", "RFC1213-MIB DEFINITIONS ::= BEGIN\nEND\n");
  WriteFile(in_ + "/pair.mib",
            "A-MIB DEFINITIONS ::= BEGIN\nEND\n"
            "SNMPv2-TC DEFINITIONS ::= BEGIN\nEND\n"
            "B-MIB DEFINITIONS ::= BEGIN\nEND\n");
  WriteFile(in_ + "/smi.txt", "SNMPv2-SMI DEFINITIONS ::= BEGIN\nEND\n");
  WriteFile(in_ + "/README", "Nothing to see.\n");
  WriteFile(in_ + "/work", "W-MIB DEFINITIONS ::= BEGIN\nEND\n");  // a file like any other
  MakeDirs(in_ + "/sub");
  WriteFile(in_ + "/sub/S-MIB.my", "S-MIB DEFINITIONS ::= BEGIN\nEND\n");
  // The old log is removed at the start of the pass; OLD-MIB.my from an earlier run is expected to
  // stay.
  WriteFile(out_ + "/mib.log", "from the last run\n");
  WriteFile(out_ + "/OLD-MIB.my", "OLD-MIB DEFINITIONS ::= BEGIN\nEND\n");
  const auto before = Snapshot(in_);

  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  ASSERT_EQ(1, RegularizesMibFile());
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ("README is not processed because \"Definition phrase\" doesn't exist in the file.\n",
            testing::internal::GetCapturedStderr());
  EXPECT_EQ(0, RunState);

  // No SNMPv2-TC.my, since it is compiled even inside a divided file, and no S-MIB.my, since the
  // subdirectory is not entered.
  EXPECT_EQ((std::vector<std::string>{"A-MIB.my", "B-MIB.my", "IF-MIB.my", "OLD-MIB.my",
                                      "RFC1213-MIB.my", "W-MIB.my", "mib.log"}),
            ListNames(out_));
  EXPECT_EQ("IF-MIB DEFINITIONS ::= BEGIN\r\nEND\r\n", ReadFile(out_ + "/IF-MIB.my"));
  // Divided modules end in CRLF after END whatever the input used, while the plain copy of
  // IF-MIB.my keeps its bytes.
  EXPECT_EQ("A-MIB DEFINITIONS ::= BEGIN\nEND\r\n", ReadFile(out_ + "/A-MIB.my"));
  EXPECT_EQ("B-MIB DEFINITIONS ::= BEGIN\nEND\r\n", ReadFile(out_ + "/B-MIB.my"));
  // Records in listing order; the plain copy leaves none.
  EXPECT_EQ(
      "Divide Mib File : pair.mib\n"
      "                 +-> A-MIB.my\n"
      "                 +-> B-MIB.my\n"
      "\n"
      "Change File Name : rfc1213.txt --> RFC1213-MIB.my\n"
      "\n"
      "Change File Name : work --> W-MIB.my\n"
      "\n",
      ReadFile(out_ + "/mib.log"));
  // The input directory is unchanged, modification times included.
  EXPECT_EQ(before, Snapshot(in_));
}

TEST_F(PassTest, TraceInDebugMode) {
  WriteFile(in_ + "/smi.txt", "SNMPv2-SMI DEFINITIONS ::= BEGIN\nEND\n");
  WriteFile(in_ + "/rfc1213.txt", "RFC1213-MIB DEFINITIONS ::= BEGIN\nEND\n");
  DebugMode = 1;
  testing::internal::CaptureStdout();
  ASSERT_EQ(1, RegularizesMibFile());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(0u, out.find("Call RegularizesMibFile()\n"));
  // OperationMode 3 is MODE_SKIP for smi.txt and 1 is MODE_RENAME for rfc1213.txt; only their
  // presence is checked, not the order of the files.
  EXPECT_NE(std::string::npos, out.find("OperationMode = 3\n"));
  EXPECT_NE(std::string::npos, out.find("OperationMode = 1\n"));
  EXPECT_NE(std::string::npos, out.find("Change File Name : rfc1213.txt --> RFC1213-MIB.my\n\n\n"));
  const std::string end = "End RegularizesMibFile()\n";
  ASSERT_GE(out.size(), end.size());
  // The trace ends with the closing step line, after every file's output.
  EXPECT_EQ(end, out.substr(out.size() - end.size()));
}

TEST_F(PassTest, EmptyDirectoryOnlyDropsTheLog) {
  WriteFile(out_ + "/mib.log", "old\n");
  // With nothing to process, the old log is removed and no new one is written, so out/ ends empty.
  ASSERT_EQ(1, RegularizesMibFile());
  EXPECT_TRUE(ListNames(out_).empty());
}

TEST_F(PassTest, DirectoryThatCannotBeListed) {
  WriteFile(out_ + "/mib.log", "old\n");
  UseDirs(in_ + "/missing", out_);
  EXPECT_EQ(0, RegularizesMibFile());
  EXPECT_EQ(kRunDirectoryList, RunState);
  // The listing fails before anything is removed, so the earlier mib.log survives.
  EXPECT_EQ("directory=" + in_ + "/missing, err=2: No such file or directory", ResultDetail);
  // Only the start is compared: the diagnostic names regularize.cc, then a line number.
  EXPECT_EQ(0u, DiagText.find("FindFirstFile Open Dir = " + in_ +
                              "/missing/*.* errcode = 2 FILE = regularize.cc LINE = "));
  EXPECT_EQ("old\n", ReadFile(out_ + "/mib.log"));
}

TEST_F(PassTest, LinkToNothingIsNamedWhileThePassGoesOn) {
  ASSERT_EQ(0, ::symlink("nowhere", (in_ + "/dangling.txt").c_str()));
  WriteFile(in_ + "/rfc1213.txt", "RFC1213-MIB DEFINITIONS ::= BEGIN\nEND\n");
  ::testing::internal::CaptureStderr();
  // A link leading nowhere is reported as not a regular file, and the pass still copies the next
  // file.
  EXPECT_EQ(1, RegularizesMibFile());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "dangling.txt is not processed because it is not a regular file.\n");
  EXPECT_EQ(0, RunState);
  EXPECT_TRUE(FileExists(out_ + "/RFC1213-MIB.my"));
}

TEST_F(PassTest, UnopenableFileKeepsRunStateWhileThePassGoesOn) {
  WriteFile(in_ + "/locked.txt", "LOCKED-MIB DEFINITIONS ::= BEGIN\nEND\n");
  // Mode 0 makes the file unreadable to any process that file permissions apply to.
  ASSERT_EQ(0, ::chmod((in_ + "/locked.txt").c_str(), 0));
  WriteFile(in_ + "/rfc1213.txt", "RFC1213-MIB DEFINITIONS ::= BEGIN\nEND\n");
  // In a child process that file permissions apply to, root included.
  auto pass = [&]() {
    // Exit code 2 tells apart a child in which permissions could not be made to apply.
    if (!testing_support::DropPermissionOverride()) std::_Exit(2);
    // The open failure sets RunState and ResultDetail (err 13, EACCES), yet the pass returns 1 and
    // copies the other file.
    const bool ok = RegularizesMibFile() == 1 && RunState == kRunFileOpen &&
                    ResultDetail == "file=" + in_ + "/locked.txt, err=13: Permission denied" &&
                    FileExists(out_ + "/RFC1213-MIB.my");
    std::_Exit(ok ? 0 : 1);
  };
  // The child's exit code 0 stands for every check inside pass.
  EXPECT_EXIT(pass(), ::testing::ExitedWithCode(0), "");
}

TEST_F(PassTest, FailingOperationStopsThePass) {
  WriteFile(in_ + "/a.txt", "A-MIB DEFINITIONS ::= BEGIN\nEND\n");
  WriteFile(in_ + "/b.txt", "B-MIB DEFINITIONS ::= BEGIN\nEND\n");
  MakeDirs(out_ + "/A-MIB.my");  // a directory cannot be replaced by the copy
  // The failed copy ends the pass at once with 0; the test expects neither B-MIB.my nor a new
  // mib.log.
  EXPECT_EQ(0, RegularizesMibFile());
  EXPECT_EQ(kRunFileCopy, RunState);
  EXPECT_EQ(0u, ResultDetail.find("from=" + in_ + "/a.txt,to=" + out_ + "/A-MIB.my,err="));
  EXPECT_FALSE(FileExists(out_ + "/B-MIB.my"));
  EXPECT_FALSE(FileExists(out_ + "/mib.log"));
}

TEST_F(PassTest, LaterFileWinsForTheSameModule) {
  WriteFile(in_ + "/a1.txt", "A-MIB DEFINITIONS ::= BEGIN\nfirst\nEND\n");
  WriteFile(in_ + "/a2.txt", "A-MIB DEFINITIONS ::= BEGIN\nsecond\nEND\n");
  ASSERT_EQ(1, RegularizesMibFile());
  // Both files write A-MIB.my; the file expected to be left is a2.txt's.
  EXPECT_EQ("A-MIB DEFINITIONS ::= BEGIN\nsecond\nEND\n", ReadFile(out_ + "/A-MIB.my"));
}

// Records what the pass says of replaced modules.
class ReplacedModules : public RegularizeObserver {
 public:
  void OnRegularizeStart(int) override {}
  void OnFileStart(int, const std::string&) override {}
  void OnFileDone(const std::string&, FileOutcome, const std::vector<std::string>&,
                  const std::string&, const std::string&) override {}
  void OnModuleReplaced(const std::string& file_name, const std::string& module,
                        const std::string& by_file) override {
    // One line per report: the earlier file, the module, the later file.
    said += file_name + " " + module + " " + by_file + "\n";
  }
  std::string said;
};

TEST_F(PassTest, ModuleOfTwoFilesIsNamedWithTheFileThatIsCompiled) {
  const std::string dup = "DUP-MIB DEFINITIONS ::= BEGIN\nEND\n";
  const std::string other = "OTHER-MIB DEFINITIONS ::= BEGIN\nEND\n";
  struct Case {
    std::map<std::string, std::string> files;
    std::string err;       // standard error of the pass
    std::string replaced;  // what the observer heard: earlier file, module, later file
    // What DUP-MIB.my holds at the end: the last writer's bytes, with CRLF after END when it came
    // from a divide.
    std::string compiled = "DUP-MIB DEFINITIONS ::= BEGIN\nEND\n";  // DUP-MIB.my
  } cases[] = {
      // Copied, then renamed over by a later name.
      {{{"DUP-MIB.my", dup}, {"old-copy.txt", dup}},
       "DUP-MIB.my: module \"DUP-MIB\" is not processed because old-copy.txt defines it too; "
       "the one of old-copy.txt is compiled.\n",
       "DUP-MIB.my DUP-MIB old-copy.txt\n"},
      // One module of a divided file, replaced by a later file's copy; then a third one.
      {{{"a.txt", dup + other}, {"b.txt", dup}, {"c.txt", dup}},
       "a.txt: module \"DUP-MIB\" is not processed because b.txt defines it too; the one of "
       "b.txt is compiled.\n"
       "b.txt: module \"DUP-MIB\" is not processed because c.txt defines it too; the one of "
       "c.txt is compiled.\n",
       "a.txt DUP-MIB b.txt\nb.txt DUP-MIB c.txt\n"},
      // Twice within one file is the divide's business, and nothing to say here.
      {{{"twice.txt", dup + dup}}, "", "", "DUP-MIB DEFINITIONS ::= BEGIN\nEND\r\n"},
  };
  for (const Case& c : cases) {
    // remove_all on in_ clears out_ too, since out_ lies inside it, so each case starts with an
    // empty output.
    fs::remove_all(in_);
    MakeDirs(out_);
    // std::map orders the files by name, so the writes come in the order the cases name them only
    // if the listing follows that order too.
    for (const auto& [name, text] : c.files) WriteFile(in_ + "/" + name, text);
    ReplacedModules observer;
    testing::internal::CaptureStderr();
    // Each file that writes a .my already written by another input file reports that earlier file,
    // so a third file adds a second report, not a repeat of the first.
    ASSERT_EQ(1, RegularizesMibFile(&observer));
    EXPECT_EQ(c.err, testing::internal::GetCapturedStderr());
    // twice.txt writes DUP-MIB.my twice under its own name, and no report follows when the earlier
    // writer is the same file.
    EXPECT_EQ(c.replaced, observer.said);
    EXPECT_EQ(c.compiled, ReadFile(out_ + "/DUP-MIB.my"));
  }
}

// Input files that are links, among them one that leads into the output directory to a
// name the pass writes: neither the links nor what they lead to are harmed.
TEST_F(PassTest, LinkedInputFilesStayIntact) {
  // pair.txt is a relative link into out/A-MIB.my, the very file the divide of pair.txt writes.
  const std::string pair = "A-MIB DEFINITIONS ::= BEGIN\nEND\nB-MIB DEFINITIONS ::= BEGIN\nEND\n";
  WriteFile(tmp_.Sub("elsewhere.txt"), "C-MIB DEFINITIONS ::= BEGIN\nEND\n");
  // c.txt links to a file outside both directories; its module is copied and its target is
  // expected to stay as it was.
  ASSERT_EQ(0, ::symlink(tmp_.Sub("elsewhere.txt").c_str(), (in_ + "/c.txt").c_str()));
  WriteFile(out_ + "/A-MIB.my", pair);  // an earlier result the input now points at
  ASSERT_EQ(0, ::symlink("out/A-MIB.my", (in_ + "/pair.txt").c_str()));
  const auto before = Snapshot(in_);

  ASSERT_EQ(1, RegularizesMibFile());
  // The snapshot records links by target, so this shows the links themselves are unchanged.
  EXPECT_EQ(before, Snapshot(in_));
  EXPECT_EQ("C-MIB DEFINITIONS ::= BEGIN\nEND\n", ReadFile(tmp_.Sub("elsewhere.txt")));
  EXPECT_EQ("C-MIB DEFINITIONS ::= BEGIN\nEND\n", ReadFile(out_ + "/C-MIB.my"));
  // The divided result replaced A-MIB.my, the file pair.txt still leads to.
  EXPECT_EQ("A-MIB DEFINITIONS ::= BEGIN\nEND\r\n", ReadFile(out_ + "/A-MIB.my"));
  EXPECT_EQ("B-MIB DEFINITIONS ::= BEGIN\nEND\r\n", ReadFile(out_ + "/B-MIB.my"));
}

// Inode and modification time: what shows that a file was written again.
std::string StatOf(const std::string& path) {
  struct stat st;
  // lstat reports a link as itself; " link" marks one so that a result left as a link shows in the
  // comparison.
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  return std::to_string(st.st_ino) + "/" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + (S_ISLNK(st.st_mode) ? " link" : "");
}

TEST_F(PassTest, RerunLeavesOutputOfTheSameBytesUntouched) {
  WriteFile(in_ + "/IF-MIB.my", "IF-MIB DEFINITIONS ::= BEGIN\r\nEND\r\n");
  WriteFile(in_ + "/rfc1213.txt", "RFC1213-MIB DEFINITIONS ::= BEGIN\nEND\n");
  WriteFile(in_ + "/pair.mib",
            "A-MIB DEFINITIONS ::= BEGIN\nEND\nB-MIB DEFINITIONS ::= BEGIN\nEND\n");
  WriteFile(in_ + "/c.txt", "C-MIB DEFINITIONS ::= BEGIN\nEND\n");
  WriteFile(in_ + "/d.txt", "D-MIB DEFINITIONS ::= BEGIN\nEND\n");
  ASSERT_EQ(1, RegularizesMibFile());
  const std::string first_log = ReadFile(out_ + "/mib.log");
  std::map<std::string, std::string> first;
  for (const std::string& name : ListNames(out_)) first[name] = StatOf(out_ + "/" + name);

  // What the second run finds: a changed input, and results that share their bytes with
  // other files, which must not stay linked to them.
  WriteFile(in_ + "/rfc1213.txt", "RFC1213-MIB DEFINITIONS ::= BEGIN\n-- new\nEND\n");
  // C-MIB.my becomes a symbolic link to a file of the same bytes, and D-MIB.my gets a second hard
  // link elsewhere.
  WriteFile(tmp_.Sub("elsewhere.my"), ReadFile(out_ + "/C-MIB.my"));
  std::remove((out_ + "/C-MIB.my").c_str());
  ASSERT_EQ(0, ::symlink(tmp_.Sub("elsewhere.my").c_str(), (out_ + "/C-MIB.my").c_str()));
  ASSERT_EQ(0, ::link((out_ + "/D-MIB.my").c_str(), tmp_.Sub("d-link.my").c_str()));
  const std::string elsewhere = StatOf(tmp_.Sub("elsewhere.my"));
  const std::string d_link = StatOf(tmp_.Sub("d-link.my"));
  ASSERT_EQ(1, RegularizesMibFile());

  // The division and rename lines are written as by any run.
  EXPECT_EQ(first_log, ReadFile(out_ + "/mib.log"));
  for (const char* same : {"IF-MIB.my", "A-MIB.my", "B-MIB.my"}) {
    // Same inode and modification time: outputs whose bytes already match are not written again.
    EXPECT_EQ(first.at(same), StatOf(out_ + "/" + same)) << same;
  }
  for (const char* written : {"RFC1213-MIB.my", "C-MIB.my", "D-MIB.my"}) {
    // Rewritten: the changed input, and the two outputs that shared their bytes with another name,
    // each now a regular file of its own.
    EXPECT_NE(first.at(written), StatOf(out_ + "/" + written)) << written;
    EXPECT_EQ(std::string::npos, StatOf(out_ + "/" + written).find("link")) << written;
  }
  EXPECT_EQ("RFC1213-MIB DEFINITIONS ::= BEGIN\n-- new\nEND\n", ReadFile(out_ + "/RFC1213-MIB.my"));
  EXPECT_EQ("C-MIB DEFINITIONS ::= BEGIN\nEND\n", ReadFile(out_ + "/C-MIB.my"));
  // The file the link led to and the other hard link keep their inode, time and bytes: the output
  // was replaced, not written through.
  EXPECT_EQ(elsewhere, StatOf(tmp_.Sub("elsewhere.my")));
  EXPECT_EQ(d_link, StatOf(tmp_.Sub("d-link.my")));
  EXPECT_EQ("D-MIB DEFINITIONS ::= BEGIN\nEND\n", ReadFile(tmp_.Sub("d-link.my")));
}

// A record that knows one input file as module A-MIB's source.
class KnowsA : public KnownSources {
 public:
  explicit KnowsA(std::string path) : path_(std::move(path)) {}
  // Ignores the output directory and names A-MIB for the one path it was given only.
  std::string ModuleHeldBy(const std::string& path, const std::string&) const override {
    return path == path_ ? "A-MIB" : "";
  }

 private:
  std::string path_;
};

// a.txt is known as A-MIB's source and A-MIB is not compiled, so it is not scanned: its mode comes
// from its name alone, MODE_RENAME since a.txt is not A-MIB.my.
TEST_F(PassTest, FileTheRecordKnowsIsNeitherScannedNorCopied) {
  WriteFile(in_ + "/a.txt", "A-MIB DEFINITIONS ::= BEGIN\nEND\n");
  WriteFile(in_ + "/C-MIB.my", "C-MIB DEFINITIONS ::= BEGIN\nEND\n");
  WriteFile(in_ + "/pair.txt",
            "B-MIB DEFINITIONS ::= BEGIN\nEND\nC-MIB DEFINITIONS ::= BEGIN\nEND\n");
  // What the record vouches for: the bytes a copy would give (here told apart on purpose).
  WriteFile(out_ + "/A-MIB.my", "as the last run left it");
  const std::string before = StatOf(out_ + "/A-MIB.my");
  std::set<std::string> copied;
  const KnowsA known(in_ + "/a.txt");
  // copied receives modules whose .my is a whole-file copy; a later divide of the same module
  // takes it out again.
  ASSERT_EQ(1, RegularizesMibFile(nullptr, &known, &copied));
  // Same inode and time: the file the record vouches for is not written, though mib.log still gets
  // its rename line.
  EXPECT_EQ(before, StatOf(out_ + "/A-MIB.my"));
  EXPECT_EQ("as the last run left it", ReadFile(out_ + "/A-MIB.my"));
  EXPECT_EQ(
      "Change File Name : a.txt --> A-MIB.my\n"
      "\n"
      "Divide Mib File : pair.txt\n"
      "                 +-> B-MIB.my\n"
      "                 +-> C-MIB.my\n"
      "\n",
      ReadFile(out_ + "/mib.log"));
  // C-MIB.my was a copy until the later file divided into it.
  EXPECT_EQ(std::set<std::string>{"A-MIB"}, copied);
}

TEST_F(PassTest, OutputBesideTheInputAndHostileNames) {
  // The output directory lies beside the input rather than inside it.
  const std::string out = tmp_.Sub("elsewhere-out");
  MakeDirs(out);
  UseDirs(in_, out);
  WriteFile(in_ + "/evil.txt", "../../evil DEFINITIONS ::= BEGIN\nEND\n");
  WriteFile(in_ + "/mixed.txt",
            "../in/a DEFINITIONS ::= BEGIN\nEND\nX-MIB DEFINITIONS ::= BEGIN\nEND\n");
  const auto before = Snapshot(in_);
  const auto top = ListNames(tmp_.path());
  testing::internal::CaptureStderr();
  ASSERT_EQ(1, RegularizesMibFile());
  EXPECT_EQ(
      "evil.txt: module \"../../evil\" is not processed because its name cannot be used as a "
      "file name.\n"
      "mixed.txt: module \"../in/a\" is not processed because its name cannot be used as a "
      "file name.\n",
      testing::internal::GetCapturedStderr());
  // Only X-MIB gets a file: the divide passes over the module with path parts and goes on.
  EXPECT_EQ((std::vector<std::string>{"X-MIB.my", "mib.log"}), ListNames(out));
  EXPECT_EQ(before, Snapshot(in_));
  // Nothing new appears at the temporary root, so no refused name reached a path outside.
  EXPECT_EQ(top, ListNames(tmp_.path()));
  // Refused names are reported but are not a run failure.
  EXPECT_EQ(0, RunState);
}

TEST_F(PassTest, RegularFileNamedOutIsLeftOut) {
  const std::string out = tmp_.Sub("elsewhere-out");
  MakeDirs(out);
  fs::remove_all(out_);
  UseDirs(in_, out);
  // A regular file named out is left out like the output directory, since the name alone is
  // checked, whatever its kind.
  WriteFile(in_ + "/out", "OUT-MIB DEFINITIONS ::= BEGIN\nEND\n");
  // A name that starts with a dot is processed like any other.
  WriteFile(in_ + "/.hidden", "HIDDEN-MIB DEFINITIONS ::= BEGIN\nEND\n");
  ASSERT_EQ(1, RegularizesMibFile());
  EXPECT_EQ((std::vector<std::string>{"HIDDEN-MIB.my", "mib.log"}), ListNames(out));
}

TEST_F(PassTest, SpecialFilesAreReportedNotOpened) {
  WriteFile(in_ + "/A-MIB.my", "A-MIB DEFINITIONS ::= BEGIN\nEND\n");
  ASSERT_EQ(mkfifo((in_ + "/pipe.txt").c_str(), 0666), 0);  // an open would block
  testing::internal::CaptureStderr();
  ASSERT_EQ(1, RegularizesMibFile());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "pipe.txt is not processed because it is not a regular file.\n");
  // The FIFO gives no output and does not stop the pass; the plain copy of A-MIB.my leaves no log
  // record, so no mib.log appears.
  EXPECT_EQ((std::vector<std::string>{"A-MIB.my"}), ListNames(out_));
  EXPECT_EQ(RunState, 0);
}

// A user's MIB set: IETF modules and a vendor's files merged into one directory.
TEST(PassCorpusTest, RegularizesRfcAndJuniperMerged) {
  const std::string corpus = testing_support::CorpusDir();
  // Skipped, not failed, when no corpus is found.
  if (corpus.empty()) GTEST_SKIP() << "no MIB corpus beside the project (../shared/corpus)";
  ResetRunState();
  testing_support::TempDir tmp;
  const std::string in = tmp.Sub("in");
  const std::string out = in + "/out";
  MakeDirs(out);
  for (const char* set : {"rfc", "juniper"}) {
    for (const auto& e : fs::directory_iterator(corpus + "/" + set)) {
      std::string name = e.path().filename();
      if (fs::exists(in + "/" + name)) name += std::string(".") + set;  // both have a README
      fs::copy_file(e.path(), in + "/" + name);
    }
  }
  theMibChktbl.m_strInputDir = in;
  theMibChktbl.m_strOutputDir = out;
  theMibChktbl.m_strLogFile = out + "/mib.log";
  theMibChktbl.m_lstCompiledMib = kCompiled;
  const auto before = Snapshot(in);

  testing::internal::CaptureStderr();
  ASSERT_EQ(1, RegularizesMibFile());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(0, RunState) << ResultDetail;
  EXPECT_NE(std::string::npos,
            err.find("README is not processed because \"Definition phrase\" doesn't exist in "
                     "the file.\n"));
  EXPECT_NE(std::string::npos,
            err.find("README.juniper is not processed because \"Definition phrase\" doesn't "
                     "exist in the file.\n"));

  // Every module of every file, compiled ones aside, has its file; nothing else appears.
  std::set<std::string> expected = {"mib.log"};
  // The expected set comes from the same scanner with no limit on names, so any module the pass
  // drops or adds shows as a difference.
  for (const std::string& name : ListNames(in)) {
    if (name == "out") continue;
    std::vector<std::string> modules;
    ASSERT_EQ(1, CollectModuleNames(in + "/" + name, &modules));
    for (const std::string& m : modules) {
      if (std::find(kCompiled.begin(), kCompiled.end(), m) == kCompiled.end()) {
        expected.insert(m + ".my");
      }
    }
  }
  const auto produced = ListNames(out);
  EXPECT_EQ(expected, std::set<std::string>(produced.begin(), produced.end()));
  // Keeps a missing or nearly empty corpus from passing with little to check.
  EXPECT_GT(produced.size(), 500u);
  for (const char* name : {"IF-MIB.my", "RFC1213-MIB.my", "JUNIPER-MIB.my", "JUNIPER-SMI.my"}) {
    EXPECT_TRUE(FileExists(out + "/" + name)) << name;
  }
  EXPECT_FALSE(FileExists(out + "/SNMPv2-SMI.my"));
  // A file named after its module is copied byte for byte.
  EXPECT_EQ(ReadFile(in + "/IF-MIB.txt"), ReadFile(out + "/IF-MIB.my"));
  EXPECT_NE(
      std::string::npos,
      ReadFile(out + "/mib.log").find("Change File Name : mib-jnx-smi.txt --> JUNIPER-SMI.my\n\n"));
  // Hundreds of files processed, and the input directory is still unchanged.
  EXPECT_EQ(before, Snapshot(in));
}

}  // namespace
