// The MIB compiler run: `mosy -o <dir>/<NAME>.DEFS <source>`, with the report <NAME>.err
// and the log <NAME>.log written to the current directory.
#ifndef KVQO_MOSY_MOSY_H_
#define KVQO_MOSY_MOSY_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mosy/defs_writer.h"
#include "mosy/parse_record.h"

namespace mosy {

// Exit codes, as the compile driver interprets them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitErrors = 1;
inline constexpr int kExitErrOpen = 2;
inline constexpr int kExitLogOpen = 3;
inline constexpr int kExitSourceOpen = 4;
inline constexpr int kExitOutputOpen = 5;
inline constexpr int kExitParameter = 6;
inline constexpr int kExitErrWrite = 7;
inline constexpr int kExitWarnings = 8;
// A compile server could not start the compile (the tool reports it as any other failure).
inline constexpr int kExitStartFailure = 127;

// Install-only switch, given before "-o": write the .DEFS even when the module has
// errors, leaving out what cannot be placed (the exit code still says 1). The base
// modules of the installation need it for published defects; the tool never passes it.
inline constexpr const char* kForceDefsOption = "--force-defs";

// Test hook: a compile of the module named by this environment variable ends as a
// compiler killed by a signal.
inline constexpr const char* kTestCrashVariable = "KVQO_TEST_CRASH_MODULE";

// The modules a compile server keeps loaded between compiles, with the records of the files
// it parsed for them.
struct Session {
  bool started = false;
  std::string path;  // the search path its modules were found along
  ParseRecorder recorder;
  std::map<std::string, std::shared_ptr<FileParse>> files;  // by path
  LoadedModules loaded;                                     // what was read of its modules
  // A compile worker's session, where no process of its own takes a compile's loads away:
  // the module a compile loaded stays loaded when it may join the session, as a join
  // would have loaded it; after any other compile the session starts again empty.
  bool keeps_compiled = false;
  bool kept_last = false;     // the last compile's module stayed loaded
  bool emptied_last = false;  // the last compile emptied the session
};

// Runs one compile; `args` are the command-line arguments after the program name and
// `program_path` the running program (its <prefix>/bin/mosy gives <prefix>/mibs). With a
// session, the modules it holds are not parsed again, and *may_join_session tells whether
// the compiled module, and what its load parsed, is whole enough to join the session.
int RunMosy(const std::vector<std::string>& args, const std::string& program_path,
            Session* session = nullptr, bool* may_join_session = nullptr);

// The search path along which the compile of `source` finds its imports.
std::string ImportSearchPath(const std::string& source, const std::string& program_path);

// Starts the session's libsmi when it has not started, searching along the path of
// `source`. True when the session searches along that path.
bool PrepareSession(Session* session, const std::string& source, const std::string& program_path);

// Ends the session's libsmi and forgets its modules; the next compile starts it afresh.
void EmptySession(Session* session);

// Loads the module of `source` (<dir>/<module>.my) into the session, as its importers'
// compiles find it. A source whose imports are searched along another path than the
// session's is left out.
void JoinSession(Session* session, const std::string& source, const std::string& program_path);

}  // namespace mosy

#endif  // KVQO_MOSY_MOSY_H_
