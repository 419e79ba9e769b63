// Library directories: the modules that the input's modules import but that neither the
// input nor the installation defines, taken from the directories where the user keeps
// standard and vendor MIB files.
#ifndef KVQO_REGULARIZE_LIBRARY_H_
#define KVQO_REGULARIZE_LIBRARY_H_

#include <set>
#include <string>
#include <vector>

// A module taken from a library.
struct LibraryModule {
  std::string module;
  std::string library_dir;
  std::string file_name;  // the library's file that defines it
};

// 0 when `dir` can be listed as a library directory, else the error number
// (kErrFileNotFound when it does not exist, ENOTDIR when it is no directory).
int CheckLibraryDirectory(const std::string& dir);

// After the catalogue is loaded: every module that a catalogued module imports and that
// neither `input_modules` (the modules the input's files gave this run) nor the
// installation defines is taken from the first of `library_dirs` that defines it (an old
// module name also by its new one), regularized into the output directory as an input file
// would be (divided or renamed, with its record in mib.log) and catalogued; then the modules
// that those import, until nothing more is found. Library modules that nothing needs are not
// touched; the libraries are only read (a file of several modules is divided in
// `scratch_dir`, and only the modules needed are moved on). An unreadable library file is
// passed over with a message. Returns 0 when the run must stop (RunState set); `taken`
// receives the modules taken, in the order taken.
int TakeLibraryModules(const std::vector<std::string>& library_dirs,
                       const std::set<std::string>& input_modules, const std::string& scratch_dir,
                       std::vector<LibraryModule>* taken);

#endif  // KVQO_REGULARIZE_LIBRARY_H_
