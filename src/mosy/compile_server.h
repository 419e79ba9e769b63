// mosy as a compile server: started once by the tool with a channel, it compiles each
// module it is handed in a child process of its own, as `mosy -o <defs> <source>` would,
// and keeps the modules that compiled loaded, so that the modules of later compiles find
// them without parsing them again. What goes over the channel is in
// tables/compile_server_protocol.h.
#ifndef KVQO_MOSY_COMPILE_SERVER_H_
#define KVQO_MOSY_COMPILE_SERVER_H_

#include <string>

namespace mosy {

// Serves the channel at platform::kChannelDescriptor until it ends; then waits for the
// compiles still running. At most `jobs` compiles run at once (any number when 0 or
// less). Returns the exit code of the server.
int RunCompileServer(const std::string& program_path, int jobs);

// mosy as a compile worker: serves the channel at platform::kChannelDescriptor, compiling
// each module it is handed in this process, one after the other, each in a libsmi of its
// own, as `mosy -o <defs> <source>` run in the request's directory would. Needs no fork:
// the tool runs one worker per compile at once, and one start of the program serves many
// compiles. Returns the exit code of the worker.
int RunCompileWorker(const std::string& program_path);

}  // namespace mosy

#endif  // KVQO_MOSY_COMPILE_SERVER_H_
