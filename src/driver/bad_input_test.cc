// POSIX only: runs the built tool as a child process with a .reg stand-in, permissions, FIFOs and
// links. The built program against inputs that are broken, hostile or huge. Every row must end
// (each run is under a kill timer), give the stated messages and exit status, leave the
// input directory as it was and write nothing outside the output and work directories.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "testing/test_support.h"

namespace fs = std::filesystem;
using testing_support::BackgroundRun;
using testing_support::FileExists;
using testing_support::ListNames;
using testing_support::MakeDirs;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

const char kNoPhrase[] =
    " is not processed because \"Definition phrase\" doesn't exist in the file.\n";
const char kRule[] = "----------------------------------------------------------\n";

// One module that compiles against the installation's base modules.
std::string Module(const std::string& name,
                   const std::string& imports = "enterprises FROM RFC1155-SMI") {
  return name + " DEFINITIONS ::= BEGIN\nIMPORTS " + imports + ";\n" +
         "acme OBJECT IDENTIFIER ::= { enterprises 4242 }\nEND\n";
}

// The compile-order report of one compile level.
std::string OneLevel(const std::string& lines) {
  return std::string(kRule) + "                      Compile No.1\n" + kRule + lines + "\n\n";
}

// Every path under `root` but the excluded sub-trees, with its kind, size and content hash.
std::map<std::string, std::string> Snapshot(const std::string& root,
                                            const std::vector<std::string>& excluded) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string path = it->path().string();
    bool skip = false;
    for (const std::string& e : excluded) skip = skip || path == e;
    if (skip) {
      it.disable_recursion_pending();
      continue;
    }
    const fs::file_status st = it->symlink_status();
    std::string desc = std::to_string(static_cast<int>(st.type())) + ":" +
                       std::to_string(static_cast<unsigned>(st.permissions()));
    if (st.type() == fs::file_type::regular) {
      struct stat sb;
      if (::stat(path.c_str(), &sb) == 0 && (sb.st_mode & S_IRUSR) != 0) {
        desc += ":" + std::to_string(std::hash<std::string>{}(ReadFile(path)));
      }
      desc += ":" + std::to_string(fs::file_size(path, ec));
    }
    tree[path] = desc;
  }
  return tree;
}

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in_ = dir_.Sub("in");
    out_ = dir_.Sub("out");
    work_ = dir_.Sub("work");
    MakeDirs(in_);
    MakeDirs(out_);
    MakeDirs(work_);
    program_ = testing_support::BinaryDir() + "/bin/KvQoMibchk";
  }

  // Runs the program on in/ with out/ and work/, under a kill timer, with a registry file
  // that does not exist (so the program's own mib directory is used) unless one is given.
  // Checks that nothing changed outside out/ and work/ nor in the installation.
  RunResult Tool(std::vector<std::string> extra = {}, std::vector<std::string> env = {}) {
    std::vector<std::string> args = {"/usr/bin/timeout", "-s", "KILL", "600"};
    args.insert(args.end(), as_user_.begin(), as_user_.end());
    // The output and work directories of the fixture, unless `extra` names others.
    auto names = [&extra](const char* option) {
      return std::find(extra.begin(), extra.end(), option) != extra.end();
    };
    args.insert(args.end(), {program_, in_});
    if (!names("-o")) args.insert(args.end(), {"-o", out_});
    if (!names("-w")) args.insert(args.end(), {"-w", work_});
    args.insert(args.end(), extra.begin(), extra.end());
    bool registry = false;
    for (const std::string& e : env) registry = registry || e.rfind("KVQO_REGISTRY=", 0) == 0;
    if (!registry) env.push_back("KVQO_REGISTRY=" + dir_.Sub("no-registry.reg"));
    const std::string mib = fs::path(program_).parent_path().parent_path().string() + "/mib";
    // The output and work directories of this run, given ones included (a file given in
    // their place must stay as it is).
    std::vector<std::string> written = {out_, work_};
    for (std::size_t i = 0; i + 1 < extra.size(); ++i) {
      if ((extra[i] == "-o" || extra[i] == "-w") && fs::is_directory(extra[i + 1])) {
        written.push_back(extra[i + 1]);
      }
    }
    const auto before = Snapshot(dir_.path(), written);
    const auto mib_before = Snapshot(mib, {});
    RunResult r = testing_support::Run(args, env);
    EXPECT_NE(r.exit_code, 128 + 9) << "killed by the timer";
    EXPECT_EQ(before, Snapshot(dir_.path(), written));
    EXPECT_EQ(mib_before, Snapshot(mib, {}));
    return r;
  }

  std::string Log() { return ReadFile(out_ + "/mib.log"); }
  std::string Err() { return ReadFile(out_ + "/mib.err"); }

  // Makes the following runs use the unprivileged user when the tests run as root, so that
  // file permissions apply (the whole fixture is handed to that user).
  void RunUnprivileged() {
    std::string why;
    ASSERT_TRUE(testing_support::RunAsUnprivilegedUser(dir_.path(), &as_user_, &why)) << why;
  }

  TempDir dir_;
  std::string in_, out_, work_, program_;
  std::vector<std::string> as_user_;  // words before the program, to run it as another user
};

