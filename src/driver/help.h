// The options a person looks for first: --help, --version, and --summary, which asks for
// the end-of-run summary when standard error is no terminal.
#ifndef KVQO_DRIVER_HELP_H_
#define KVQO_DRIVER_HELP_H_

#include <vector>

struct LongOptions {
  bool help = false;     // --help or -h
  bool version = false;  // --version
  bool summary = false;  // --summary
};

// Takes the options above out of the argument vector; `rest` receives the others (argv[0]
// first) for ParseCommandLine.
void TakeLongOptions(int argc, const char* const* argv, LongOptions* options,
                     std::vector<const char*>* rest);
// The usage with one line per option, and the exit codes, on standard output.
void PrintHelp();
// "KvQoMibchk <version>" on standard output.
void PrintVersion();

#endif  // KVQO_DRIVER_HELP_H_
