// The MIB compiler run: `mosy -o <dir>/<NAME>.DEFS <source>`, with the report <NAME>.err
// and the log <NAME>.log written to the current directory.
#ifndef KVQO_MOSY_MOSY_H_
#define KVQO_MOSY_MOSY_H_

#include <string>
#include <vector>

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

// Install-only switch, given before "-o": write the .DEFS even when the module has
// errors, leaving out what cannot be placed (the exit code still says 1). The base
// modules of the installation need it for published defects; the tool never passes it.
inline constexpr const char* kForceDefsOption = "--force-defs";

// Runs one compile; `args` are the command-line arguments after the program name and
// `program_path` the running program (its <prefix>/bin/mosy gives <prefix>/mibs).
int RunMosy(const std::vector<std::string>& args, const std::string& program_path);

}  // namespace mosy

#endif  // KVQO_MOSY_MOSY_H_
