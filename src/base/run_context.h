// The directories and options of one run, made once by the run driver and passed by const
// reference to the steps that need them.
#ifndef KVQO_BASE_RUN_CONTEXT_H_
#define KVQO_BASE_RUN_CONTEXT_H_

#include <string>
#include <vector>

struct RunContext {
  std::string input_dir;
  std::string output_dir;
  std::string work_dir;
  std::string program_dir;  // where the program and the compiler are
  std::string mib_dir;      // the installation's compiled modules
  std::string log_file;     // <output_dir>/mib.log
  std::string err_file;     // <output_dir>/mib.err
  // Library directories in search order, the installation's sources last when it has them.
  std::vector<std::string> libraries;
  // A text in the language of the run's messages: a result kept from a run in another
  // language would hold texts in that language.
  std::string language;
  int jobs = 1;            // compilers at once
  bool debug = false;      // -d
  bool no_server = false;  // -noserver: a compiler process per module, whatever else is asked
  bool workers = false;    // -workers: compile workers instead of the compile server
  bool rebuild = false;    // -rebuild: the record of the last run is not used
};

#endif  // KVQO_BASE_RUN_CONTEXT_H_
