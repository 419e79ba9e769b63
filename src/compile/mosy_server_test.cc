// POSIX only: the compile server runs on POSIX only (fork and a socket to the tool).
// mosy's compile server against one compiler process per module, on small fictional
// modules: the same exit codes and the same report and log files, whatever the server has
// loaded before; a compile that dies costs that module only.
#include "compile/mosy_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

std::string Mosy() {
  return testing_support::BinaryDir() + "/bin/mosy";
}

std::string Module(const std::string& name, const std::string& imports, const std::string& body,
                   const std::string& revision =
                       "    REVISION \"202601010000Z\"\n"
                       "    DESCRIPTION \"First.\"\n") {
  return name +
         " DEFINITIONS ::= BEGIN\n"
         "IMPORTS\n"
         "    MODULE-IDENTITY, OBJECT-TYPE, Integer32, enterprises FROM SNMPv2-SMI\n" +
         imports +
         ";\n"
         "m" +
         name.substr(0, 3) +
         " MODULE-IDENTITY\n"
         "    LAST-UPDATED \"202601010000Z\"\n"
         "    ORGANIZATION \"t\"\n"
         "    CONTACT-INFO \"t\"\n"
         "    DESCRIPTION \"t\"\n" +
         revision + "    ::= { enterprises 64998 " + std::to_string(name.size()) + " }\n" + body +
         "END\n";
}

struct ModuleSource {
  std::string name;
  std::string text;
};

// Levels of modules in compile order: each imports only modules of earlier levels.
const std::vector<std::vector<ModuleSource>> kLevels = {
    {{"BASE-MIB", Module("BASE-MIB", "", "baseObjects OBJECT IDENTIFIER ::= { mBAS 1 }\n", "")},
     {"BROKEN-MIB", Module("BROKEN-MIB", "", "brokenObjects OBJECT IDENTIFIER ::= { mBRO 1 ]\n")}},
    {{"MID-MIB", Module("MID-MIB", "    baseObjects FROM BASE-MIB\n",
                        "midValue OBJECT-TYPE\n"
                        "    SYNTAX Integer32\n"
                        "    MAX-ACCESS read-only\n"
                        "    STATUS current\n"
                        "    DESCRIPTION \"v\"\n"
                        "    ::= { baseObjects 1 }\n")},
     {"USES-BROKEN-MIB", Module("USES-BROKEN-MIB", "    brokenObjects FROM BROKEN-MIB\n",
                                "usesObjects OBJECT IDENTIFIER ::= { brokenObjects 2 }\n")}},
    {{"TOP-MIB", Module("TOP-MIB",
                        "    baseObjects FROM BASE-MIB\n"
                        "    midValue FROM MID-MIB\n",
                        "topObjects OBJECT IDENTIFIER ::= { baseObjects 9 }\n")}},
};

class MosyServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::MakeDirs(dir_.Sub("src"));
    testing_support::MakeDirs(dir_.Sub("tmp"));
    for (const auto& level : kLevels) {
      for (const ModuleSource& s : level) WriteFile(Source(s.name), s.text);
    }
  }
  std::string Source(const std::string& name) const { return dir_.Sub("src/" + name + ".my"); }
  std::string Defs(const std::string& name) const { return dir_.Sub("tmp/" + name + ".DEFS"); }

  // Every module's exit code and .DEFS, .err and .log text.
  using Results = std::map<std::string, std::string>;
  void Collect(const std::string& name, int code, Results* results) const {
    (*results)[name] = std::to_string(code);
    for (const char* ext : {".DEFS", ".err", ".log"}) {
      const std::string path = dir_.Sub("tmp/" + name + ext);
      (*results)[name + ext] = testing_support::FileExists(path) ? ReadFile(path) : "(none)";
    }
  }

  // Starts `server` with one compile at a time and hands it the compile of SLOW-MIB, whose
  // source is a FIFO it waits on until ReleaseFifo. Returns the compile's id.
  int StartWithAHeldCompile(MosyServer* server) const {
    const std::string fifo = HeldSource();
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int sys_error = 0;
    EXPECT_EQ(server->Start(Mosy(), dir_.Sub("tmp"), 1, &sys_error), 0);
    const int id = server->Compile(dir_.Sub("tmp"), Defs("SLOW-MIB"), fifo);
    EXPECT_NE(id, 0);
    return id;
  }
  std::string HeldSource() const { return dir_.Sub("src/SLOW-MIB.my"); }

  Results CompileEachInAProcess(const std::vector<std::string>& env = {}) const {
    Results results;
    for (const auto& level : kLevels) {
      for (const auto& s : level) {
        auto r = testing_support::Run({Mosy(), "-o", Defs(s.name), Source(s.name)}, env,
                                      dir_.Sub("tmp"));
        Collect(s.name, r.exit_code, &results);
      }
    }
    return results;
  }

  // As the tool does: the modules of a level handed over at once, the server running
  // `jobs` of them at a time, each that compiled joining the session before the next level.
  // A worker runs them one after the other and has nothing joined.
  Results CompileWithServer(int jobs = 2, MosyServer::Kind kind = MosyServer::Kind::kServer) const {
    Results results;
    MosyServer server;
    int sys_error = 0;
    EXPECT_EQ(server.Start(Mosy(), dir_.Sub("tmp"), jobs, &sys_error, kind), 0);
    for (const auto& level : kLevels) {
      std::vector<int> ids;
      for (const auto& s : level) {
        ids.push_back(server.Compile(dir_.Sub("tmp"), Defs(s.name), Source(s.name)));
      }
      for (std::size_t i = 0; i < level.size(); ++i) {
        int code = -1;
        bool may_join = false;
        EXPECT_TRUE(server.Wait(ids[i], &code, &may_join)) << level[i].name;
        Collect(level[i].name, code, &results);
        if ((code == 0 || code == 8) && may_join) server.Join(Source(level[i].name));
      }
    }
    return results;
  }

  TempDir dir_;
};