TEST_F(BadInputTest, FilesWithoutAModule) {
  WriteFile(in_ + "/empty.txt", "");
  std::mt19937 gen(20260101);
  std::string random(1 << 16, '\0');
  for (char& c : random) c = static_cast<char>(gen() & 0xFF);
  WriteFile(in_ + "/random.bin", random);
  WriteFile(in_ + "/nul.bin", std::string(1 << 16, '\0'));
  // 0xFF ends the scan of a file like its end does.
  WriteFile(in_ + "/ff.txt", "C-MIB DEFINITIONS ::= \xff BEGIN\nIMPORTS x FROM Y;\nEND\n");
  WriteFile(in_ + "/ff-end.txt", "D-MIB DEFINITIONS ::= BEGIN\nIMPORTS x FROM Y;\n\xff\xff\nEND\n");
  RunResult r = Tool();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("empty.txt") + kNoPhrase + "ff-end.txt" + kNoPhrase + "ff.txt" +
                       kNoPhrase + "nul.bin" + kNoPhrase + "random.bin" + kNoPhrase +
                       "No MIB file in the input directory. ( directory = " + in_ + " )\n");
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(ListNames(out_), std::vector<std::string>(
                                 {"mib-report.html", "mib-report.json", "mib.lock", "mib.log"}));
}

TEST_F(BadInputTest, HugeFileWithoutDelimiter) {
  WriteFile(in_ + "/blob.txt", std::string(64u << 20, 'a'));
  RunResult r = Tool();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, std::string("blob.txt") + kNoPhrase +
                       "No MIB file in the input directory. ( directory = " + in_ + " )\n");
}

TEST_F(BadInputTest, HugeFileOfOneModuleRepeated) {
  const std::string one = Module("REP-MIB");
  std::string text;
  text.reserve((64u << 20) + one.size());
  while (text.size() < (64u << 20)) text += one;
  WriteFile(in_ + "/rep.txt", text);
  text.clear();
  RunResult r = Tool();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  // Every piece after the first begins after the LF of the END line before it.
  EXPECT_EQ(ReadFile(out_ + "/REP-MIB.my"), one.substr(0, one.size() - 1) + "\r\n");
  EXPECT_EQ(Log(), "Divide Mib File : rep.txt\n                 +-> REP-MIB.my\n\n" +
                       OneLevel("REP-MIB [OK]\n"));
}

TEST_F(BadInputTest, ModuleNameLengths) {
  const std::string n128(128, 'N');
  const std::string n129(129, 'P');
  WriteFile(in_ + "/a.txt", Module(n128));
  WriteFile(in_ + "/b.txt", Module(n129));
  RunResult r = Tool();
  EXPECT_EQ(r.exit_code, 0);
  // The name, not the header, is what is wrong with the longer one.
  EXPECT_EQ(r.err, "b.txt: module \"" + n129.substr(0, 128) +
                       "...\" is not processed because its name is longer than 128 bytes.\n");
  EXPECT_EQ(Log(), "Change File Name : a.txt --> " + n128 + ".my\n\n" + OneLevel(n128 + " [OK]\n"));
  EXPECT_TRUE(FileExists(work_ + "/" + n128 + ".MIB"));
}

TEST_F(BadInputTest, ModuleNamesThatAreNoFileNames) {
  WriteFile(in_ + "/x.txt", Module("a/b") + Module("..") + Module("GOOD-MIB"));
  WriteFile(in_ + "/y.txt", Module("../../escape"));
  WriteFile(in_ + "/z.txt", Module("/tmp/abs"));
  RunResult r = Tool();
  EXPECT_EQ(r.exit_code, 0);
  const char kTail[] = "\" is not processed because its name cannot be used as a file name.\n";
  EXPECT_EQ(r.err, std::string("x.txt: module \"a/b") + kTail + "x.txt: module \".." + kTail +
                       "y.txt: module \"../../escape" + kTail + "z.txt: module \"/tmp/abs" + kTail);
  EXPECT_EQ(ListNames(out_), std::vector<std::string>({"GOOD-MIB.my", "mib-report.html",
                                                       "mib-report.json", "mib.lock", "mib.log"}));
  EXPECT_EQ(Log(), "Divide Mib File : x.txt\n                 +-> GOOD-MIB.my\n\n" +
                       OneLevel("GOOD-MIB [OK]\n"));
}

