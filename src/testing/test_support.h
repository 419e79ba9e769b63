// Helpers shared by the tests: scratch directories, whole-file I/O, running programs.
#ifndef KVQO_TESTING_TEST_SUPPORT_H_
#define KVQO_TESTING_TEST_SUPPORT_H_

#include <string>
#include <vector>

namespace testing_support {

// A fresh directory under $TMPDIR (or /tmp), removed with its content on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() joined with `name`, whose "/" become the platform's separator.
  std::string Sub(const std::string& name) const;

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
// The bytes that a text-mode write of `text` leaves in a file: the text itself, with
// CR LF for every LF on Windows.
std::string TextModeBytes(const std::string& text);
std::string ReadFile(const std::string& path);  // "" when missing
bool FileExists(const std::string& path);
void MakeDirs(const std::string& path);
// Sorted names of a directory's entries ("." and ".." left out).
std::vector<std::string> ListNames(const std::string& dir);

#ifndef _WIN32
// Processes and permissions (test_support_posix.cc).
struct RunResult {
  int exit_code = -1;  // 128 + N for a signal
  std::string out;
  std::string err;
};
// Runs argv[0] with the arguments, no shell, with the given extra environment entries
// ("NAME=value") and current directory ("" = unchanged).
RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
              const std::string& cwd = "");

// A program started at once, without waiting for it; output captured as Run captures it.
// The destructor waits for the program.
class BackgroundRun {
 public:
  BackgroundRun(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                const std::string& cwd = "");
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;
  int pid() const { return pid_; }
  // What the program has written to standard error until now.
  std::string ErrSoFar() const;
  // Waits for the program (once; later calls give the same result).
  RunResult Wait();

 private:
  int pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  RunResult result_;
};

// For tests of file permissions, which root ignores. When the tests run as root, hands
// `dir` and everything in it to the unprivileged user nobody and fills `prefix` with the
// words that run a program as that user (setpriv, to be put before the program); when they
// run unprivileged, `prefix` stays empty. Returns false, with the reason in `why`, when
// nobody cannot run the built programs or use `dir` (a parent directory closed to others).
bool RunAsUnprivilegedUser(const std::string& dir, std::vector<std::string>* prefix,
                           std::string* why);

// Makes this process subject to file permissions as any other user is: for root, the
// override of read, write and search permission is dropped from the effective capabilities.
// For use in a child process (a death test) only: it cannot be undone. False when the
// capabilities cannot be changed.
bool DropPermissionOverride();

#endif  // _WIN32

// The directories of a run under `root` (in, out, work, work/tmp, bin, mib), created, with
// the run state reset and pointing at them as the driver and SetParam would set it:
// InputMibDir, OutputMibDir, WorkDir, ProgramDir (bin) and the paths of
// theMibChktbl. The compiled-module list is left empty.
struct RunLayout {
  explicit RunLayout(const std::string& root);
  std::string in, out, work, tmp, bin, mib;
};

// Paths of the build and the source tree.
std::string BinaryDir();
std::string SourceDir();
// ../shared/corpus beside the project, or "" when absent.
std::string CorpusDir();
// The corpus folders `folders` copied into `in` as a user would merge them: a file name that
// is taken already gets its folder's name in front.
void MergeCorpus(const std::string& corpus, const std::vector<std::string>& folders,
                 const std::string& in);
// The built tool, <build>/bin/KvQoMibchk.
std::string ToolPath();

}  // namespace testing_support

#endif  // KVQO_TESTING_TEST_SUPPORT_H_
