// The helpers of test_support.h that start processes and change permissions: POSIX only.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "testing/test_support.h"

namespace testing_support {

namespace fs = std::filesystem;

// Reads until end of file, or until a read error, and keeps everything read up to that point.
static std::string Drain(int fd) {
  std::string s;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
  return s;
}

BackgroundRun::BackgroundRun(const std::vector<std::string>& argv,
                             const std::vector<std::string>& env, const std::string& cwd) {
  // Capture through files so that large outputs on both streams cannot dead-lock.
  char out_name[] = "/tmp/kvqo-out-XXXXXX";
  char err_name[] = "/tmp/kvqo-err-XXXXXX";
  // Unlinking right after mkstemp leaves each file reachable only through its descriptor, which
  // the child inherits across fork. The file disappears once every descriptor for it is closed.
  out_fd_ = mkstemp(out_name);
  err_fd_ = mkstemp(err_name);
  unlink(out_name);
  unlink(err_name);
  pid_ = fork();
  if (pid_ == 0) {
    // The duplicated descriptors share one file offset with the parent's, so the child's writes
    // move the offset that Wait later rewinds.
    dup2(out_fd_, 1);
    dup2(err_fd_, 2);
    // Exit codes 126 and 127 mark a failed chdir and a failed exec, which the caller then sees as
    // ordinary exit codes.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    // The entries are added to the inherited environment, which execv passes on to the program.
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv uses argv[0] as a path and does no PATH search.
    execv(args[0], args.data());
    _exit(127);
  }
}

BackgroundRun::~BackgroundRun() {
  Wait();
}

std::string BackgroundRun::ErrSoFar() const {
  std::string s;
  char buf[65536];
  ssize_t n;
  off_t at = 0;
  // pread reads from offset 0 without moving the shared offset, so the child keeps appending at
  // the end while its output is read.
  while ((n = ::pread(err_fd_, buf, sizeof buf, at)) > 0) {
    s.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return s;
}

RunResult BackgroundRun::Wait() {
  // Wait sets pid_ to -1 after waiting, so later calls skip this block and return the stored
  // result.
  if (pid_ > 0) {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // Example: a child killed by SIGKILL (9) gives 137.
    result_.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    lseek(out_fd_, 0, SEEK_SET);
    lseek(err_fd_, 0, SEEK_SET);
    result_.out = Drain(out_fd_);
    result_.err = Drain(err_fd_);
    close(out_fd_);
    close(err_fd_);
  }
  return result_;
}

RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::string& cwd) {
  // The temporary object's destructor calls Wait again, which only returns the stored result.
  return BackgroundRun(argv, env, cwd).Wait();
}

bool RunAsUnprivilegedUser(const std::string& dir, std::vector<std::string>* prefix,
                           std::string* why) {
  // The prefix is cleared first, so every false return leaves it empty.
  prefix->clear();
  // A process that is not root is already subject to file permissions, so no prefix is needed.
  if (geteuid() != 0) return true;
  // nobody and nogroup on Debian.
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNogroup = 65534;
  std::error_code ec;
  // lchown changes a symbolic link itself, not its target, so no file outside dir is handed to
  // nobody.
  if (::lchown(dir.c_str(), kNobody, kNogroup) != 0) {
    *why = "cannot hand " + dir + " to nobody";
    return false;
  }
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (::lchown(it->path().c_str(), kNobody, kNogroup) != 0) {
      *why = "cannot hand " + it->path().string() + " to nobody";
      return false;
    }
  }
  const std::vector<std::string> words = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                          "--clear-groups", "--"};
  // The program and its installation must be reachable by nobody: every parent directory
  // open to others.
  const std::vector<std::pair<std::string, std::string>> probes = {
      {"-x", BinaryDir() + "/bin/KvQoMibchk"},
      {"-x", BinaryDir() + "/bin/mosy"},
      {"-r", BinaryDir() + "/mib/RFC1155.DEFS"},
      {"-w", dir}};
  for (const auto& [test, path] : probes) {
    std::vector<std::string> argv = words;
    argv.insert(argv.end(), {"/usr/bin/test", test, path});
    // Each probe runs /usr/bin/test as nobody through setpriv. A nonzero exit means that nobody
    // lacks that access.
    if (Run(argv).exit_code != 0) {
      *why = "nobody cannot use " + path + " (test " + test + " fails as nobody)";
      return false;
    }
  }
  *prefix = words;
  return true;
}

bool DropPermissionOverride() {
  // The version 3 header with pid 0 addresses this process. The data array holds the capability
  // words that version uses.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    // Only the effective set changes. CAP_TO_INDEX picks the word and CAP_TO_MASK the bit in it.
    data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace testing_support
