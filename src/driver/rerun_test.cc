// POSIX only: runs the built tool as child processes and kills them.
// A run into directories that an earlier run used, finished or killed, must give what a
// fresh run gives; a disk that fills up or a module name that collides must show as a
// failure, never as a result.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_support.h"

namespace fs = std::filesystem;
using testing_support::ListNames;
using testing_support::MakeDirs;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// No registry: the installation is the one beside the program.
const char kNoRegistry[] = "KVQO_REGISTRY=/nonexistent/registry.reg";

RunResult Tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {testing_support::ToolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing_support::Run(argv, {kNoRegistry});
}

std::string Module(const std::string& name, const std::string& imports, const std::string& body) {
  return name + " DEFINITIONS ::= BEGIN\nIMPORTS " + imports + ";\n" + body + "END\n";
}

// A base module, an importer and an importer of the importer, plus `extra` independent
// modules that make a run long enough to be interrupted at many points.
void WriteChain(const std::string& in, bool broken_base, int extra) {
  MakeDirs(in);
  WriteFile(in + "/base.txt",
            Module("BASE-MIB", "enterprises FROM RFC1155-SMI",
                   broken_base ? "base OBJECT IDENTIFIER ::= { enterprises 4242 \n"
                               : "base OBJECT IDENTIFIER ::= { enterprises 4242 }\n"));
  WriteFile(in + "/mid.txt",
            Module("MID-MIB", "base FROM BASE-MIB", "mid OBJECT IDENTIFIER ::= { base 1 }\n"));
  WriteFile(in + "/top.txt",
            Module("TOP-MIB", "mid FROM MID-MIB", "top OBJECT IDENTIFIER ::= { mid 2 }\n"));
  for (int i = 0; i < extra; ++i) {
    const std::string n = "EXTRA" + std::to_string(i) + "-MIB";
    WriteFile(in + "/extra" + std::to_string(i) + ".txt",
              Module(n, "enterprises FROM RFC1155-SMI",
                     "x" + std::to_string(i) + " OBJECT IDENTIFIER ::= { enterprises " +
                         std::to_string(5000 + i) + " }\n"));
  }
}

// Size and hash of a file's bytes: a difference shows without printing whole files.
std::string Digest(const std::string& path) {
  const std::string bytes = ReadFile(path);
  return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
}

// What a run leaves that a later reader relies on: the report, and every file of the
// output and work directories with its bytes. mib.err grows across runs by design;
// mib-report.json and mib-report.html record the run's own time and directories; the
// record of the run (mib.state) holds the files' stat data, which differ from run to run.
std::map<std::string, std::string> Results(const std::string& out, const std::string& work) {
  std::map<std::string, std::string> results;
  results["mib.log"] = ReadFile(out + "/mib.log");
  for (const std::string& name : ListNames(out)) {
    if (name != "mib.log" && name != "mib.err" && name != "mib-report.json" &&
        name != "mib-report.html") {
      results["out/" + name] = Digest(out + "/" + name);
    }
  }
  for (const std::string& name : ListNames(work)) {
    if (name == "mib.state") {
      results["work/" + name] = "present";
    } else if (name != "tmp") {
      results["work/" + name] = Digest(work + "/" + name);
    }
  }
  return results;
}

