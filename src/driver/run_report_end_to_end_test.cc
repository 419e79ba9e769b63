// POSIX only: runs the built tool as child processes.
// The progress line and the summary on a terminal, --summary elsewhere, and
// mib-report.json checked against mib.log, mib.err and the installation, on the example and
// on the merged corpus.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testing/test_support.h"

// The report keeps its keys in the order written.
using json = nlohmann::ordered_json;
using testing_support::MakeDirs;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::TempDir;

namespace fs = std::filesystem;

namespace {

// English texts, and the installation beside the program (build/mib).
const std::vector<std::string> kEnv = {"KVQO_REGISTRY=/nonexistent/registry.reg", "LC_ALL=C"};

// Runs the built tool with `args` after its path, under the fixed environment of kEnv, and
// collects its exit code and its two output streams through testing_support::Run. Neither stream
// is a terminal, so the runs built here are the reference for what the tool does off a terminal.
RunResult RunTool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {testing_support::ToolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing_support::Run(argv, kEnv);
}

// Result of a run on a pseudo-terminal. exit_code stays -1 when openpty fails, so a test that
// asserts 0 fails instead of reading an empty run as a success.
struct TerminalRun {
  int exit_code = -1;
  std::string terminal;  // what the terminal received (its driver writes "\n" as "\r\n")
};

// Runs the program with standard error (and, with `stdout_too`, standard output) on a
// pseudo-terminal; standard output otherwise goes to /dev/null.
TerminalRun RunOnTerminal(const std::vector<std::string>& args, bool stdout_too = false) {
  // Returned as is, with exit_code -1 and no text, if no pseudo-terminal can be opened.
  TerminalRun result;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return result;
  // fork duplicates the test process; the child branch below ends in execv or _exit and never
  // returns into the test.
  const pid_t pid = fork();
  if (pid == 0) {
    // The child leaves the test runner's session, so its terminal is the pseudo-terminal and not
    // whatever the runner was started from.
    setsid();
    int null = open("/dev/null", O_WRONLY);
    // Standard output goes to the pseudo-terminal only when asked; otherwise /dev/null keeps the
    // tool's standard output out of the captured text, so `terminal` holds standard error alone.
    dup2(stdout_too ? slave : null, 1);
    dup2(slave, 2);
    // The child keeps only descriptors 1 and 2; the master and the spare copies of slave and
    // /dev/null are closed before exec so the tool does not inherit them.
    close(master);
    close(slave);
    close(null);
    // putenv keeps the pointer it is given, so the strings must outlive the child; those of kEnv
    // live for the whole program. The const_cast is needed only because putenv takes char*.
    for (const std::string& e : kEnv) putenv(const_cast<char*>(e.c_str()));
    std::vector<std::string> argv = {testing_support::ToolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    // execv needs a null-terminated array of mutable char pointers; `argv` stays alive for the
    // call, so the pointers into its strings stay valid.
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    // Reached only when execv fails. _exit skips the atexit handlers and stdio flushing that the
    // child shares with the test process; 127 is the shell's code for a program that could not be
    // run.
    _exit(127);
  }
  // The parent must close its copy of the slave: while any slave descriptor is open in the parent,
  // read on the master never reports the end, and the loop below would block forever after the
  // child exits.
  close(slave);
  char buf[4096];
  // Reads until the tool's side is gone. Draining before waitpid matters: a child that writes more
  // than the pseudo-terminal buffers would block on a full buffer while the parent waited for it.
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      result.terminal.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      // A read cut short by a signal is retried instead of being taken for the end of the output.
      continue;
    } else {
      break;  // EIO once the program has closed its side
    }
  }
  // waitpid is called only after the output is drained, for the reason given above the loop.
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  // A normal exit gives its status; a child killed by a signal gives 128 plus the signal number,
  // as shells report it, e.g. 139 for a segmentation fault (signal 11).
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Each instance owns its own temporary directory holding a copy of the source tree's example as
// the input plus empty output and work directories, so two runs in one test never share files.
struct ExampleRun {
  TempDir t;
  ExampleRun() {
    // The copy is what the tool reads, so nothing a run does can touch the example in the source
    // tree.
    fs::copy(testing_support::SourceDir() + "/example", t.Sub("in"));
    MakeDirs(t.Sub("out"));
    MakeDirs(t.Sub("work"));
  }
  // The input directory is the positional argument; -o and -w point the outputs and the scratch
  // files into this instance's directory.
  std::vector<std::string> Args() const {
    return {t.Sub("in"), "-o", t.Sub("out"), "-w", t.Sub("work")};
  }
};

// The example's summary up to the label of the time taken, without the time itself, which varies
// from run to run. `eol` is "\r\n" for text read back from a pseudo-terminal and "\n" for a pipe.
// The counts match the report: 4 [OK] is 3 ok plus 1 with warnings, and the one file not processed
// is README.txt.
std::string SummaryOfExample(const std::string& out, const char* eol) {
  return std::string("KvQoMibchk summary") + eol +    //
         "  [OK]                        4" + eol +    //
         "    of which with warnings    1" + eol +    //
         "  [NG]                        2" + eol +    //
         "  Undefined                   3" + eol +    //
         "  files not processed         1" + eol +    //
         "  distinct missing modules    1" + eol +    //
         "  report      " + out + "/mib.log" + eol +  //
         "  errors      " + out + "/mib.err" + eol +  //
         "  JSON report " + out + "/mib-report.json" + eol + "  time taken  ";
}

// The end of the example's summary: what to fix first, after the time taken.
std::string RootCausesOfExample(const char* eol) {
  // Each line gives the number of modules that the named module holds back, then the module and
  // its first error: the circular pair holds back 2, the absent FERNWOOD-OLD-MIB and the broken
  // FERNWOOD-POWER-MIB 1 each.
  return std::string("What to fix first (modules held back by each):") + eol +
         "      2  FERNWOOD-LINK-MIB: circular imports: FERNWOOD-LINK-MIB, FERNWOOD-PEER-MIB" +
         eol + "      1  FERNWOOD-OLD-MIB: absent: no file of the input defines it" + eol +
         "      1  FERNWOOD-POWER-MIB: FERNWOOD-POWER-MIB.my:34: syntax error, unexpected ']', "
         "expecting '}'" +
         eol;
}

// Runs the example twice, once with both streams piped and once with standard error on a
// pseudo-terminal, and checks the drawing of the progress line, the summary after it, and that the
// files written are the same.
TEST(TerminalTest, ProgressRedrawnInPlaceThenTheSummary) {
  ExampleRun plain;
  // The piped run is the reference for the byte-for-byte comparisons at the end of the test.
  ASSERT_EQ(RunTool(plain.Args()).exit_code, 0);
  ExampleRun run;
  TerminalRun r = RunOnTerminal(run.Args());
  ASSERT_EQ(r.exit_code, 0) << r.terminal;
  const std::string& s = r.terminal;
  // Each drawing returns to the start of the line and clears what was left of the last.
  EXPECT_NE(s.find("\rRegularizing: file 1 of 8  FERNWOOD-SYSTEM-MIB.my\033[K"), std::string::npos)
      << s;
  EXPECT_NE(s.find("\rRegularizing: file 8 of 8  fw-sensor.mib\033[K"), std::string::npos);
  // In a regex the '[' of the escape sequence must be escaped, unlike in the plain find calls
  // above. The elapsed time is matched as 0:0 and any digit, since it varies; the example is
  // expected to reach this point within ten seconds.
  EXPECT_TRUE(std::regex_search(
      s, std::regex("\rCompiling: level 1 of 4, module 1 of 6, 0:0[0-9]  FERNWOOD-SMI\033\\[K")));
  EXPECT_TRUE(std::regex_search(s, std::regex("\rCompiling: level 4 of 4, module 6 of 6, 0:0[0-9]  "
                                              "FERNWOOD-SENSOR-MIB\033\\[K")));
  // A message is never written into the progress line: the line is cleared first.
  EXPECT_NE(s.find("\r\033[KREADME.txt is not processed because \"Definition phrase\" doesn't "
                   "exist in the file.\r\n"),
            std::string::npos);
  // The progress line is gone before the summary, which ends the output.
  const std::string summary = SummaryOfExample(run.t.Sub("out"), "\r\n");
  // The summary must follow a clear of the line, which erases the last progress drawing before the
  // summary is printed.
  const std::size_t at = s.find("\r\033[K" + summary);
  ASSERT_NE(at, std::string::npos) << s;
  // Skips the 4 bytes of the clear ('\r', ESC, '[', 'K') and the summary text, leaving the time
  // taken and what follows it.
  const std::string rest = s.substr(at + 4 + summary.size());
  // +2 steps over the "\r\n" that the terminal driver made of the tool's "\n".
  const std::size_t time_end = rest.find("\r\n") + 2;
  // The time taken is a number of seconds such as "0.42 s".
  EXPECT_TRUE(std::regex_match(rest.substr(0, time_end), std::regex("[0-9.]+ s\r\n"))) << rest;
  // Exactly the root causes follow the time: nothing is printed after the summary.
  EXPECT_EQ(rest.substr(time_end), RootCausesOfExample("\r\n"));
  // The files of the run are those of a run without a terminal.
  for (const char* name : {"mib.log", "mib.err", "FERNWOOD-SMI.my", "FERNWOOD-BATTERY-MIB.my"}) {
    EXPECT_EQ(ReadFile(run.t.Sub("out/") + name), ReadFile(plain.t.Sub("out/") + name)) << name;
  }
  // The same holds for the work directory's intermediate files.
  EXPECT_EQ(ReadFile(run.t.Sub("work/FERNWOOD-SENSOR-MIB.MIB")),
            ReadFile(plain.t.Sub("work/FERNWOOD-SENSOR-MIB.MIB")));
}

// With -d the tool traces its calls on standard output; both streams share the pseudo-terminal
// here, so a progress line would be interleaved with the trace.
TEST(TerminalTest, TraceIsNotMixedWithAProgressLine) {
  ExampleRun run;
  std::vector<std::string> args = run.Args();
  args.push_back("-d");
  TerminalRun r = RunOnTerminal(args, /*stdout_too=*/true);
  ASSERT_EQ(r.exit_code, 0);
  // No erase sequence anywhere means no progress line was drawn at all during a traced run.
  EXPECT_EQ(r.terminal.find("\033[K"), std::string::npos);
  // The trace reached the terminal, its "\n" turned into "\r\n" by the terminal driver.
  EXPECT_NE(r.terminal.find("Call CreateCompileOrderFile()\r\n"), std::string::npos);
  // The summary is still printed, since standard error is a terminal.
  EXPECT_NE(r.terminal.find("KvQoMibchk summary\r\n"), std::string::npos);
}

// Runs with a Japanese locale and checks that the usage error and the summary come out in
// Japanese.
TEST(TerminalTest, JapaneseTexts) {
  ExampleRun run;
  const std::vector<std::string> env = {"KVQO_REGISTRY=/nonexistent/registry.reg",
                                        "LC_ALL=ja_JP.UTF-8"};
  // "-x" is an unknown option; the run goes through testing_support::Run directly because its
  // environment differs from kEnv in LC_ALL only.
  RunResult r = testing_support::Run({testing_support::ToolPath(), run.t.Sub("in"), "-x"}, env);
  EXPECT_EQ(
      r.err,
      "不明なオプション -x\n使い方: InputMibDir [-o OutputMibDir] [-w WorkDir] [-l LibDir]... "
      "[-j N] [-nowait] [-noserver] [-workers] [-rebuild] [-d] [--summary]\n");
  std::vector<std::string> argv = {testing_support::ToolPath()};
  for (const std::string& a : run.Args()) argv.push_back(a);
  // --summary asks for the summary although standard error is a pipe here.
  argv.push_back("--summary");
  r = testing_support::Run(argv, env);
  EXPECT_EQ(r.exit_code, 0);
  // Only the labels are translated; the counts, 4 [OK] and 2 [NG], are those of the English run.
  EXPECT_NE(r.err.find("KvQoMibchk 実行結果\n  [OK] 成功                   4\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("  [NG] 失敗                   2\n"), std::string::npos);
}

// --summary off a terminal: the summary is printed, with no erase sequences since no progress line
// was drawn.
TEST(TerminalTest, SummaryOnRequestWithoutATerminal) {
  ExampleRun run;
  std::vector<std::string> args = run.Args();
  args.push_back("--summary");
  RunResult r = RunTool(args);
  EXPECT_EQ(r.exit_code, 0);
  // Nothing goes to standard output; the message about README.txt and the summary both go to
  // standard error.
  EXPECT_EQ(r.out, "");
  const std::string head =
      "README.txt is not processed because \"Definition phrase\" doesn't exist in the file.\n" +
      SummaryOfExample(run.t.Sub("out"), "\n");
  // ASSERT and not EXPECT: the substr below relies on the head having matched.
  ASSERT_EQ(r.err.substr(0, head.size()), head);
  const std::string rest = r.err.substr(head.size());
  // +1 steps over the newline that ends the time taken.
  const std::size_t time_end = rest.find('\n') + 1;
  EXPECT_TRUE(std::regex_match(rest.substr(0, time_end), std::regex("[0-9.]+ s\n"))) << rest;
  EXPECT_EQ(rest.substr(time_end), RootCausesOfExample("\n"));
}

// Collects the first capture group of every match of `pattern` in `log`; the set drops repeats and
// sorts, so it can be compared with a set built from the report. `pattern` must have at least one
// group.
std::set<std::string> LogNames(const std::string& log, const std::string& pattern) {
  std::set<std::string> names;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator();
       ++it) {
    // The sub-match converts to std::string on insertion.
    names.insert((*it)[1]);
  }
  return names;
}

// Checks the report of a finished run against what the run left.
json CheckReport(const std::string& out) {
  // nlohmann's parse throws on malformed JSON, which fails the calling test as an uncaught
  // exception.
  const json report = json::parse(ReadFile(out + "/mib-report.json"));
  const std::string log = ReadFile(out + "/mib.log");
  const std::string err = ReadFile(out + "/mib.err");
  std::map<std::string, json> modules;
  // emplace returns false for a name seen before, so a module listed twice fails the test.
  for (const json& m : report["modules"]) {
    EXPECT_TRUE(modules.emplace(m["name"].get<std::string>(), m).second) << m;
  }
  // Every module file of the output directory, once.
  std::set<std::string> files;
  for (const std::string& name : testing_support::ListNames(out)) {
    // Only names longer than ".my" that end with it; a file named just ".my" is not counted.
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".my") == 0) files.insert(name);
  }
  std::set<std::string> reported;
  // Each module's file must be unique and the set of them must equal the .my files of the output
  // directory: files and modules correspond one to one.
  for (const auto& [name, m] : modules) {
    EXPECT_TRUE(reported.insert(m["file"].get<std::string>()).second) << name;
  }
  EXPECT_EQ(reported, files);
  // Statuses as mib.log has them; warnings as mib.err has them.
  std::map<std::string, std::set<std::string>> by_status;
  // The status string of each module becomes the key, grouping module names by status.
  for (const auto& [name, m] : modules) by_status[m["status"]].insert(name);
  // mib.log writes both "ok" and "ok-with-warnings" as [OK], so they are compared as one set. The
  // lookahead (?=\n) checks the line's end without consuming it, so that newline can begin the
  // match of the next line.
  std::set<std::string> ok = by_status["ok"];
  ok.insert(by_status["ok-with-warnings"].begin(), by_status["ok-with-warnings"].end());
  EXPECT_EQ(ok, LogNames(log, "\n([^ \n]+) \\[OK\\](?=\n)"));
  EXPECT_EQ(by_status["ng"], LogNames(log, "\n([^ \n]+) \\[NG\\](?=\n)"));
  EXPECT_EQ(by_status["undefined"], LogNames(log, "\nUndefined --> ([^\n]+)\n"));
  // mib.err has a "[NAME]" heading line, ending in "\r\n", for each module with warnings, and none
  // for a module that is plainly ok.
  for (const std::string& name : by_status["ok-with-warnings"]) {
    EXPECT_NE(err.find("[" + name + "]\r\n"), std::string::npos) << name;
  }
  for (const std::string& name : by_status["ok"]) {
    EXPECT_EQ(err.find("[" + name + "]\r\n"), std::string::npos) << name;
  }
  // Each count of run.counts must equal the size of its status group; "modules" counts every
  // module entry.
  const json& counts = report["run"]["counts"];
  EXPECT_EQ(counts["ok"], by_status["ok"].size());
  EXPECT_EQ(counts["ok_with_warnings"], by_status["ok-with-warnings"].size());
  EXPECT_EQ(counts["ng"], by_status["ng"].size());
  EXPECT_EQ(counts["undefined"], by_status["undefined"].size());
  EXPECT_EQ(counts["modules"], modules.size());
  // A 2012 failure names its first cause, a module that is "[NG]" for a reason of its own.
  for (const auto& [name, m] : modules) {
    bool missing_defs = false;
    // A module with no "diagnostics" key yields an empty array, and a diagnostic with no "code"
    // counts as 0, so neither is taken for a 2012 failure.
    for (const json& d : m.value("diagnostics", json::array())) {
      missing_defs = missing_defs || d.value("code", 0) == 2012;
    }
    if (!missing_defs) continue;
    EXPECT_TRUE(m["cause"].is_string()) << m;
    // Skipping a non-string cause keeps modules.at from throwing; modules.at still throws, and so
    // fails the test, if the cause names no module of the report.
    if (!m["cause"].is_string()) continue;
    const json& cause = modules.at(m["cause"].get<std::string>());
    EXPECT_EQ(cause["status"], "ng") << name;
    EXPECT_FALSE(cause.contains("cause")) << name;
  }
  // Absent modules are neither in the set nor in the installation.
  const std::string mib = testing_support::BinaryDir() + "/mib/";
  // An absent module must be neither a module of the report nor installed, and at least one module
  // must have needed it.
  for (const json& a : report["absent_modules"]) {
    const std::string name = a["name"];
    EXPECT_EQ(modules.count(name), 0u) << name;
    EXPECT_FALSE(fs::exists(mib + name + ".DEFS")) << name;
    EXPECT_GE(a["needed_by"].get<int>(), 1);
  }
  // The count of absent modules in run.counts matches the list.
  EXPECT_EQ(counts["absent_modules"], report["absent_modules"].size());
  return report;
}