TEST_F(MosyServerTest, GivesWhatOneProcessPerModuleGives) {
  const Results alone = CompileEachInAProcess();
  // The cases the comparison is about: a warning of an imported module that the importer's
  // log repeats, and an imported module's errors quoted to explain a failure.
  EXPECT_EQ(alone.at("BASE-MIB"), "8");
  EXPECT_EQ(alone.at("BROKEN-MIB"), "1");
  EXPECT_EQ(alone.at("USES-BROKEN-MIB"), "1");
  EXPECT_NE(alone.at("USES-BROKEN-MIB.err").find("BROKEN-MIB.my:"), std::string::npos);
  EXPECT_NE(alone.at("TOP-MIB.log").find("BASE-MIB.my:"), std::string::npos);
  EXPECT_EQ(alone.at("TOP-MIB"), "0");
  // One at a time, a join then arrives while the level's other compile waits its turn.
  for (int jobs : {1, 2, 0}) {
    const Results served = CompileWithServer(jobs);
    for (const auto& [key, text] : alone) EXPECT_EQ(served.at(key), text) << key << " -j " << jobs;
  }
  const Results worked = CompileWithServer(1, MosyServer::Kind::kWorker);
  for (const auto& [key, text] : alone) EXPECT_EQ(worked.at(key), text) << key << " worker";
}

// A worker keeps each module that compiled whole loaded for the compiles after it, empties
// its session after a compile that failed, and tells which (what the tool picks a worker
// by); every result is what a process of its own gives.
TEST_F(MosyServerTest, AWorkerKeepsWhatCompiledWholeAndStartsAfreshAfterAFailure) {
  const Results alone = CompileEachInAProcess();
  MosyServer worker;
  int sys_error = 0;
  ASSERT_EQ(worker.Start(Mosy(), dir_.Sub("tmp"), 1, &sys_error, MosyServer::Kind::kWorker), 0);
  const std::vector<std::string> base_and_mid = {Source("BASE-MIB"), Source("MID-MIB")};
  struct Step {
    const char* name;
    bool kept;
    std::size_t held;  // of BASE-MIB and MID-MIB, after the step
  } steps[] = {
      {"BASE-MIB", true, 1},    {"MID-MIB", true, 2},
      {"TOP-MIB", true, 2},  // finds both loaded
      {"BROKEN-MIB", false, 0}, {"USES-BROKEN-MIB", false, 0},
      {"TOP-MIB", true, 0},  // loads both again, as imports
  };
  Results results;
  for (const Step& step : steps) {
    const int id = worker.Compile(dir_.Sub("tmp"), Defs(step.name), Source(step.name));
    int code = -1;
    bool kept = !step.kept;
    ASSERT_TRUE(worker.Wait(id, &code, &kept)) << step.name;
    EXPECT_EQ(kept, step.kept) << step.name;
    EXPECT_EQ(worker.Holds(base_and_mid), step.held) << step.name;
    Collect(step.name, code, &results);
    for (const auto& [key, text] : results) EXPECT_EQ(alone.at(key), text) << key;
  }
}