std::map<std::string, std::string> FreshRun(const TempDir& t, const std::string& in,
                                            const std::string& tag) {
  const std::string out = t.Sub("fresh-out-" + tag);
  const std::string work = t.Sub("fresh-work-" + tag);
  MakeDirs(out);
  MakeDirs(work);
  // A directory used before compiles afresh only when told to.
  RunResult r = Tool({in, "-o", out, "-w", work, "-rebuild"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return Results(out, work);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(RerunTest, RerunAfterAModuleBreaksGivesWhatAFreshRunGives) {
  TempDir t;
  const std::string good = t.Sub("good");
  const std::string bad = t.Sub("bad");
  WriteChain(good, false, 0);
  WriteChain(bad, true, 0);
  const auto fresh_good = FreshRun(t, good, "good");
  const auto fresh_bad = FreshRun(t, bad, "bad");
  ASSERT_TRUE(Contains(fresh_good.at("mib.log"), "TOP-MIB [OK]"));
  ASSERT_TRUE(Contains(fresh_bad.at("mib.log"), "BASE-MIB [NG]"));
  ASSERT_TRUE(Contains(fresh_bad.at("mib.log"), "MID-MIB [NG]"));
  ASSERT_TRUE(Contains(fresh_bad.at("mib.log"), "TOP-MIB [NG]"));

  // One pair of directories, used by the good input, then the broken one, then the good
  // one again: each run gives what a fresh run of its input gives.
  const std::string out = t.Sub("out");
  const std::string work = t.Sub("work");
  MakeDirs(out);
  MakeDirs(work);
  for (const auto& [in, expected] :
       std::vector<std::pair<std::string, std::map<std::string, std::string>>>{
           {good, fresh_good}, {bad, fresh_bad}, {good, fresh_good}, {good, fresh_good}}) {
    // The same modules come from another input directory: the .my files are the same.
    RunResult r = Tool({in, "-o", out, "-w", work});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Results(out, work), expected) << in;
  }
}

// Starts the tool in a process group of its own, waits `delay`, and sends `sig` to the
// whole group (the compiler it runs included), as Ctrl-C or a killed job does.
void RunAndInterrupt(const std::vector<std::string>& args, std::chrono::microseconds delay, int sig,
                     std::vector<std::string> env = {kNoRegistry}) {
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setpgid(0, 0);
    std::FILE* null = std::freopen("/dev/null", "w", stdout);
    null = std::freopen("/dev/null", "w", stderr);
    (void)null;
    for (std::string& entry : env) ::putenv(entry.data());
    std::vector<std::string> argv = {testing_support::ToolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> c_argv;
    for (std::string& a : argv) c_argv.push_back(a.data());
    c_argv.push_back(nullptr);
    ::execv(c_argv[0], c_argv.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  std::this_thread::sleep_for(delay);
  ::kill(-pid, sig);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A compiler of the group may outlive the tool by a moment: let it go first.
  while (::kill(-pid, 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(RerunTest, RunAfterAnInterruptedOneGivesWhatAFreshRunGives) {
  TempDir t;
  const std::string good = t.Sub("good");
  const std::string bad = t.Sub("bad");
  WriteChain(good, false, 12);
  WriteChain(bad, true, 12);
  const std::map<std::string, std::map<std::string, std::string>> fresh = {
      {good, FreshRun(t, good, "good")}, {bad, FreshRun(t, bad, "bad")}};

  const std::string out = t.Sub("out");
  const std::string work = t.Sub("work");
  MakeDirs(out);
  MakeDirs(work);
  int round = 0;
  for (int sig : {SIGKILL, SIGINT}) {
    for (int delay_ms : {0, 2, 10, 30, 60, 100, 150, 250}) {
      // Interrupt a run of one input, then finish a run of the other: the finished run
      // must not show a trace of the interrupted one (nor of the runs before it).
      const std::string& killed = round % 2 == 0 ? good : bad;
      const std::string& next = round % 2 == 0 ? bad : good;
      ++round;
      // An earlier run's report never passes for the killed run's: a run that got as far as
      // its mib.log has removed it (and wrote its own only when it ended before the signal).
      const std::string earlier_report = "{\"run\": {\"input_dir\": \"an earlier run's\"}}\n";
      const std::string earlier_log = "an earlier run's mib.log\n";
      testing_support::WriteFile(out + "/mib-report.json", earlier_report);
      testing_support::WriteFile(out + "/mib.log", earlier_log);
      RunAndInterrupt({killed, "-o", out, "-w", work}, std::chrono::milliseconds(delay_ms), sig);
      const std::string report = testing_support::ReadFile(out + "/mib-report.json");
      if (testing_support::ReadFile(out + "/mib.log") != earlier_log) {
        EXPECT_NE(report, earlier_report) << "signal " << sig << " after " << delay_ms << " ms";
      }
      if (!report.empty() && report != earlier_report) {
        EXPECT_NE(report.find("\"input_dir\": \"" + killed + "\""), std::string::npos);
      }
      RunResult r = Tool({next, "-o", out, "-w", work});
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(Results(out, work), fresh.at(next))
          << "signal " << sig << " after " << delay_ms << " ms";
    }
  }
}

TEST(RerunTest, ScratchThatAKilledCompileLeftDoesNotChangeTheNextRun) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no MIB corpus beside the project (../shared/corpus)";
  TempDir t;
  // DNS-SERVER-MIB imports RFC-1213, which only its new name RFC1213-MIB provides: its
  // compile writes renamed copies into a scratch directory of <WorkDir>/tmp.
  const std::string in = t.Sub("in");
  MakeDirs(in);
  for (const char* file : {"RFC1213-MIB.txt", "DNS-SERVER-MIB.txt", "DNS-RESOLVER-MIB.txt"}) {
    WriteFile(in + "/" + file, ReadFile(corpus + "/rfc/" + file));
  }
  const auto fresh = FreshRun(t, in, "dns");
  ASSERT_TRUE(Contains(fresh.at("mib.log"), "DNS-SERVER-MIB [OK]")) << fresh.at("mib.log");
  ASSERT_TRUE(Contains(fresh.at("mib.log"), "DNS-RESOLVER-MIB [OK]")) << fresh.at("mib.log");
  for (const char* server : {"", "-noserver"}) {
    SCOPED_TRACE(*server != '\0' ? server : "compile server");
    const std::string out = t.Sub(std::string("out") + server);
    const std::string work = t.Sub(std::string("work") + server);
    MakeDirs(out);
    // What a compile killed while it renamed the imports leaves, for both modules.
    for (const char* module : {"DNS-SERVER-MIB", "DNS-RESOLVER-MIB"}) {
      const std::string scratch = work + "/tmp/" + module + ".DEFS.imports-renamed";
      MakeDirs(scratch);
      WriteFile(scratch + "/" + module + ".txt", "half a copy");
    }
    std::vector<std::string> args = {in, "-o", out, "-w", work};
    if (*server != '\0') args.push_back(server);
    RunResult r = Tool(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Results(out, work), fresh);
  }
}

// Mounts a small tmpfs over `dir` for the life of the object; `mounted` is false where
// mounting is not allowed.
class SmallDisk {
 public:
  SmallDisk(const std::string& dir, const std::string& size) : dir_(dir) {
    MakeDirs(dir);
    mounted_ =
        testing_support::Run({"/usr/bin/mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", dir})
            .exit_code == 0;
  }
  ~SmallDisk() {
    if (mounted_) testing_support::Run({"/usr/bin/umount", dir_});
  }
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

TEST(FullDiskTest, ResultsThatDoNotFitFailTheModuleAndLeaveNothing) {
  TempDir t;
  const std::string in = t.Sub("in");
  WriteChain(in, false, 0);
  const std::string out = t.Sub("out");
  MakeDirs(out);
  // Room for the compiler's small files, none for a .MIB file (the standard tree alone
  // takes 10 kB).
  SmallDisk work(t.Sub("work"), "8k");
  if (!work.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here";
  RunResult r = Tool({in, "-o", out, "-w", t.Sub("work")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string log = ReadFile(out + "/mib.log");
  for (const char* module : {"BASE-MIB", "MID-MIB", "TOP-MIB"}) {
    EXPECT_TRUE(Contains(log, std::string(module) + " [NG]\n")) << log;
  }
  const std::string err = ReadFile(out + "/mib.err");
  EXPECT_TRUE(Contains(err, "[BASE-MIB]\r\n2002: File Open Error\r\n      ( FILE=" + t.Sub("work") +
                                "/tmp/BASE-MIB.MIB , No space left on device )"))
      << err;
  // No partial or stale result is left for an importer.
  EXPECT_EQ(ListNames(t.Sub("work")), std::vector<std::string>({"mib.lock", "tmp"}));
  for (const std::string& name : ListNames(t.Sub("work/tmp"))) {
    EXPECT_FALSE(Contains(name, ".MIB")) << name;
  }
}

TEST(FullDiskTest, WorkDirectoryThatTakesNoFileStopsTheRun) {
  TempDir t;
  const std::string in = t.Sub("in");
  WriteChain(in, false, 0);
  MakeDirs(t.Sub("out"));
  MakeDirs(t.Sub("work/tmp"));
  SmallDisk tmp(t.Sub("work/tmp"), "4k");
  if (!tmp.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here";
  ASSERT_EQ(
      testing_support::Run({"/usr/bin/mount", "-o", "remount,ro", t.Sub("work/tmp")}).exit_code, 0);
  RunResult r = Tool({in, "-o", t.Sub("out"), "-w", t.Sub("work")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Work directory cannot be written. ( directory = " + t.Sub("work/tmp") +
                       ", err=30: Read-only file system )\n");
  EXPECT_EQ(ListNames(t.Sub("out")), std::vector<std::string>({}));
}

TEST(CaseCollisionTest, SecondModuleOfTheSameFileNameIsNg) {
  TempDir t;
  const std::string in = t.Sub("in");
  MakeDirs(in);
  WriteFile(in + "/upper.txt", Module("FOO-MIB", "enterprises FROM RFC1155-SMI",
                                      "upper OBJECT IDENTIFIER ::= { enterprises 1 }\n"));
  WriteFile(in + "/mixed.txt", Module("Foo-MIB", "enterprises FROM RFC1155-SMI",
                                      "mixed OBJECT IDENTIFIER ::= { enterprises 2 }\n"));
  MakeDirs(t.Sub("out"));
  MakeDirs(t.Sub("work"));
  RunResult r = Tool({in, "-o", t.Sub("out"), "-w", t.Sub("work")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string log = ReadFile(t.Sub("out/mib.log"));
  EXPECT_TRUE(Contains(log, "FOO-MIB [OK]\nFoo-MIB [NG]\n")) << log;
  EXPECT_EQ(ReadFile(t.Sub("out/mib.err")),
            "[Foo-MIB]\r\nFoo-MIB: its results FOO-MIB.DEFS and FOO-MIB.MIB would replace those "
            "of module FOO-MIB, whose name differs only in case\r\n"
            "----------------------------------------------------------\r\n");
  // The first module's objects are the ones in the shared file name.
  const std::string mib = ReadFile(t.Sub("work/FOO-MIB.MIB"));
  EXPECT_TRUE(Contains(mib, "\"upper\", \"1.3.6.1.4.1.1\"")) << mib;
  EXPECT_FALSE(Contains(mib, "\"mixed\""));
}

}  // namespace

namespace {

// The modules that a run with -d says it compiled, in order.
std::vector<std::string> CompiledModules(const std::string& trace) {
  std::vector<std::string> compiled;
  const std::string mark = "Rerun: ";
  for (std::size_t at = trace.find(mark); at != std::string::npos; at = trace.find(mark, at + 1)) {
    const std::size_t name = at + mark.size();
    const std::size_t end = trace.find(' ', name);
    if (trace.compare(end, 10, " compiled ") == 0) {
      compiled.push_back(trace.substr(name, end - name));
    }
  }
  return compiled;
}

TEST(RerunTest, AModuleIsCompiledAgainOnlyWhenSomethingItDependsOnChanged) {
  TempDir t;
  const std::string in = t.Sub("in");
  const std::string out = t.Sub("out");
  const std::string work = t.Sub("work");
  WriteChain(in, false, 1);
  MakeDirs(out);
  MakeDirs(work);
  using Strings = std::vector<std::string>;
  auto edit = [](const std::string& path, const std::string& from, const std::string& to) {
    std::string text = ReadFile(path);
    text.replace(text.find(from), from.size(), to);
    WriteFile(path, text);
  };
  const struct {
    const char* what;
    std::function<void()> change;
    Strings options;
    Strings compiled;
  } steps[] = {
      {"a first run", [] {}, {}, {"BASE-MIB", "EXTRA0-MIB", "MID-MIB", "TOP-MIB"}},
      {"nothing changed", [] {}, {}, {}},
      {"an input touched, its bytes the same",
       [&] { WriteFile(in + "/base.txt", ReadFile(in + "/base.txt")); },
       {},
       {}},
      {"a leaf edited", [&] { edit(in + "/top.txt", "{ mid 2 }", "{ mid 3 }"); }, {}, {"TOP-MIB"}},
      {"a module that the others import edited",
       [&] { edit(in + "/base.txt", "enterprises 4242", "enterprises 4243"); },
       {},
       {"BASE-MIB", "MID-MIB", "TOP-MIB"}},
      {"an independent module edited",
       [&] { edit(in + "/extra0.txt", "5000", "5001"); },
       {},
       {"EXTRA0-MIB"}},
      {"a result changed by hand", [&] { WriteFile(work + "/MID-MIB.MIB", "x"); }, {}, {"MID-MIB"}},
      {"a result removed", [&] { std::remove((work + "/TOP-MIB.DEFS").c_str()); }, {}, {"TOP-MIB"}},
      {"the record damaged",
       [&] { WriteFile(work + "/mib.state", "damaged"); },
       {},
       {"BASE-MIB", "EXTRA0-MIB", "MID-MIB", "TOP-MIB"}},
      {"-rebuild", [] {}, {"-rebuild"}, {"BASE-MIB", "EXTRA0-MIB", "MID-MIB", "TOP-MIB"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    Strings args = {in, "-o", out, "-w", work, "-d"};
    args.insert(args.end(), step.options.begin(), step.options.end());
    RunResult r = Tool(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Strings compiled = CompiledModules(r.out);
    std::sort(compiled.begin(), compiled.end());
    EXPECT_EQ(compiled, step.compiled) << r.out;
    EXPECT_EQ(Results(out, work), FreshRun(t, in, "check"));
  }
}

TEST(RerunTest, ACapabilityOfALaterModuleIsKeptOrCompiledByWhatThatModuleLoads) {
  TempDir t;
  const std::string in = t.Sub("in");
  const std::string out = t.Sub("out");
  const std::string work = t.Sub("work");
  WriteChain(in, false, 1);
  // In the first level with EXTRA0-MIB, whose compile may still run when this one ends,
  // and below TOP-MIB, whose load parses MID-MIB and BASE-MIB too.
  WriteFile(in + "/cap.txt",
            Module("CAP-MIB", "AGENT-CAPABILITIES FROM SNMPv2-CONF enterprises FROM RFC1155-SMI",
                   "cap AGENT-CAPABILITIES\n PRODUCT-RELEASE \"1\"\n STATUS current\n"
                   " DESCRIPTION \"d\"\n SUPPORTS EXTRA0-MIB\n INCLUDES { x0 }\n"
                   " SUPPORTS TOP-MIB\n INCLUDES { top }\n ::= { enterprises 4299 }\n"));
  MakeDirs(out);
  MakeDirs(work);
  RunResult first = Tool({in, "-o", out, "-w", work, "-j", "2"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  // One compile at a time now: the record's keys must not depend on what overlapped.
  RunResult second = Tool({in, "-o", out, "-w", work, "-d"});
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(CompiledModules(second.out), std::vector<std::string>{}) << second.out;

  // A change two imports below a supported module reaches the capability's compile.
  std::string base = ReadFile(in + "/base.txt");
  base.replace(base.find("4242"), 4, "4243");
  WriteFile(in + "/base.txt", base);
  RunResult third = Tool({in, "-o", out, "-w", work, "-d"});
  ASSERT_EQ(third.exit_code, 0) << third.err;
  std::vector<std::string> compiled = CompiledModules(third.out);
  std::sort(compiled.begin(), compiled.end());
  EXPECT_EQ(compiled, (std::vector<std::string>{"BASE-MIB", "CAP-MIB", "MID-MIB", "TOP-MIB"}))
      << third.out;

  // The capability no longer supports TOP-MIB: what it supports now is what its new text
  // says, so the next change below TOP-MIB does not reach it.
  std::string cap = ReadFile(in + "/cap.txt");
  cap.erase(cap.find(" SUPPORTS TOP-MIB"),
            std::string(" SUPPORTS TOP-MIB\n INCLUDES { top }\n").size());
  WriteFile(in + "/cap.txt", cap);
  RunResult fourth = Tool({in, "-o", out, "-w", work, "-d"});
  ASSERT_EQ(fourth.exit_code, 0) << fourth.err;
  EXPECT_EQ(CompiledModules(fourth.out), std::vector<std::string>{"CAP-MIB"}) << fourth.out;
  base.replace(base.find("4243"), 4, "4244");
  WriteFile(in + "/base.txt", base);
  RunResult fifth = Tool({in, "-o", out, "-w", work, "-d"});
  ASSERT_EQ(fifth.exit_code, 0) << fifth.err;
  compiled = CompiledModules(fifth.out);
  std::sort(compiled.begin(), compiled.end());
  EXPECT_EQ(compiled, (std::vector<std::string>{"BASE-MIB", "MID-MIB", "TOP-MIB"})) << fifth.out;
}

// Edits of a copy of the merged corpus, the kinds a user makes between two runs, chosen at
// random from a seed.
class CorpusEditor {
 public:
  CorpusEditor(std::string in, std::string held, std::string mib_dir, unsigned seed)
      : in_(std::move(in)), held_(std::move(held)), mib_dir_(std::move(mib_dir)), rng_(seed) {}

  // The input files, by module name (the first module of each file).
  std::map<std::string, std::string> FilesByModule() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : ListNames(in_)) {
      const std::string text = ReadFile(in_ + "/" + name);
      const std::size_t at = text.find("DEFINITIONS");
      if (at == std::string::npos) continue;
      std::size_t end = at;
      while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
      std::size_t begin = end;
      while (begin > 0 && !std::isspace(static_cast<unsigned char>(text[begin - 1]))) --begin;
      files.emplace(text.substr(begin, end - begin), name);
    }
    return files;
  }

  // Changes the number of one `::= { parent N }` of the file; false when it has none.
  bool ChangeOid(const std::string& file) {
    std::string text = ReadFile(in_ + "/" + file);
    std::vector<std::pair<std::size_t, std::size_t>> numbers;
    for (std::size_t at = text.find("::= {"); at != std::string::npos;
         at = text.find("::= {", at + 1)) {
      std::size_t p = at + 5;
      while (p < text.size() && text[p] == ' ') ++p;
      while (p < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[p])) || text[p] == '-'))
        ++p;
      if (p == at + 5 || p >= text.size() || text[p] != ' ') continue;
      while (p < text.size() && text[p] == ' ') ++p;
      const std::size_t digits = p;
      while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) ++p;
      if (p > digits && p - digits < 9) numbers.emplace_back(digits, p - digits);
    }
    if (numbers.empty()) return false;
    const auto [at, length] = numbers[Pick(numbers.size())];
    text.replace(at, length, std::to_string(std::stol(text.substr(at, length)) + 17));
    WriteFile(in_ + "/" + file, text);
    return true;
  }

  // Applies one edit of the kind; returns what it did.
  std::string Edit(const std::string& kind) {
    const std::vector<std::string> files = ListNames(in_);
    const std::string file = files[Pick(files.size())];
    const std::string path = in_ + "/" + file;
    if (kind == "oid") {
      return ChangeOid(file) ? "an OID of " + file : "nothing (no OID in " + file + ")";
    }
    if (kind == "break") {
      std::string text = ReadFile(path);
      const std::size_t at = text.find("::= {");
      if (at == std::string::npos) return "nothing (" + file + " has nothing to break)";
      broken_[file] = text;
      text.insert(at + 5, "{");
      WriteFile(path, text);
      return "the syntax of " + file + " broken";
    }
    if (kind == "mend") {
      if (broken_.empty()) return "nothing (no broken file)";
      auto it = broken_.begin();
      std::advance(it, static_cast<long>(Pick(broken_.size())));
      WriteFile(in_ + "/" + it->first, it->second);
      const std::string mended = it->first;
      broken_.erase(it);
      return mended + " mended";
    }
    if (kind == "delete") {
      fs::rename(path, held_ + "/" + file);
      broken_.erase(file);
      return file + " deleted";
    }
    if (kind == "add") {
      const std::vector<std::string> held = ListNames(held_);
      if (held.empty()) return "nothing (no file to add)";
      const std::string added = held[Pick(held.size())];
      fs::rename(held_ + "/" + added, in_ + "/" + added);
      return added + " added";
    }
    if (kind == "rename") {
      std::string text = ReadFile(path);
      std::size_t at = text.find("DEFINITIONS");
      if (at == std::string::npos) return "nothing (" + file + " holds no module)";
      while (at > 0 && std::isspace(static_cast<unsigned char>(text[at - 1]))) --at;
      text.insert(at, "X");
      WriteFile(path, text);
      return "the module of " + file + " renamed";
    }
    if (kind == "imported" || kind == "deep") {
      // Modules that many import; the second list is imported by modules that others import
      // in turn, so that the change reaches two levels of importers.
      const std::vector<std::string> modules =
          kind == "imported"
              ? std::vector<std::string>{"IF-MIB", "ENTITY-MIB", "CISCO-TC", "HP-ICF-OID"}
              : std::vector<std::string>{"CISCO-SMI", "JUNIPER-SMI", "SNMP-FRAMEWORK-MIB"};
      const auto by_module = FilesByModule();
      std::vector<std::string> present;
      for (const std::string& m : modules) {
        if (by_module.count(m) != 0) present.push_back(by_module.at(m));
      }
      if (present.empty()) return "nothing (no imported module present)";
      const std::string target = present[Pick(present.size())];
      return ChangeOid(target) ? "an OID of the imported " + target : "nothing";
    }
    if (kind == "touch") {
      WriteFile(path, ReadFile(path));
      return file + " touched";
    }
    if (kind == "installation") {
      const std::vector<std::string> defs = ListNames(mib_dir_);
      const std::string target = mib_dir_ + "/" + defs[Pick(defs.size())];
      WriteFile(target + ".new", ReadFile(target) + "-- replaced\n");
      fs::rename(target + ".new", target);
      return "the installation's " + target + " replaced";
    }
    return "nothing";
  }

  std::size_t Pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }
  std::mt19937& rng() { return rng_; }

 private:
  std::string in_, held_, mib_dir_;
  std::mt19937 rng_;
  std::map<std::string, std::string> broken_;  // file name -> its bytes before the break
};

// mib-report.json with what differs between any two runs (times, the output and work
// directories) taken out.
std::string ComparableReport(const std::string& out, const std::string& work) {
  nlohmann::ordered_json report = nlohmann::ordered_json::parse(ReadFile(out + "/mib-report.json"));
  for (const char* field : {"started", "duration_seconds", "output_dir", "work_dir"}) {
    report["run"].erase(field);
  }
  std::string text = report.dump(1);
  for (const std::string& dir : {out, work}) {
    for (std::size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at)) {
      text.replace(at, dir.size(), "<dir>");
    }
  }
  return text;
}

// "" when the texts are equal, else the first line where they differ, from both.
std::string FirstDifference(const std::string& a, const std::string& b) {
  if (a == b) return "";
  std::istringstream in_a(a), in_b(b);
  std::string line_a, line_b;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(in_a, line_a));
    const bool more_b = static_cast<bool>(std::getline(in_b, line_b));
    if (!more_a && !more_b) return "the texts differ in their last line end";
    if (!more_a || !more_b || line_a != line_b) {
      return "line " + std::to_string(line) + ":\n  incremental: " + (more_a ? line_a : "(end)") +
             "\n  -rebuild:    " + (more_b ? line_b : "(end)");
    }
  }
}

// "" when both runs left the same files, else the names of the first files that differ.
std::string Differences(const std::map<std::string, std::string>& incremental,
                        const std::map<std::string, std::string>& full) {
  std::string names;
  int shown = 0;
  auto note = [&](const std::string& name, const char* how) {
    if (++shown <= 20) names += "\n  " + name + how;
  };
  for (const auto& [name, digest] : incremental) {
    auto other = full.find(name);
    if (other == full.end()) {
      note(name, " (only in the incremental run's directories)");
    } else if (other->second != digest) {
      note(name, name == "mib.log" ? "" : " (other bytes)");
    }
  }
  for (const auto& [name, digest] : full) {
    if (incremental.count(name) == 0) note(name, " (only in the -rebuild run's directories)");
  }
  return shown == 0 ? "" : std::to_string(shown) + " files differ:" + names;
}

TEST(RerunTest, IncrementalRunsGiveWhatRunsThatIgnoreTheRecordGiveAfterRandomEdits) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no MIB corpus beside the project (../shared/corpus)";
  const char* steps_text = std::getenv("KVQO_RERUN_STEPS");
  const char* seed_text = std::getenv("KVQO_RERUN_SEED");
  const unsigned seed = seed_text != nullptr ? static_cast<unsigned>(std::atol(seed_text))
                                             : static_cast<unsigned>(std::random_device{}());
  TempDir t;
  const std::string in = t.Sub("in");
  const std::string held = t.Sub("held");
  MakeDirs(held);
#if defined(__SANITIZE_ADDRESS__)
  // Each run is several times slower under the sanitizers: a smaller merge.
  testing_support::MergeCorpus(corpus, {"rfc", "net-snmp", "juniper"}, in);
#else
  testing_support::MergeCorpus(
      corpus, {"rfc", "net-snmp", "juniper", "arista", "cisco", "hp", "extreme", "meru"}, in);
#endif
  // An installation of our own, so that its modules can be replaced.
  const std::string inst = t.Sub("inst");
  MakeDirs(inst + "/mib");
  for (const std::string& name : ListNames(testing_support::BinaryDir() + "/bin/mib")) {
    WriteFile(inst + "/mib/" + name, ReadFile(testing_support::BinaryDir() + "/bin/mib/" + name));
  }
  WriteFile(t.Sub("reg.reg"),
            "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Kestrane\\CurrentVersion]\n"
            "\"DM FullPathName\"=\"" +
                inst + "\"\n");
  CorpusEditor editor(in, held, inst + "/mib", seed);
  // Some files wait outside the input to be added later.
  for (int i = 0; i < 8; ++i) editor.Edit("delete");

  const std::string inc_out = t.Sub("incremental-out"), inc_work = t.Sub("incremental-work");
  const std::string full_out = t.Sub("full-out"), full_work = t.Sub("full-work");
  for (const std::string& dir : {inc_out, inc_work, full_out, full_work}) MakeDirs(dir);

  // Every kind once in a random order, then kinds at random.
  std::vector<std::string> kinds = {"oid",   "break",        "mend",     "delete",
                                    "add",   "rename",       "imported", "deep",
                                    "touch", "installation", "language", "killed"};
  std::shuffle(kinds.begin(), kinds.end(), editor.rng());
  const int steps = steps_text != nullptr ? std::atoi(steps_text) : static_cast<int>(kinds.size());
  std::string language = "LC_ALL=C";
  std::string history = "seed " + std::to_string(seed) + " (KVQO_RERUN_SEED)";
  for (int step = 0; step <= steps; ++step) {
    const std::string kind = step == 0 ? "first"
                             : step <= static_cast<int>(kinds.size())
                                 ? kinds[step - 1]
                                 : kinds[editor.Pick(kinds.size())];
    std::string what;
    if (kind == "first") {
      what = "a first run";
    } else if (kind == "language") {
      language = language == "LC_ALL=C" ? "LC_ALL=ja_JP.UTF-8" : "LC_ALL=C";
      what = "the language switched to " + language;
    } else if (kind == "killed") {
      editor.Edit("oid");
      const auto delay = std::chrono::milliseconds(editor.Pick(3000));
      RunAndInterrupt({in, "-o", inc_out, "-w", inc_work}, delay,
                      editor.Pick(2) == 0 ? SIGKILL : SIGINT,
                      {"KVQO_REGISTRY=" + t.Sub("reg.reg"), language});
      what = "an incremental run killed after " + std::to_string(delay.count()) + " ms";
    } else {
      what = editor.Edit(kind);
    }
    history += "\n  " + what;
    SCOPED_TRACE(history);
    const std::vector<std::string> env = {"KVQO_REGISTRY=" + t.Sub("reg.reg"), language};
    // mib.err grows across runs: each pair compares what its last run added.
    std::remove((inc_out + "/mib.err").c_str());
    std::remove((full_out + "/mib.err").c_str());
    const RunResult incremental =
        testing_support::Run({testing_support::ToolPath(), in, "-o", inc_out, "-w", inc_work}, env);
    const RunResult full = testing_support::Run(
        {testing_support::ToolPath(), in, "-o", full_out, "-w", full_work, "-rebuild"}, env);
    ASSERT_EQ(incremental.exit_code, 0) << incremental.err;
    ASSERT_EQ(full.exit_code, 0) << full.err;
    EXPECT_EQ(FirstDifference(incremental.err, full.err), "") << "standard error";
    ASSERT_EQ(FirstDifference(ReadFile(inc_out + "/mib.log"), ReadFile(full_out + "/mib.log")), "")
        << "mib.log";
    ASSERT_EQ(FirstDifference(ReadFile(inc_out + "/mib.err"), ReadFile(full_out + "/mib.err")), "")
        << "mib.err";
    ASSERT_EQ(
        FirstDifference(ComparableReport(inc_out, inc_work), ComparableReport(full_out, full_work)),
        "")
        << "mib-report.json";
    ASSERT_EQ(Differences(Results(inc_out, inc_work), Results(full_out, full_work)), "");
  }
  std::printf("%s\n", history.c_str());
}

}  // namespace