// Checks the example's report entry by entry against fixed JSON texts.
TEST(ReportTest, Example) {
  ExampleRun run;
  ASSERT_EQ(RunTool(run.Args()).exit_code, 0);
  const json report = CheckReport(run.t.Sub("out"));
  const json& r = report["run"];
  EXPECT_EQ(r["version"], "1.0.0");
  EXPECT_EQ(r["input_dir"], run.t.Sub("in"));
  // The start time is UTC in ISO 8601 to the second, e.g. 2024-05-01T09:30:00Z.
  EXPECT_TRUE(std::regex_match(r["started"].get<std::string>(),
                               std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z")));
  // dump keeps the order in which keys were written, so this checks the key order as well as the
  // values. The 9 modules are 3 ok + 1 with warnings + 2 ng + 3 undefined.
  EXPECT_EQ(r["counts"].dump(),
            R"({"files":8,"files_not_processed":1,"modules":9,"levels":4,"ok":3,)"
            R"("ok_with_warnings":1,"ng":2,"undefined":3,"absent_modules":1,"from_libraries":0})");
  // Files appear in byte order of name, upper case before lower case. A file whose name already
  // matches its module is "copied", one given its module's name is "renamed" with "to", one
  // holding several modules is "divided" with "modules", and one that is skipped is
  // "not-processed" with a reason.
  EXPECT_EQ(
      report["files"].dump(),
      R"([{"name":"FERNWOOD-SYSTEM-MIB.my","outcome":"copied","module":"FERNWOOD-SYSTEM-MIB",)"
      R"("to":"FERNWOOD-SYSTEM-MIB.my"},)"
      R"({"name":"README.txt","outcome":"not-processed","reason":"no module header"},)"
      R"({"name":"fernwood-base.txt","outcome":"divided","modules":["FERNWOOD-SMI","FERNWOOD-TC"]},)"
      R"({"name":"fw-battery.txt","outcome":"renamed","module":"FERNWOOD-BATTERY-MIB",)"
      R"("to":"FERNWOOD-BATTERY-MIB.my"},)"
      R"({"name":"fw-legacy.txt","outcome":"renamed","module":"FERNWOOD-LEGACY-MIB",)"
      R"("to":"FERNWOOD-LEGACY-MIB.my"},)"
      R"({"name":"fw-links.txt","outcome":"divided","modules":["FERNWOOD-LINK-MIB","FERNWOOD-PEER-MIB"]},)"
      R"({"name":"fw-power.txt","outcome":"renamed","module":"FERNWOOD-POWER-MIB",)"
      R"("to":"FERNWOOD-POWER-MIB.my"},)"
      R"({"name":"fw-sensor.mib","outcome":"renamed","module":"FERNWOOD-SENSOR-MIB",)"
      R"("to":"FERNWOOD-SENSOR-MIB.my"}])");
  // Each module's full JSON text under its name, for the exact comparisons below.
  std::map<std::string, std::string> modules;
  for (const json& m : report["modules"]) modules[m["name"]] = m.dump();
  // A compile error carries its file and line; the module is at level 2 of the compile order.
  EXPECT_EQ(
      modules["FERNWOOD-POWER-MIB"],
      R"({"name":"FERNWOOD-POWER-MIB","file":"FERNWOOD-POWER-MIB.my","source":"input","level":2,"status":"ng",)"
      R"("diagnostics":[{"file":"FERNWOOD-POWER-MIB.my","line":34,"severity":"error",)"
      R"("text":"syntax error, unexpected ']', expecting '}'"}]})");
  // clang-format off
  EXPECT_EQ(modules["FERNWOOD-BATTERY-MIB"],
            "{\"name\":\"FERNWOOD-BATTERY-MIB\",\"file\":\"FERNWOOD-BATTERY-MIB.my\","
            "\"source\":\"input\",\"level\":3,"
            "\"status\":\"ng\",\"diagnostics\":[{\"file\":null,\"line\":null,\"severity\":\"error\","
            "\"text\":\"2012: The error occurred when MIB was enhanced. \\n"
            "      The file necessary for the analysis of this file doesn't exist. \\n"
            "      Please execute the MIB enhancing again after correcting the error\\n"
            "      that occurs by enhancing MIB file described in following error\\n"
            "      details information. \\n      ( MIB-FILE=FERNWOOD-POWER-MIB )\",\"code\":2012}],"
            "\"missing_defs\":\"FERNWOOD-POWER-MIB\",\"cause\":\"FERNWOOD-POWER-MIB\"}");
  // clang-format on
  EXPECT_EQ(
      modules["FERNWOOD-SENSOR-MIB"],
      R"({"name":"FERNWOOD-SENSOR-MIB","file":"FERNWOOD-SENSOR-MIB.my","source":"input","level":4,)"
      R"("status":"ok-with-warnings","diagnostics":[{"file":"FERNWOOD-SENSOR-MIB.my",)"
      R"("line":20,"severity":"warning","text":"revision for last update is missing"}]})");
  // A module caught in an import cycle gets neither a level nor a status of its own; "blocked_by"
  // names the other module of the cycle.
  EXPECT_EQ(
      modules["FERNWOOD-LINK-MIB"],
      R"({"name":"FERNWOOD-LINK-MIB","file":"FERNWOOD-LINK-MIB.my","source":"input","level":"undefined",)"
      R"("status":"undefined","blocked_by":[{"module":"FERNWOOD-PEER-MIB","kind":"circular"}]})");
  // Absent modules were searched for in the installation's own sources.
  const std::string searched = R"("searched":[")" + testing_support::BinaryDir() + R"(/mibs"])";
  // No standard source and no hint is known for FERNWOOD-OLD-MIB, so both keys are null, not
  // absent.
  EXPECT_EQ(report["absent_modules"].dump(),
            R"([{"name":"FERNWOOD-OLD-MIB","needed_by":1,"standard":null,"hint":null,)" + searched +
                "}]");
  // The same three root causes as the summary, with their counts and a kind for each.
  EXPECT_EQ(report["root_causes"].dump(),
            R"([{"module":"FERNWOOD-LINK-MIB","holds_back":2,)"
            R"("first_error":"circular imports: FERNWOOD-LINK-MIB, FERNWOOD-PEER-MIB",)"
            R"("kind":"circular"},)"
            R"({"module":"FERNWOOD-OLD-MIB","holds_back":1,)"
            R"("first_error":"absent: no file of the input defines it","kind":"absent"},)"
            R"({"module":"FERNWOOD-POWER-MIB","holds_back":1,"first_error":)"
            R"("FERNWOOD-POWER-MIB.my:34: syntax error, unexpected ']', expecting '}'",)"
            R"("kind":"compile-error"}])");
}

// A module of the fixture below: its identity `root` under `parent`, with `description`.
std::string VendorModule(const std::string& name, const std::string& imports,
                         const std::string& root, const std::string& parent,
                         const std::string& description, const std::string& body = "") {
  // Builds one complete SMIv2 module: `imports` is appended after the SNMPv2-SMI clause, so it
  // must start with a space (e.g. " vendorSmi FROM VENDOR-SMI"); the identity's value is "{ parent
  // }", and `body` goes just before END. Concatenating two results gives a file of two modules.
  return name + " DEFINITIONS ::= BEGIN\nIMPORTS MODULE-IDENTITY, OBJECT-TYPE, Integer32, " +
         "enterprises FROM SNMPv2-SMI" + imports + ";\n" + root +
         " MODULE-IDENTITY\n LAST-UPDATED \"202612010000Z\"\n ORGANIZATION \"x\"\n"
         " CONTACT-INFO \"x\"\n DESCRIPTION \"" +
         description + "\"\n REVISION \"202612010000Z\"\n DESCRIPTION \"x\"\n ::= { " + parent +
         " }\n" + body + "END\n";
}

// Non-ASCII bytes in a file name and in descriptions must come out as UTF-8 in the report. The
// byte strings are split into adjacent literals because a hex escape takes every following hex
// digit: "\x93caf" would be a single escape, not 0x93 followed by "caf".
TEST(ReportTest, VendorBytesComeOutAsUtf8AndTheBrokenModuleIsRankedFirst) {
  TempDir t;
  MakeDirs(t.Sub("in"));
  // Windows-1252 quotes in a file name and a description, Latin-1 letters, Shift_JIS text
  // (the katakana "tesuto").
  testing_support::WriteFile(t.Sub("in/vendor\x92s.mib"),
                             VendorModule("VENDOR-SMI", "", "vendorSmi", "enterprises 99999",
                                          "vendor\x92s \x93"
                                          "caf\xE9\x94 \x83"
                                          "e\x83X\x83g"));
  // A syntax error after the identity that the next module imports: a chain of three
  // modules fails behind it.
  testing_support::WriteFile(
      t.Sub("in/broken.mib"),
      VendorModule("BROKEN-MIB", " vendorSmi FROM VENDOR-SMI", "brokenRoot", "vendorSmi 1",
                   "Gr\xFC\xDF"
                   "e",
                   "brokenObject OBJECT-TYPE\n SYNTAX Integer32\n MAX-ACCESS read-only\n"
                   " STATUS current\n DESCRIPTION \"x\"\n ::= { brokenRoot 1 ]\n"));
  // Module name and identity root of each link: module i imports the root of module i-1 and hangs
  // its own identity under it, so CHAIN-ONE-MIB needs BROKEN-MIB, CHAIN-TWO-MIB needs
  // CHAIN-ONE-MIB, and so on.
  const char* chain[][2] = {{"BROKEN-MIB", "brokenRoot"},
                            {"CHAIN-ONE-MIB", "chainOne"},
                            {"CHAIN-TWO-MIB", "chainTwo"},
                            {"CHAIN-THREE-MIB", "chainThree"}};
  // Starts at 1 because entry 0, BROKEN-MIB, is written above with its syntax error; this writes
  // the three chain files.
  for (int i = 1; i < 4; ++i) {
    testing_support::WriteFile(
        t.Sub("in/chain" + std::to_string(i) + ".txt"),
        VendorModule(chain[i][0], std::string(" ") + chain[i - 1][1] + " FROM " + chain[i - 1][0],
                     chain[i][1], std::string(chain[i - 1][1]) + " 1", "x"));
  }
  MakeDirs(t.Sub("out"));
  MakeDirs(t.Sub("work"));
  RunResult r = RunTool({t.Sub("in"), "-o", t.Sub("out"), "-w", t.Sub("work")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // A strict parser: nlohmann's rejects text that is not UTF-8.
  const json report = json::parse(ReadFile(t.Sub("out/mib-report.json")));
  std::set<std::string> file_names;
  for (const json& f : report["files"]) file_names.insert(f["name"]);
  // The 0x92 byte of the file name comes out as U+2019, its character in Windows-1252.
  EXPECT_EQ(file_names.count("vendor\u2019s.mib"), 1u) << report["files"].dump();
  ASSERT_FALSE(report["root_causes"].empty());
  // BROKEN-MIB is the single root cause and holds back all three chain modules; they are counted
  // behind it rather than listed as causes of their own.
  const json& first = report["root_causes"][0];
  EXPECT_EQ(first["module"], "BROKEN-MIB");
  EXPECT_EQ(first["holds_back"], 3);
  EXPECT_EQ(first["kind"], "compile-error");
  EXPECT_EQ(report["root_causes"].size(), 1u) << report["root_causes"].dump();
  // The compiler's quotes of the vendor's bytes, decoded.
  std::string quoted;
  // Gathers the diagnostic texts of the two modules whose sources hold the non-ASCII bytes.
  for (const json& m : report["modules"]) {
    if (m["name"] != "VENDOR-SMI" && m["name"] != "BROKEN-MIB") continue;
    for (const json& d : m["diagnostics"]) quoted += d["text"].get<std::string>() + "\n";
  }
  // Each quoted byte is shown as its decoded character followed by its value, e.g. 0xe9 as U+00E9.
  for (const char* text : {"`\u2019' (0x92)", "`\u201C' (0x93)", "`\u00E9' (0xe9)",
                           "`\u00FC' (0xfc)", "`\u00DF' (0xdf)"}) {
    EXPECT_NE(quoted.find(text), std::string::npos) << text << "\n" << quoted;
  }
}

// Imports of absent modules, modules held back behind them, and the spelling hints given for the
// absent names.
TEST(ReportTest, HeldBackImportsAndHints) {
  TempDir t;
  MakeDirs(t.Sub("in"));
  // TOP waits for MID, which waits for the misspelled RFC1213MIB; RFC1213-MIB is in the set.
  // (The old names RFC-1213 and RFC1213 are taken as RFC1213-MIB without a hint, and so is
  // Rfc1213-MIB, the one module of the set with that name in other case: CASE-MIB waits for
  // nothing.)
  testing_support::WriteFile(t.Sub("in/RFC1213-MIB.my"),
                             "RFC1213-MIB DEFINITIONS ::= BEGIN\n"
                             "IMPORTS enterprises FROM RFC1155-SMI;\nEND\n");
  // RFC1213MIB differs from RFC1213-MIB only by a hyphen, which makes RFC1213-MIB its hint.
  testing_support::WriteFile(
      t.Sub("in/MID-MIB.my"),
      "MID-MIB DEFINITIONS ::= BEGIN\nIMPORTS ifIndex FROM RFC1213MIB;\nEND\n");
  testing_support::WriteFile(
      t.Sub("in/CASE-MIB.my"),
      "CASE-MIB DEFINITIONS ::= BEGIN\nIMPORTS ifIndex FROM Rfc1213-MIB;\nEND\n");
  // TOP-MIB is not blocked by an absent module itself but by MID-MIB, which is waiting for one.
  testing_support::WriteFile(t.Sub("in/TOP-MIB.my"),
                             "TOP-MIB DEFINITIONS ::= BEGIN\nIMPORTS x FROM MID-MIB;\nEND\n");
  // A module renamed long ago (RFC1316-MIB is now CHARACTER-MIB), under neither name here.
  testing_support::WriteFile(
      t.Sub("in/OLD-USER-MIB.my"),
      "OLD-USER-MIB DEFINITIONS ::= BEGIN\nIMPORTS charNumber FROM RFC1316-MIB;\nEND\n");
  MakeDirs(t.Sub("out"));
  MakeDirs(t.Sub("work"));
  ASSERT_EQ(RunTool({t.Sub("in"), "-o", t.Sub("out"), "-w", t.Sub("work")}).exit_code, 0);
  const json report = CheckReport(t.Sub("out"));
  // Only modules with "blocked_by" are kept, so RFC1213-MIB and CASE-MIB, which compile, must not
  // appear.
  std::map<std::string, std::string> blocked;
  for (const json& m : report["modules"]) {
    if (m.contains("blocked_by")) blocked[m["name"]] = m["blocked_by"].dump();
  }
  // A held-back entry names, under "by", the absent module at the end of the chain behind it.
  EXPECT_EQ(blocked,
            (std::map<std::string, std::string>{
                {"MID-MIB", R"([{"module":"RFC1213MIB","kind":"absent"}])"},
                {"OLD-USER-MIB", R"([{"module":"RFC1316-MIB","kind":"absent"}])"},
                {"TOP-MIB", R"([{"module":"MID-MIB","kind":"held-back","by":"RFC1213MIB"}])"},
            }));
  const std::string searched = R"("searched":[")" + testing_support::BinaryDir() + R"(/mibs"])";
  // Each absent module lists the directories searched; the hint of RFC1316-MIB is the name the
  // module now has.
  EXPECT_EQ(report["absent_modules"].dump(),
            R"([{"name":"RFC1213MIB","needed_by":1,"standard":null,"hint":"RFC1213-MIB",)" +
                searched + "}," +
                R"({"name":"RFC1316-MIB","needed_by":1,"standard":null,"hint":"CHARACTER-MIB",)" +
                searched + "}]");
}

// A missing standard module gets its source under "standard" and no hint, even when a name of the
// set is one edit away.
TEST(ReportTest, AnAbsentStandardModuleSaysWhereItComesFromInsteadOfANearMiss) {
  struct Case {
    const char* imported;     // absent from the input, each imported by a module of its own
    const char* standard;     // the absent module's "standard", nullptr: null
    const char* hint;         // its "hint", nullptr: null
    const char* first_error;  // its root cause's text
  } cases[] = {
      // One edit from RTM-MIB of the set, but a standard module that is simply missing.
      {"ATM-MIB", "RFC 2515", nullptr,
       "absent: standard module, RFC 2515; add it to the input or to a library directory"},
      {"GONE-MIB", nullptr, nullptr, "absent: no file of the input defines it"},
      // Misspellings of a module of the installation and of the set, and the old name of a
      // renamed module.
      {"IANAifType-MIBX", nullptr, "IANAifType-MIB",
       "absent: no file of the input defines it (perhaps IANAifType-MIB)"},
      {"VENDOR-TC-MIBB", nullptr, "VENDOR-TC-MIB",
       "absent: no file of the input defines it (perhaps VENDOR-TC-MIB)"},
      {"RFC1316-MIB", nullptr, "CHARACTER-MIB",
       "absent: no file of the input defines it (perhaps CHARACTER-MIB)"},
  };
  TempDir t;
  for (const char* d : {"in", "out", "work"}) MakeDirs(t.Sub(d));
  // These two are the near misses: ATM-MIB (7 characters) is one substitution from RTM-MIB, and
  // VENDOR-TC-MIBB (14) one deletion from VENDOR-TC-MIB.
  for (const char* present : {"RTM-MIB", "VENDOR-TC-MIB"}) {
    testing_support::WriteFile(t.Sub(std::string("in/") + present + ".my"),
                               std::string(present) + " DEFINITIONS ::= BEGIN\nEND\n");
  }
  // USER1-MIB to USER5-MIB each import one case's name, so every absent module is needed by
  // exactly 1.
  int n = 0;
  for (const Case& c : cases) {
    const std::string user = "USER" + std::to_string(++n) + "-MIB";
    testing_support::WriteFile(
        t.Sub("in/" + user + ".my"),
        user + " DEFINITIONS ::= BEGIN\nIMPORTS x FROM " + c.imported + ";\nEND\n");
  }
  // --summary makes the root causes appear on standard error for the check at the end.
  RunResult r = RunTool({t.Sub("in"), "-o", t.Sub("out"), "-w", t.Sub("work"), "--summary"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const json report = CheckReport(t.Sub("out"));
  std::map<std::string, json> absent;
  for (const json& a : report["absent_modules"]) absent[a["name"]] = a;
  std::map<std::string, std::string> first_error;
  for (const json& c : report["root_causes"]) first_error[c["module"]] = c["first_error"];
  // Exactly one absent module per case; ASSERT so the lookups below compare against real entries.
  ASSERT_EQ(absent.size(), std::size(cases)) << report["absent_modules"].dump();
  for (const Case& c : cases) {
    const json& a = absent[c.imported];
    // A null field of the case expects a JSON null, not a missing key.
    EXPECT_EQ(a["standard"], c.standard ? json(c.standard) : json(nullptr)) << c.imported;
    EXPECT_EQ(a["hint"], c.hint ? json(c.hint) : json(nullptr)) << c.imported;
    EXPECT_EQ(first_error[c.imported], c.first_error) << c.imported;
  }
  // The first 60 characters end at the "hint" key, so this pins the key order, "standard" before
  // "hint", without depending on the rest of the entry.
  EXPECT_EQ(absent["ATM-MIB"].dump().substr(0, 60),
            R"({"name":"ATM-MIB","needed_by":1,"standard":"RFC 2515","hint")");
  // The root cause line of the summary carries the same text as its "first_error".
  EXPECT_NE(r.err.find("\n      1  ATM-MIB: absent: standard module, RFC 2515; add it to the input "
                       "or to a library directory\n"),
            std::string::npos)
      << r.err;
}

// Skipped when the shared corpus is not present; otherwise four of its folders are merged into one
// input.
TEST(ReportTest, MergedCorpus) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "../shared/corpus is absent";
  TempDir t;
  testing_support::MergeCorpus(corpus, {"rfc", "net-snmp", "juniper", "arista"}, t.Sub("in"));
  MakeDirs(t.Sub("out"));
  MakeDirs(t.Sub("work"));
  ASSERT_EQ(RunTool({t.Sub("in"), "-o", t.Sub("out"), "-w", t.Sub("work")}).exit_code, 0);
  const json report = CheckReport(t.Sub("out"));
  std::map<std::string, json> absent;
  for (const json& a : report["absent_modules"]) absent[a["name"]] = a;
  // RFC-1213 is taken as RFC1213-MIB, which the set holds; a draft's module name is absent.
  EXPECT_EQ(absent.count("RFC-1213"), 0u);
  EXPECT_EQ(absent.count("MPLS-VPN-MIB"), 1u);
  // Every input file is accounted for.
  EXPECT_EQ(report["files"].size(), testing_support::ListNames(t.Sub("in")).size());
  // Printed for whoever reads the test output; nothing is asserted about the counts.
  std::printf("%s\n", report["run"]["counts"].dump().c_str());
}

TEST(ReportTest, AModuleOfTwoFilesMarksTheFileLeftOut) {
  TempDir t;
  for (const char* d : {"in", "out", "work"}) MakeDirs(t.Sub(d));
  // The same module text under two names: DUP-MIB.my and old-copy.txt.
  const std::string module = VendorModule("DUP-MIB", "", "dupMib", "enterprises 63", "x");
  testing_support::WriteFile(t.Sub("in/DUP-MIB.my"), module);
  testing_support::WriteFile(t.Sub("in/old-copy.txt"), module);
  ASSERT_EQ(RunTool({t.Sub("in"), "-o", t.Sub("out"), "-w", t.Sub("work")}).exit_code, 0);
  const json report = json::parse(ReadFile(t.Sub("out/mib-report.json")));
  // old-copy.txt, later in name order, replaces DUP-MIB.my's module, and that record says so in
  // "left_out" with the file compiled from; both files name the same target.
  EXPECT_EQ(report["files"].dump(),
            R"([{"name":"DUP-MIB.my","outcome":"copied","module":"DUP-MIB","to":"DUP-MIB.my",)"
            R"("left_out":[{"module":"DUP-MIB","compiled_from":"old-copy.txt"}]},)"
            R"({"name":"old-copy.txt","outcome":"renamed","module":"DUP-MIB","to":"DUP-MIB.my"}])");
}

// Every file of a directory tree with its bytes, to show that a run left it as it was.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  // Full path to contents for each regular file and "<dir>" for each directory, so two snapshots
  // of one tree are equal only if nothing was added, removed or changed.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    files[e.path().string()] = e.is_regular_file() ? ReadFile(e.path().string()) : "<dir>";
  }
  return files;
}

// Library directories supply only the modules the input needs, each from the first library that
// defines it, while the input keeps its own modules.
TEST(LibraryTest, OnlyTheModulesTheInputNeedsAreTakenFromTheFirstLibraryThatDefinesThem) {
  TempDir t;
  for (const char* d : {"in", "lib1", "lib2", "out", "work"}) MakeDirs(t.Sub(d));
  // The input: a vendor module importing a standard one, and a module that lib1 has too.
  testing_support::WriteFile(
      t.Sub("in/vendor.mib"),
      VendorModule("VENDOR-MIB", " stdRoot FROM STD-MIB", "vendorMib", "stdRoot 5", "x"));
  // OWN-MIB is in the input and in lib1; the input's copy must win (checked by its "input's"
  // description).
  testing_support::WriteFile(t.Sub("in/OWN-MIB.my"),
                             VendorModule("OWN-MIB", "", "ownMib", "enterprises 77", "input's"));
  // lib1: STD-MIB under another file name, importing from a file of two modules (of which
  // only BASE-MIB is needed), and modules that nothing imports.
  testing_support::WriteFile(
      t.Sub("lib1/std.txt"),
      VendorModule("STD-MIB", " baseRoot FROM BASE-MIB", "stdRoot", "baseRoot 1", "lib1"));
  // One file of two modules: only BASE-MIB is needed, so UNUSED-MIB must not be written.
  testing_support::WriteFile(
      t.Sub("lib1/base.txt"),
      VendorModule("BASE-MIB", "", "baseRoot", "enterprises 99990", "x") +
          VendorModule("UNUSED-MIB", "", "unusedRoot", "enterprises 99991", "x"));
  testing_support::WriteFile(t.Sub("lib1/OWN-MIB.my"),
                             VendorModule("OWN-MIB", "", "ownMib", "enterprises 78", "lib1's"));
  // A library module that nothing imports: it must not be taken.
  testing_support::WriteFile(t.Sub("lib1/NOTNEEDED-MIB.my"),
                             VendorModule("NOTNEEDED-MIB", "", "nn", "enterprises 79", "x"));
  // lib2, searched after lib1: its STD-MIB is not taken.
  testing_support::WriteFile(t.Sub("lib2/STD-MIB.my"),
                             VendorModule("STD-MIB", "", "stdRoot", "enterprises 5", "lib2"));
  // Snapshots taken before the run, to show afterwards that neither directory was written to.
  const auto libraries_before = Snapshot(t.Sub("lib1"));
  const auto input_before = Snapshot(t.Sub("in"));
  // The second library is given as "-l" joined to its path, the first as a separate argument; both
  // forms are accepted.
  RunResult r = RunTool({t.Sub("in"), "-o", t.Sub("out"), "-w", t.Sub("work"), "-l", t.Sub("lib1"),
                         "-l" + t.Sub("lib2"), "--summary"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // 2 modules from libraries: STD-MIB and BASE-MIB.
  EXPECT_NE(r.err.find("  taken from libraries        2\n"), std::string::npos) << r.err;
  const std::string log = ReadFile(t.Sub("out/mib.log"));
  // A library file is renamed after its module in the log just as an input file is.
  EXPECT_NE(log.find("Change File Name : std.txt --> STD-MIB.my\n"), std::string::npos) << log;
  // The division of base.txt lists only BASE-MIB.my.
  EXPECT_NE(log.find("Divide Mib File : base.txt\n                 +-> BASE-MIB.my\n\n"),
            std::string::npos)
      << log;
  for (const char* m : {"VENDOR-MIB", "STD-MIB", "BASE-MIB", "OWN-MIB"}) {
    EXPECT_NE(log.find(std::string("\n") + m + " [OK]\n"), std::string::npos) << m << log;
  }
  // The exact listing: the four needed modules and the run's own files, nothing for UNUSED-MIB or
  // NOTNEEDED-MIB, and no mib.err.
  EXPECT_EQ(
      testing_support::ListNames(t.Sub("out")),
      (std::vector<std::string>{"BASE-MIB.my", "OWN-MIB.my", "STD-MIB.my", "VENDOR-MIB.my",
                                "mib-report.html", "mib-report.json", "mib.lock", "mib.log"}));
  EXPECT_NE(ReadFile(t.Sub("out/OWN-MIB.my")).find("input's"), std::string::npos);
  EXPECT_NE(ReadFile(t.Sub("out/STD-MIB.my")).find("lib1"), std::string::npos);
  const json report = CheckReport(t.Sub("out"));
  std::map<std::string, std::string> source;
  // "source" is "input" or the path of the library the module came from.
  for (const json& m : report["modules"]) source[m["name"]] = m["source"];
  EXPECT_EQ(source, (std::map<std::string, std::string>{{"BASE-MIB", t.Sub("lib1")},
                                                        {"OWN-MIB", "input"},
                                                        {"STD-MIB", t.Sub("lib1")},
                                                        {"VENDOR-MIB", "input"}}));
  EXPECT_EQ(report["run"]["counts"]["from_libraries"], 2);
  // Libraries and input are only read.
  EXPECT_EQ(Snapshot(t.Sub("lib1")), libraries_before);
  EXPECT_EQ(Snapshot(t.Sub("in")), input_before);
  // A rerun gives the same files.
  const std::string first_log = log;
  // A second run into the same output directory gives the same log.
  ASSERT_EQ(RunTool({t.Sub("in"), "-o", t.Sub("out"), "-w", t.Sub("work"), "-l", t.Sub("lib1"),
                     "-l", t.Sub("lib2")})
                .exit_code,
            0);
  EXPECT_EQ(ReadFile(t.Sub("out/mib.log")), first_log);
}

TEST(LibraryTest, BadLibrariesAndAbsentModules) {
  TempDir t;
  for (const char* d : {"in", "lib", "out", "work"}) MakeDirs(t.Sub(d));
  // GONE-MIB is in no library and not installed.
  testing_support::WriteFile(
      t.Sub("in/vendor.mib"),
      VendorModule("VENDOR-MIB", " goneRoot FROM GONE-MIB", "vendorMib", "goneRoot 5", "x"));
  // Two files of one library define DUP-MIB; the first in name order is used, and said so.
  testing_support::WriteFile(t.Sub("in/user.mib"), VendorModule("USER-MIB", " dupRoot FROM DUP-MIB",
                                                                "userMib", "dupRoot 1", "x"));
  // a.txt comes first in name order, so its DUP-MIB is used; the "a" description shows which one
  // was written.
  testing_support::WriteFile(t.Sub("lib/a.txt"),
                             VendorModule("DUP-MIB", "", "dupRoot", "enterprises 61", "a"));
  testing_support::WriteFile(t.Sub("lib/b.txt"),
                             VendorModule("DUP-MIB", "", "dupRoot", "enterprises 62", "b"));
  RunResult r = RunTool({t.Sub("in"), "-o", t.Sub("out"), "-w", t.Sub("work"), "-l", t.Sub("lib")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("DUP-MIB is defined by more than one file of the library " + t.Sub("lib") +
                       "; a.txt is used, not b.txt."),
            std::string::npos)
      << r.err;
  EXPECT_NE(ReadFile(t.Sub("out/DUP-MIB.my")).find("\"a\""), std::string::npos);
  const json report = json::parse(ReadFile(t.Sub("out/mib-report.json")));
  // GONE-MIB is the only absent module, since DUP-MIB was found in the library.
  ASSERT_EQ(report["absent_modules"].size(), 1u);
  EXPECT_EQ(report["absent_modules"][0]["name"], "GONE-MIB");
  const json& searched = report["absent_modules"][0]["searched"];
  ASSERT_GE(searched.size(), 1u);
  EXPECT_EQ(searched[0], t.Sub("lib"));  // then the installation's own sources
  // A library that does not exist, or is a file, stops the run before anything is written.
  testing_support::WriteFile(t.Sub("file"), "x");
  struct Case {
    std::string library;
    std::string message;
  };
  // Each library that cannot be used, with the message the run must print.
  const Case cases[] = {
      {t.Sub("nowhere"),
       "Library directory doesn't exist. ( directory = " + t.Sub("nowhere") + " )"},
      {t.Sub("file"), "Library directory cannot be read. ( directory = " + t.Sub("file") +
                          ", err=20: Not a directory )"},
  };
  // Each case runs in a fresh directory with only the input; the run must exit with 1 and leave
  // the input directory holding vendor.mib alone.
  for (const Case& c : cases) {
    TempDir fresh;
    MakeDirs(fresh.Sub("in"));
    testing_support::WriteFile(fresh.Sub("in/vendor.mib"), ReadFile(t.Sub("in/vendor.mib")));
    r = RunTool({fresh.Sub("in"), "-l", c.library});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(testing_support::ListNames(fresh.Sub("in")), std::vector<std::string>{"vendor.mib"});
  }
  // A library that is the output directory would be read while the run writes it.
  r = RunTool({t.Sub("in"), "-o", t.Sub("out"), "-w", t.Sub("work"), "-l", t.Sub("out")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("library directory equal to output or work directory"), std::string::npos);
}

// A vendor folder alone, with the standard modules in a library: every vendor module that
// compiles when the two folders are merged into one input compiles.
TEST(LibraryTest, CiscoWithTheRfcFolderAsALibraryCompilesAsMerged) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "../shared/corpus is absent";
  TempDir t;
  // The reference: the standard folder and the vendor folder merged into one input.
  testing_support::MergeCorpus(corpus, {"rfc", "cisco"}, t.Sub("merged"));
  for (const char* d : {"merged-out", "merged-work", "out", "work"}) MakeDirs(t.Sub(d));
  ASSERT_EQ(
      RunTool({t.Sub("merged"), "-o", t.Sub("merged-out"), "-w", t.Sub("merged-work")}).exit_code,
      0);
  // The same vendor folder alone, with the standard folder as a library.
  ASSERT_EQ(
      RunTool({corpus + "/cisco", "-o", t.Sub("out"), "-w", t.Sub("work"), "-l", corpus + "/rfc"})
          .exit_code,
      0);
  // Module name to status, from the report written into `out`.
  auto statuses = [](const std::string& out) {
    std::map<std::string, std::string> s;
    const json report = json::parse(ReadFile(out + "/mib-report.json"));
    for (const json& m : report["modules"]) {
      s[m["name"]] = m["status"];
    }
    return s;
  };
  const auto merged = statuses(t.Sub("merged-out"));
  const auto alone = statuses(t.Sub("out"));
  // The vendor folder's modules, taken from its file records: "module" for a single module,
  // "modules" for a divided file.
  std::set<std::string> cisco;
  const json report = json::parse(ReadFile(t.Sub("out/mib-report.json")));
  for (const json& f : report["files"]) {
    if (f.contains("module")) cisco.insert(f["module"]);
    for (const json& m : f.value("modules", json::array())) cisco.insert(m);
  }
  // A module missing from the map counts as not compiled.
  auto ok = [](const std::map<std::string, std::string>& s, const std::string& name) {
    auto it = s.find(name);
    return it != s.end() && (it->second == "ok" || it->second == "ok-with-warnings");
  };
  // Each vendor module that compiles in the merged run must compile alone; more than 900 such
  // modules shows the comparison covered a large set.
  int compiled = 0;
  for (const std::string& name : cisco) {
    if (!ok(merged, name)) continue;
    ++compiled;
    EXPECT_TRUE(ok(alone, name)) << name;
  }
  EXPECT_GT(compiled, 900);
}

// Every folder of the corpus merged, Windows-1252 bytes of the vendor folders included: the
// run ends with exit 0 and a report that a strict parser takes, its root causes ranked.
TEST(ReportTest, WholeCorpusGivesStrictJson) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "../shared/corpus is absent";
  std::vector<std::string> folders;
  // Every directory directly under the corpus is one folder to merge.
  for (const auto& e : fs::directory_iterator(corpus)) {
    if (e.is_directory()) folders.push_back(e.path().filename().string());
  }
  TempDir t;
  testing_support::MergeCorpus(corpus, folders, t.Sub("in"));
  MakeDirs(t.Sub("out"));
  MakeDirs(t.Sub("work"));
  RunResult r = RunTool({t.Sub("in"), "-o", t.Sub("out"), "-w", t.Sub("work")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const json report = CheckReport(t.Sub("out"));
  // The run completed: it did not stop on an error.
  EXPECT_EQ(report["run"]["completed"], true);
  // Every "[NG]" module is a root cause or stands behind one; the largest comes first.
  const json& causes = report["root_causes"];
  ASSERT_FALSE(causes.empty());
  // Causes must come in non-increasing order of "holds_back". Each compile-error cause accounts
  // for itself plus what it holds back, e.g. 1 + 3 = 4 for a cause holding back three; the total
  // must reach the ng count.
  int ng_behind = 0;
  for (std::size_t i = 0; i < causes.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(causes[i - 1]["holds_back"], causes[i]["holds_back"]);
    }
    if (causes[i]["kind"] == "compile-error") ng_behind += 1 + causes[i]["holds_back"].get<int>();
  }
  EXPECT_GE(ng_behind, report["run"]["counts"]["ng"].get<int>());
  // Printed for the reader, like the counts of the merged corpus.
  std::printf("%s\n%s\n", report["run"]["counts"].dump().c_str(), causes[0].dump().c_str());
}

TEST(ReportTest, ReportThatCannotBeWrittenFailsTheRun) {
  ExampleRun run;
  // A directory in the report's place: the rename over it fails.
  MakeDirs(run.t.Sub("out/mib-report.json/x"));
  RunResult r = RunTool(run.Args());
  // A report that cannot be written fails the whole run, which exits with 1.
  EXPECT_EQ(r.exit_code, 1);
  // The message names the final path and the system error.
  EXPECT_NE(r.err.find("Failed to write file. ( file=" + run.t.Sub("out/mib-report.json") +
                       ", err=21: Is a directory )\n"),
            std::string::npos)
      << r.err;
  // No scratch file is left behind; mib.log is complete all the same.
  for (const std::string& name : testing_support::ListNames(run.t.Sub("out"))) {
    EXPECT_EQ(name.find(".part"), std::string::npos) << name;
  }
  // mib.log is still written in full despite the failed report: the last undefined module is in
  // it.
  EXPECT_NE(ReadFile(run.t.Sub("out/mib.log")).find("Undefined --> FERNWOOD-PEER-MIB"),
            std::string::npos);
}

}  // namespace