// A module is kept only when its importers' loads by name read the very file it was
// compiled from: here a file named as the module, without extension, comes first.
TEST_F(MosyServerTest, AWorkerKeepsNoModuleThatItsImportersWouldReadFromAnotherFile) {
  WriteFile(dir_.Sub("src/BASE-MIB"), ReadFile(Source("BASE-MIB")));
  const Results alone = CompileEachInAProcess();
  MosyServer worker;
  int sys_error = 0;
  ASSERT_EQ(worker.Start(Mosy(), dir_.Sub("tmp"), 1, &sys_error, MosyServer::Kind::kWorker), 0);
  Results results;
  for (const char* name : {"BASE-MIB", "MID-MIB"}) {
    const int id = worker.Compile(dir_.Sub("tmp"), Defs(name), Source(name));
    int code = -1;
    bool kept = false;
    ASSERT_TRUE(worker.Wait(id, &code, &kept)) << name;
    EXPECT_EQ(kept, std::string(name) == "MID-MIB") << name;
    Collect(name, code, &results);
  }
  EXPECT_EQ(worker.Holds({Source("BASE-MIB")}), 0u);
  for (const auto& [key, text] : results) EXPECT_EQ(alone.at(key), text) << key;
}

// A worker whose compile kills it answers none of the compiles handed to it; once a new
// worker has taken its place, waiting for them ends at once instead of waiting for answers
// that the new one never owes, and the new one compiles as the first would have.
TEST_F(MosyServerTest, AWorkerThatDiesIsReplacedWithoutLosingTrackOfItsCompiles) {
  const Results alone = CompileEachInAProcess();
  ::setenv("KVQO_TEST_CRASH_MODULE", "BROKEN-MIB", 1);
  MosyServer worker;
  int sys_error = 0;
  ASSERT_EQ(worker.Start(Mosy(), dir_.Sub("tmp"), 1, &sys_error, MosyServer::Kind::kWorker), 0);
  const int base = worker.Compile(dir_.Sub("tmp"), Defs("BASE-MIB"), Source("BASE-MIB"));
  const int broken = worker.Compile(dir_.Sub("tmp"), Defs("BROKEN-MIB"), Source("BROKEN-MIB"));
  const int lost = worker.Compile(dir_.Sub("tmp"), Defs("MID-MIB"), Source("MID-MIB"));
  int code = -1;
  bool may_join = true;
  ASSERT_TRUE(worker.Wait(base, &code, &may_join));
  EXPECT_EQ(code, 8);
  EXPECT_TRUE(may_join);  // the worker keeps it loaded
  EXPECT_FALSE(worker.Wait(broken, &code, &may_join));
  EXPECT_FALSE(worker.running());
  ::unsetenv("KVQO_TEST_CRASH_MODULE");

  ASSERT_EQ(worker.Start(Mosy(), dir_.Sub("tmp"), 1, &sys_error, MosyServer::Kind::kWorker), 0);
  EXPECT_FALSE(worker.Wait(lost, &code, &may_join));
  Results results;
  for (const char* name : {"MID-MIB", "TOP-MIB"}) {
    const int id = worker.Compile(dir_.Sub("tmp"), Defs(name), Source(name));
    ASSERT_TRUE(worker.Wait(id, &code, &may_join)) << name;
    Collect(name, code, &results);
  }
  for (const auto& [key, text] : results) EXPECT_EQ(alone.at(key), text) << key;
}

TEST_F(MosyServerTest, AServerIsNoWorker) {
  // A program that greets as a server is refused as a worker: it would answer "j" and
  // expect joins that a worker's compiles do not take.
  const std::string server_only = dir_.Sub("server-only");
  WriteFile(server_only, "#!/bin/sh\necho 'mosy compile server' >&3\ncat <&3 >/dev/null\n");
  ASSERT_EQ(testing_support::Run({"/bin/chmod", "755", server_only}).exit_code, 0);
  MosyServer worker;
  int sys_error = -1;
  EXPECT_EQ(worker.Start(server_only, dir_.Sub("tmp"), 1, &sys_error, MosyServer::Kind::kWorker),
            kCompileServerRefused);
  EXPECT_FALSE(worker.running());
}