TEST_F(BadInputTest, LongImportChainAndCycle) {
  // C0 imports from C1, ..., C1999 from a module nobody has; L0 ... L1999 import in a ring.
  std::string chain, ring;
  for (int i = 0; i < 2000; ++i) {
    const std::string next = i == 1999 ? "NOWHERE-MIB" : "C" + std::to_string(i + 1);
    chain += Module("C" + std::to_string(i), "x FROM " + next);
    ring += Module("L" + std::to_string(i), "x FROM L" + std::to_string((i + 1) % 2000));
  }
  WriteFile(in_ + "/chain.txt", chain);
  WriteFile(in_ + "/ring.txt", ring);
  RunResult r = Tool();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  const std::string log = Log();
  EXPECT_EQ(log.find("Compile No."), std::string::npos);
  EXPECT_NE(log.find("C1999"), std::string::npos);
  EXPECT_NE(log.find("L1999"), std::string::npos);
  EXPECT_EQ(ListNames(work_), std::vector<std::string>({"mib.lock", "mib.state", "tmp"}));
}

TEST_F(BadInputTest, InputFilesThatCannotBeRead) {
  WriteFile(in_ + "/good.txt", Module("GOOD-MIB"));
  ASSERT_EQ(::symlink((dir_.Sub("missing")).c_str(), (in_ + "/dangling.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo((in_ + "/fifo.txt").c_str(), 0644), 0);
  RunResult r = Tool();
  // A link to nothing is no file to read, as a FIFO is none: both are named and left out.
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err,
            "dangling.txt is not processed because it is not a regular file.\n"
            "fifo.txt is not processed because it is not a regular file.\n");
  // The run goes on with the files it can read.
  EXPECT_EQ(Log(), "Change File Name : good.txt --> GOOD-MIB.my\n\n" + OneLevel("GOOD-MIB [OK]\n"));
}

TEST_F(BadInputTest, ReportNamesThatAreFifos) {
  WriteFile(in_ + "/good.txt", Module("GOOD-MIB"));
  WriteFile(in_ + "/bad.txt",
            "BAD-MIB DEFINITIONS ::= BEGIN\nIMPORTS enterprises FROM RFC1155-SMI;\n"
            "bad OBJECT IDENTIFIER ::= { enterprises \nEND\n");
  for (const char* name : {"mib.err", "mib.log", "mib-report.json", "mib-report.html"}) {
    SCOPED_TRACE(name);
    fs::remove_all(out_);
    MakeDirs(out_);
    ASSERT_EQ(::mkfifo((out_ + "/" + name).c_str(), 0644), 0);
    // Ends (under the kill timer) with the report as a regular file in the FIFO's place.
    RunResult r = Tool();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(out_ + "/" + name));
    EXPECT_NE(Log().find("BAD-MIB [NG]\nGOOD-MIB [OK]\n"), std::string::npos) << Log();
  }
  EXPECT_EQ(ReadFile(out_ + "/mib.err").rfind("[BAD-MIB]\r\n", 0), 0u);
}

TEST_F(BadInputTest, InputFileWithoutReadPermission) {
  WriteFile(in_ + "/locked.txt", Module("LOCKED-MIB"));
  ASSERT_EQ(::chmod((in_ + "/locked.txt").c_str(), 0), 0);
  ASSERT_NO_FATAL_FAILURE(RunUnprivileged());
  RunResult r = Tool();
  ::chmod((in_ + "/locked.txt").c_str(), 0644);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "Failed to open file. ( file=" + in_ + "/locked.txt, err=13: Permission denied )\n");
}

