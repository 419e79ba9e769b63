#include "testing/test_support.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/run_state.h"

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kvqo-test-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Give back write permission that a test may have taken away, so removal works.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::Sub(const std::string& name) const {
  return path_ + "/" + name;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

void MakeDirs(const std::string& path) {
  fs::create_directories(path);
}

std::vector<std::string> ListNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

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
  out_fd_ = mkstemp(out_name);
  err_fd_ = mkstemp(err_name);
  unlink(out_name);
  unlink(err_name);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out_fd_, 1);
    dup2(err_fd_, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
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
  while ((n = ::pread(err_fd_, buf, sizeof buf, at)) > 0) {
    s.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return s;
}

RunResult BackgroundRun::Wait() {
  if (pid_ > 0) {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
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
  return BackgroundRun(argv, env, cwd).Wait();
}

bool RunAsUnprivilegedUser(const std::string& dir, std::vector<std::string>* prefix,
                           std::string* why) {
  prefix->clear();
  if (geteuid() != 0) return true;
  // nobody and nogroup on Debian.
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNogroup = 65534;
  std::error_code ec;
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
    if (Run(argv).exit_code != 0) {
      *why = "nobody cannot use " + path + " (test " + test + " fails as nobody)";
      return false;
    }
  }
  *prefix = words;
  return true;
}

RunLayout::RunLayout(const std::string& root)
    : in(root + "/in"),
      out(root + "/out"),
      work(root + "/work"),
      tmp(root + "/work/tmp"),
      bin(root + "/bin"),
      mib(root + "/mib") {
  for (const std::string* d : {&in, &out, &work, &tmp, &bin, &mib}) MakeDirs(*d);
  ResetRunState();
  InputMibDir = in;
  OutputMibDir = out;
  WorkDir = work;
  ProgramDir = bin;
  MibDir = mib;
  theMibChktbl.m_strInputDir = in;
  theMibChktbl.m_strOutputDir = out;
  theMibChktbl.m_strLogFile = out + "/mib.log";
  theMibChktbl.m_strErrFile = out + "/mib.err";
  theMibChktbl.m_strMibDir = mib;
}

bool DropPermissionOverride() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

std::string BinaryDir() {
  return KVQO_BINARY_DIR;
}
std::string SourceDir() {
  return KVQO_SOURCE_DIR;
}

std::string CorpusDir() {
  std::string dir = fs::weakly_canonical(fs::path(KVQO_SOURCE_DIR) / ".." / "shared" / "corpus");
  return fs::is_directory(dir) ? dir : std::string();
}

void MergeCorpus(const std::string& corpus, const std::vector<std::string>& folders,
                 const std::string& in) {
  MakeDirs(in);
  for (const std::string& folder : folders) {
    for (const auto& e : fs::directory_iterator(corpus + "/" + folder)) {
      fs::path target = fs::path(in) / e.path().filename();
      if (fs::exists(target)) target = fs::path(in) / (folder + "-" + e.path().filename().string());
      fs::copy_file(e.path(), target);
    }
  }
}

std::string ToolPath() {
  return BinaryDir() + "/bin/KvQoMibchk";
}

}  // namespace testing_support