TEST_F(MosyServerTest, ACompileThatDiesCostsThatModuleOnly) {
  ::setenv("KVQO_TEST_CRASH_MODULE", "MID-MIB", 1);
  const Results alone = CompileEachInAProcess({"KVQO_TEST_CRASH_MODULE=MID-MIB"});
  const Results served = CompileWithServer();
  ::unsetenv("KVQO_TEST_CRASH_MODULE");
  EXPECT_EQ(served.at("MID-MIB"), "137");  // killed by SIGKILL
  EXPECT_EQ(served.at("TOP-MIB"), "0");
  for (const auto& [key, text] : alone) EXPECT_EQ(served.at(key), text) << key;
}

// Lets a compile waiting on the FIFO `fifo` go on (it opens its source more than once):
// what is open of the FIFO, or opened after, ends at once; what is opened later is an
// empty file.
bool ReleaseFifo(const std::string& fifo) {
  const int writer = ::open(fifo.c_str(), O_RDWR);
  ::unlink(fifo.c_str());
  WriteFile(fifo, "");
  if (writer < 0) return false;
  ::close(writer);
  return true;
}

TEST_F(MosyServerTest, AtMostJobsCompilesRunAtOnce) {
  // With -j 1, a compile held on a FIFO keeps the next one waiting until it ends.
  MosyServer server;
  const int slow = StartWithAHeldCompile(&server);
  const int next = server.Compile(dir_.Sub("tmp"), Defs("BASE-MIB"), Source("BASE-MIB"));
  ASSERT_NE(next, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(testing_support::FileExists(dir_.Sub("tmp/SLOW-MIB.log")));
  EXPECT_FALSE(testing_support::FileExists(dir_.Sub("tmp/BASE-MIB.log")));
  ASSERT_TRUE(ReleaseFifo(HeldSource()));
  int code = -1;
  bool may_join = false;
  EXPECT_TRUE(server.Wait(slow, &code, &may_join));
  EXPECT_NE(code, 0);
  EXPECT_TRUE(server.Wait(next, &code, &may_join));
  EXPECT_EQ(code, 8);  // BASE-MIB's warning, as in a process of its own
}

TEST_F(MosyServerTest, CompilesNotStartedWhenTheToolGoesAreDropped) {
  // One compile at a time: the first waits on a FIFO for its source, the others wait
  // their turn when the tool's end of the channel closes.
  MosyServer server;
  StartWithAHeldCompile(&server);
  for (const char* name : {"BASE-MIB", "BROKEN-MIB"}) {
    ASSERT_NE(server.Compile(dir_.Sub("tmp"), Defs(name), Source(name)), 0);
  }
  std::thread tool_gone([&server] { server.Stop(); });  // returns when the server has ended
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const bool released = ReleaseFifo(HeldSource());
  tool_gone.join();
  ASSERT_TRUE(released);
  EXPECT_TRUE(testing_support::FileExists(dir_.Sub("tmp/SLOW-MIB.log")));
  for (const char* name : {"BASE-MIB", "BROKEN-MIB"}) {
    EXPECT_FALSE(testing_support::FileExists(dir_.Sub(std::string("tmp/") + name + ".log")))
        << name;
  }
}

TEST_F(MosyServerTest, ProgramsThatAreNoServer) {
  // One that knows only the compile of one module, and one that greets and goes away.
  const std::string refuses = dir_.Sub("refuses");
  const std::string leaves = dir_.Sub("leaves");
  WriteFile(refuses, "#!/bin/sh\nexit 6\n");
  WriteFile(leaves, "#!/bin/sh\necho 'mosy compile server' >&3\nexit 0\n");
  for (const std::string& p : {refuses, leaves}) {
    ASSERT_EQ(testing_support::Run({"/bin/chmod", "755", p}).exit_code, 0);
  }
  MosyServer server;
  int sys_error = -1;
  EXPECT_EQ(server.Start(refuses, dir_.Sub("tmp"), 2, &sys_error), kCompileServerRefused);
  EXPECT_FALSE(server.running());
  EXPECT_EQ(server.Compile(dir_.Sub("tmp"), Defs("BASE-MIB"), Source("BASE-MIB")), 0);

  ASSERT_EQ(server.Start(leaves, dir_.Sub("tmp"), 2, &sys_error), 0);
  int id = server.Compile(dir_.Sub("tmp"), Defs("BASE-MIB"), Source("BASE-MIB"));
  int code = -1;
  bool may_join = true;
  EXPECT_FALSE(id != 0 && server.Wait(id, &code, &may_join));
  EXPECT_FALSE(server.running());
}

}  // namespace