TEST_F(BadInputTest, OutputOrWorkDirectoryThatCannotBeWritten) {
  WriteFile(in_ + "/good.txt", Module("GOOD-MIB"));
  // A regular file where a directory is wanted fails for root as well.
  WriteFile(dir_.Sub("plain"), "x");
  {
    SCOPED_TRACE("output is a file");
    RunResult r = Tool({"-o", dir_.Sub("plain")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "Output directory is not a directory. ( directory = " + dir_.Sub("plain") + " )\n");
  }
  {
    SCOPED_TRACE("work is a file");
    RunResult r = Tool({"-w", dir_.Sub("plain")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "Work directory is not a directory. ( directory = " + dir_.Sub("plain") + " )\n");
  }
  ASSERT_EQ(::chmod(out_.c_str(), 0555), 0);
  ASSERT_NO_FATAL_FAILURE(RunUnprivileged());
  RunResult r = Tool();
  ::chmod(out_.c_str(), 0755);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Failed to file copy. ( from=" + in_ + "/good.txt,to=" + out_ +
                       "/GOOD-MIB.my,err=13: Permission denied )\n");
}

TEST_F(BadInputTest, OutputDirectoryOnAFullDisk) {
  const std::string small = dir_.Sub("small");
  MakeDirs(small);
  if (testing_support::Run({"/usr/bin/mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", small})
          .exit_code != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  // The module does not fit.
  WriteFile(in_ + "/big.txt", "BIG-MIB DEFINITIONS ::= BEGIN\n-- " + std::string(2u << 20, 'x') +
                                  "\n" + "IMPORTS enterprises FROM RFC1155-SMI;\nEND\n");
  RunResult r = Tool({"-o", small});
  const std::vector<std::string> left = ListNames(small);
  testing_support::Run({"/usr/bin/umount", small});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Failed to file copy. ( from=" + in_ + "/big.txt,to=" + small +
                       "/BIG-MIB.my,err=28: No space left on device )\n");
  // No partial module is left behind for the next run to catalogue.
  EXPECT_EQ(left, std::vector<std::string>({"mib.lock"}));
}

TEST_F(BadInputTest, RegistryFiles) {
  const std::string bin_mib = fs::path(program_).parent_path().string() + "/mib";
  // An installation whose directory is `length` bytes long, with the base modules.
  auto install = [&](std::size_t length) {
    std::string path = dir_.Sub("i");
    while (path.size() < length) {
      const std::size_t room = length - path.size() - 1;
      path += "/" + std::string(std::min<std::size_t>(room == 0 ? 1 : room, 200), 'd');
    }
    path.resize(length);
    if (path.back() == '/') path.back() = 'e';
    MakeDirs(path + "/mib");
    for (const std::string& n : ListNames(bin_mib)) {
      WriteFile(path + "/mib/" + n, ReadFile(bin_mib + "/" + n));
    }
    return path;
  };
  auto value = [](const std::string& inst) {
    return "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Kestrane\\CurrentVersion]\n"
           "\"DM FullPathName\"=\"" +
           inst + "\"\n";
  };
  const std::string i259 = install(259);
  const std::string i260 = install(260);
  struct Row {
    const char* what;
    std::string registry;
    std::string mib_dir;
  } rows[] = {
      {"garbage", std::string("\xff\xfe\x00[HKEY\n\"=\"\"\"\\\n", 13) + std::string(100000, '['),
       bin_mib},
      {"259 bytes", value(i259), i259 + "/mib"},
      {"260 bytes", value(i260), bin_mib},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WriteFile(dir_.Sub("reg.reg"), row.registry);
    RunResult r = Tool({"-d"}, {"KVQO_REGISTRY=" + dir_.Sub("reg.reg")});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "No MIB file in the input directory. ( directory = " + in_ + " )\n");
    EXPECT_NE(r.out.find("\n" + row.mib_dir + "\n" + in_ + "\n" + out_ + "\n"), std::string::npos)
        << r.out;
  }
}

// A copy of the program in a prefix of its own, beside a stand-in compiler script, with
// the build's base modules as the installation.
class StandInCompilerTest : public BadInputTest {
 protected:
  void SetUp() override {
    BadInputTest::SetUp();
    const std::string prefix = dir_.Sub("prefix");
    MakeDirs(prefix + "/bin");
    MakeDirs(prefix + "/mib");
    const std::string build_mib = fs::path(program_).parent_path().parent_path().string() + "/mib";
    for (const std::string& n : ListNames(build_mib)) {
      WriteFile(prefix + "/mib/" + n, ReadFile(build_mib + "/" + n));
    }
    fs::copy_file(program_, prefix + "/bin/KvQoMibchk");
    ::symlink("../mib", (prefix + "/bin/mib").c_str());
    // mosy -o <dir>/<NAME>.DEFS <source>, run in <WorkDir>/tmp. Like any compiler that
    // knows only the compile of one module, it refuses to start as a compile server, and
    // the tool compiles each module with a process of its own.
    WriteFile(prefix + "/bin/mosy",
              "#!/bin/sh\n"
              "[ \"$1\" = -o ] || exit 6\n"
              "defs=$2\n"
              "name=$(basename \"$defs\" .DEFS)\n"
              "here=$(dirname \"$0\")\n"
              "case $STANDIN in\n"
              "defs) : >\"$name.err\"; cp \"$here/../canned.DEFS\" \"$defs\"; exit 0 ;;\n"
              "crash) kill -SEGV $$ ;;\n"
              "noisy) head -c 3000000 /dev/zero | tr '\\0' e | tee \"$name.err\" >&2;"
              " head -c 3000000 /dev/zero | tr '\\0' o; exit 1 ;;\n"
              "silent) exit 1 ;;\n"
              "gate) echo start >>\"$TRACE\";"
              // A compiler whose test has ended (its folder gone) stops waiting too.
              " while [ ! -e \"$GATE\" ] && [ -d \"${GATE%/*}\" ]; do sleep 0.02; done;"
              " echo end >>\"$TRACE\"; exit 1 ;;\n"
              "esac\n"
              "exit 6\n");
    ::chmod((prefix + "/bin/mosy").c_str(), 0755);
    program_ = prefix + "/bin/KvQoMibchk";
    prefix_ = prefix;
    WriteFile(in_ + "/acme.txt", Module("ACME-MIB"));
  }
  // The stand-in's behaviour comes from its environment, which the record of the last run
  // cannot see: each run compiles afresh.
  RunResult Compile(const std::string& mode) { return Tool({"-rebuild"}, {"STANDIN=" + mode}); }

  std::string prefix_;
};

TEST_F(StandInCompilerTest, DefsThatIncludeThemselvesOrLoop) {
  WriteFile(prefix_ + "/mib/LOOP.DEFS", "-- include LOOP\nloop enterprises.7\n");
  struct Row {
    const char* what;
    std::string defs;
    std::string err_head;  // "" for a module that compiles
    std::string err_detail;
  } rows[] = {
      {"includes a file that includes itself", "-- include LOOP\nacme loop.1\n", "", ""},
      // Its own .DEFS is not in the work directory until it has been converted.
      {"includes its own name", "-- include ACME-MIB\nacme enterprises.4242\n",
       "2012: ", "\r\n      ( MIB-FILE=ACME-MIB )\r\n"},
      {"parent cycle",
       "a b.1 Aggregate not-accessible current\nb a.1 Aggregate not-accessible current\n",
       "2011: ", "\r\n      ( MIB-OBJECT=b , PARENT-MIB-OBJECT=a )\r\n"},
      {"10 MB line", "acme enterprises.4242\nx" + std::string(10u << 20, 'y') + " acme.1\n",
       "2004: File Format Error\r\n", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (const std::string& n : ListNames(work_)) std::remove((work_ + "/" + n).c_str());
    std::remove((out_ + "/mib.err").c_str());
    WriteFile(prefix_ + "/canned.DEFS", row.defs);
    RunResult r = Compile("defs");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    const bool ok = row.err_head.empty();
    EXPECT_EQ(Log(), "Change File Name : acme.txt --> ACME-MIB.my\n\n" +
                         OneLevel(std::string("ACME-MIB ") + (ok ? "[OK]" : "[NG]") + "\n"));
    EXPECT_EQ(FileExists(work_ + "/ACME-MIB.MIB"), ok);
    const std::string err = Err();
    EXPECT_EQ(err.rfind("[ACME-MIB]\r\n" + row.err_head, 0), ok ? std::string::npos : 0) << err;
    if (!ok) {
      EXPECT_NE(err.find(row.err_detail + std::string(kRule, sizeof kRule - 2) + "\r\n"),
                std::string::npos)
          << err;
    }
  }
}

TEST_F(StandInCompilerTest, CompilerThatFails) {
  const std::string rule = std::string(kRule, sizeof kRule - 2) + "\r\n";
  struct Row {
    const char* mode;
    std::string err_text;  // the module's block in mib.err, without its last line
    std::size_t console = 0;
  } rows[] = {
      {"crash", "mosy.exe Other Error\r\n"},
      // Its report is quoted up to the error text's limit; its console output passes through.
      {"noisy", std::string(131071, 'e') + "\r\n", 3000000},
      {"silent", work_ + "/tmp/ACME-MIB.err is Not Found\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    std::remove((out_ + "/mib.err").c_str());
    RunResult r = Compile(row.mode);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.size(), row.console);
    EXPECT_EQ(r.err.size(), row.console);
    EXPECT_EQ(Log(),
              "Change File Name : acme.txt --> ACME-MIB.my\n\n" + OneLevel("ACME-MIB [NG]\n"));
    EXPECT_EQ(Err(), "[ACME-MIB]\r\n" + row.err_text + rule);
  }
}

// Two runs on the same directories, each a process of its own. In "gate" mode the
// stand-in compiler notes its start and end in a trace file and waits for a gate file in
// between, so that a run holds its directories for as long as the test wants.
class TwoRunsTest : public StandInCompilerTest {
 protected:
  std::vector<std::string> Args(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {program_, in_, "-o", out_, "-w", work_};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  std::vector<std::string> Env(const std::string& mode = "gate") {
    return {"KVQO_REGISTRY=" + dir_.Sub("no-registry.reg"), "STANDIN=" + mode, "GATE=" + gate_,
            "TRACE=" + trace_};
  }
  // Polls for at most a minute.
  static bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 3000; ++i) {
      if (done()) return true;
      ::usleep(20000);
    }
    return done();
  }
  bool CompilerStarted() {
    return Eventually([&] { return ReadFile(trace_) == "start\n"; });
  }
  void OpenGate() { WriteFile(gate_, ""); }
  // Opens the gate when it goes out of scope, so that no run is left waiting for it.
  struct GateOpener {
    TwoRunsTest* test;
    ~GateOpener() { test->OpenGate(); }
  };

  std::string gate_ = dir_.Sub("gate");
  std::string trace_ = dir_.Sub("trace");
  const std::string report_ =
      "Change File Name : acme.txt --> ACME-MIB.my\n\n" + OneLevel("ACME-MIB [NG]\n");
};

TEST_F(TwoRunsTest, SecondRunWaitsForTheFirst) {
  std::optional<BackgroundRun> first, second;
  GateOpener opener{this};
  first.emplace(Args(), Env());
  ASSERT_TRUE(CompilerStarted());
  // The second run compiles again although nothing changed, so that its compile shows when
  // it ran.
  second.emplace(Args({"-rebuild"}), Env());
  const std::string waiting =
      "Another run is using the directory; waiting for it to end. ( directory = " + out_ + " )\n";
  ASSERT_TRUE(Eventually([&] { return second->ErrSoFar() == waiting; })) << second->ErrSoFar();
  EXPECT_EQ(ReadFile(trace_), "start\n");
  OpenGate();
  const RunResult r1 = first->Wait();
  const RunResult r2 = second->Wait();
  EXPECT_EQ(r1.exit_code, 0);
  EXPECT_EQ(r1.err, "");
  EXPECT_EQ(r2.exit_code, 0);
  EXPECT_EQ(r2.err, waiting);  // said once
  // One compile after the other, and a report that is the second run's alone.
  EXPECT_EQ(ReadFile(trace_), "start\nend\nstart\nend\n");
  EXPECT_EQ(Log(), report_);
}

TEST_F(TwoRunsTest, NoWaitStopsAtOnce) {
  std::optional<BackgroundRun> first;
  GateOpener opener{this};
  first.emplace(Args(), Env());
  ASSERT_TRUE(CompilerStarted());
  const RunResult r = testing_support::Run(Args({"-nowait"}), Env());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Another run is using the directory. ( directory = " + out_ + " )\n");
  EXPECT_EQ(r.out, "");
  OpenGate();
  const RunResult r1 = first->Wait();
  EXPECT_EQ(r1.exit_code, 0);
  EXPECT_EQ(r1.err, "");
  EXPECT_EQ(ReadFile(trace_), "start\nend\n");
  EXPECT_EQ(Log(), report_);
}

TEST_F(TwoRunsTest, KilledRunLeavesNothingLocked) {
  std::optional<BackgroundRun> first;
  GateOpener opener{this};
  first.emplace(Args(), Env());
  ASSERT_TRUE(CompilerStarted());
  // Its compiler lives on, waiting for the gate, and must not hold the directories either.
  ASSERT_EQ(::kill(first->pid(), SIGKILL), 0);
  EXPECT_EQ(first->Wait().exit_code, 128 + SIGKILL);
  const RunResult r = testing_support::Run(Args({"-nowait"}), Env("silent"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Log(), report_);
}

}  // namespace
