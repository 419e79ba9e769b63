/*
 * Implements the Linux side of the platform layer: path resolution, directory listing, file tests,
 * copying, locking and stat queries, which mostly return 0 or an errno value. It also emulates
 * registry reads from a .reg text file, starts child processes, wraps sockets as Channels and
 * picks message language and code set from the locale. Spawn and ForkChild share ForkKeepingOrder
 * and a parent-death signal. The parent keeps one socket end in a Channel, then uses WaitReadable,
 * Channel::Receive and WaitProcess to collect output and exit codes. OpenRegistryKey fills a
 * RegKey with a key's string values, which QueryRegistryValue then searches.
 */
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <limits.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/platform.h"

namespace platform {

std::size_t MaxPathLength() {
  // PATH_MAX counts the terminating NUL.
  return PATH_MAX - 1;
}

// Resolves lexically, without touching the file system, so symbolic links are not followed. For
// example, "/a/./b/../c" becomes "/a/c", and "/.." becomes "/" because ".." at the root pops
// nothing.
bool FullPath(const std::string& path, std::string* out) {
  if (path.empty()) return false;
  std::string text;
  if (path[0] != kPathSep) {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return false;
    text = std::string(cwd) + kPathSep + path;
  } else {
    text = path;
  }
  std::vector<std::string> parts;
  std::size_t i = 0;
  // The test is <= so that the part after the last separator is reached.
  while (i <= text.size()) {
    std::size_t j = text.find(kPathSep, i);
    if (j == std::string::npos) j = text.size();
    std::string part = text.substr(i, j - i);
    if (part.empty() || part == ".") {
      // repeated separator or current directory
    } else if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string result;
  for (const auto& p : parts) result += kPathSep + p;
  if (result.empty()) result.push_back(kPathSep);
  if (result.size() > MaxPathLength()) return false;
  *out = result;
  return true;
}

std::size_t LastSeparator(const std::string& path) {
  // Every byte is a character of its own here: no code page with lead bytes applies.
  return path.rfind(kPathSep);
}

// Handles only the all-matching patterns, a leading '*' read as a suffix test, and exact names.
// "*.txt" matches "a.txt" and also ".txt".
static bool MatchesPattern(const std::string& name, const std::string& pattern) {
  if (pattern == "*.*" || pattern == "*") return true;
  if (!pattern.empty() && pattern[0] == '*') {
    std::string suffix = pattern.substr(1);
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  }
  return name == pattern;
}

// "." and ".." are listed whenever the pattern matches them. Entries are sorted by byte order of
// name, and an empty result is reported as kErrFileNotFound.
int ListDirectory(const std::string& dir, const std::string& pattern, std::vector<DirEntry>* out) {
  out->clear();
  DIR* d = ::opendir(dir.c_str());
  if (!d) return errno ? errno : kErrFileNotFound;
  for (;;) {
    // readdir answers null both at the end and on an error; only errno tells them apart.
    errno = 0;
    struct dirent* e = ::readdir(d);
    if (e == nullptr) {
      int read_error = errno;
      ::closedir(d);
      if (read_error != 0) {
        out->clear();
        return read_error;
      }
      break;
    }
    std::string name = e->d_name;
    if (!MatchesPattern(name, pattern)) continue;
    DirEntry entry;
    entry.name = name;
    // d_type spares a stat for most entries. Unknown types and links need stat, which follows a
    // link to its target.
    if (e->d_type == DT_DIR) {
      entry.is_dir = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      if (::stat(JoinPath(dir, name).c_str(), &st) == 0) {
        entry.is_dir = S_ISDIR(st.st_mode);
        entry.is_special = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
      } else {
        // A dangling link, or an entry that vanished: nothing that can be read as a file.
        entry.is_special = true;
      }
    } else if (e->d_type != DT_REG) {
      entry.is_special = true;
    }
    out->push_back(std::move(entry));
  }
  std::sort(out->begin(), out->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out->empty() ? kErrFileNotFound : 0;
}

bool Exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

bool IsReadWritable(const std::string& path) {
  return ::access(path.c_str(), R_OK | W_OK) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Compares device and inode, so two spellings of one path, or two hard links, count as the same
// file.
bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool IsOwnFile(const std::string& path) {
  struct stat st;
  // lstat makes a symbolic link fail the test. A link count of 1 means no other name shares the
  // contents.
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

int ProbeWritable(const std::string& dir) {
  // An unnamed file, where the file system has them, leaves nothing behind even when the
  // run is killed right here.
  std::string probe;
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  // These errors come from file systems or kernels without O_TMPFILE. The fallback name carries
  // the pid, and O_EXCL ensures an existing file is never opened.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    probe = JoinPath(dir, ".kvqo-probe-" + std::to_string(::getpid()));
    fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  if (fd < 0) return errno;
  int err = 0;
  // One byte, so that a full disk shows here too.
  if (::write(fd, "x", 1) != 1) err = errno != 0 ? errno : ENOSPC;
  if (::close(fd) != 0 && err == 0) err = errno;
  // The named fallback is removed whether or not the write worked.
  if (!probe.empty()) ::unlink(probe.c_str());
  return err;
}

int MakeDirectory(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

FileLock::~FileLock() {
  Release();
}

void FileLock::Release() {
  if (handle_ == kNoHandle) return;
  // Closing the descriptor drops the flock.
  ::close(static_cast<int>(handle_));
  handle_ = kNoHandle;
}

// Drops any lock already held by *lock first. The lock file is created if missing and left in
// place afterwards. With wait false, a lock held elsewhere gives kErrLockHeld.
int AcquireFileLock(const std::string& path, bool wait, FileLock* lock) {
  lock->Release();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno == EWOULDBLOCK ? kErrLockHeld : errno;
    ::close(fd);
    return err;
  }
  // The descriptor now belongs to lock, which closes it in Release or its destructor.
  lock->handle_ = fd;
  return 0;
}

namespace {

// Copies onto `to`, replacing what it holds, or only where nothing is (`replace` false).
int CopyFileOnto(const std::string& from, const std::string& to, bool replace) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat src;
  if (::fstat(in, &src) != 0) {
    int e = errno;
    ::close(in);
    return e;
  }
  if (S_ISDIR(src.st_mode)) {
    ::close(in);
    return EISDIR;
  }
  struct stat dst;
  // Only the replacing mode needs this check, since O_EXCL already fails on any existing target.
  if (replace && ::stat(to.c_str(), &dst) == 0 && dst.st_dev == src.st_dev &&
      dst.st_ino == src.st_ino) {
    ::close(in);
    return EINVAL;  // truncating the target would destroy the source
  }
  // Without replace, O_EXCL makes the open fail with EEXIST when the target exists.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | (replace ? O_TRUNC : O_EXCL) | O_CLOEXEC, 0666);
  if (out < 0) {
    int e = errno;
    ::close(in);
    return e;
  }
  // static thread_local keeps the 64 KiB buffer off the stack and lets threads copy at the same
  // time.
  static thread_local char buf[1 << 16];
  int result = 0;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result = errno;
      break;
    }
    char* p = buf;
    // write may take only part of the block, so it is repeated until the block is written.
    while (n > 0) {
      ssize_t w = ::write(out, p, static_cast<std::size_t>(n));
      if (w < 0) {
        if (errno == EINTR) continue;
        result = errno;
        break;
      }
      p += w;
      n -= w;
    }
    if (result) break;
  }
  if (::close(out) != 0 && result == 0) result = errno;
  ::close(in);
  if (result == 0) {
    // Copies the source's access and modification times onto the finished copy. A failed utimensat
    // is not reported.
    struct timespec times[2] = {src.st_atim, src.st_mtim};
    ::utimensat(AT_FDCWD, to.c_str(), times, 0);
  }
  return result;
}

}  // namespace

int CopyFileReplacing(const std::string& from, const std::string& to) {
  return CopyFileOnto(from, to, true);
}

int CopyFileToNew(const std::string& from, const std::string& to) {
  return CopyFileOnto(from, to, false);
}

int RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int RemoveEmptyDirectory(const std::string& path) {
  return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

int RenameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int WriteText(std::FILE* stream, const std::string& text) {
  errno = 0;
  const bool ok = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  if (std::fflush(stream) != 0 || !ok) return errno != 0 ? errno : EIO;
  return 0;
}

int StatFile(const std::string& path, FileStat* out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno;
  // Seconds are narrowed to 32 bits here.
  out->mtime = static_cast<std::uint32_t>(st.st_mtime);
  out->size = static_cast<std::uint64_t>(st.st_size);
  out->is_dir = S_ISDIR(st.st_mode);
  out->is_special = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
  return 0;
}

namespace {

void TakeIdentity(const struct stat& st, FileIdentity* out) {
  out->size = static_cast<std::uint64_t>(st.st_size);
  // Seconds and nanoseconds are joined into one count: 2 s and 5 ns give 2000000005.
  out->mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out->inode = static_cast<std::uint64_t>(st.st_ino);
}

}  // namespace

int StatIdentity(const std::string& path, FileIdentity* out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno;
  TakeIdentity(st, out);
  return 0;
}

int StatIdentity(std::FILE* fp, FileIdentity* out) {
  struct stat st;
  if (::fstat(::fileno(fp), &st) != 0) return errno;
  TakeIdentity(st, out);
  return 0;
}

// ftello and fseeko carry offsets as off_t, not long.
std::int64_t TellFile(std::FILE* fp) {
  return ::ftello(fp);
}

int SeekFile(std::FILE* fp, std::int64_t offset) {
  return ::fseeko(fp, static_cast<off_t>(offset), SEEK_SET);
}

int ProcessorCount() {
  cpu_set_t set;
  // The affinity mask comes first, so a process limited to some CPUs counts only those. The online
  // count is the fallback, with 1 as the floor.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

int ChangeDirectory(const std::string& dir) {
  return ::chdir(dir.c_str()) == 0 ? 0 : errno;
}

std::string GetProgramPath() {
  char buf[PATH_MAX];
  // readlink adds no NUL, so the returned length bounds the string. A failure gives an empty path.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<std::size_t>(n));
}

// ---- Registry ----

std::string RegistryFilePath() {
  const char* env = std::getenv("KVQO_REGISTRY");
  // A non-empty environment value overrides the default file.
  if (env && *env) return env;
  return "/etc/kestrane/registry.reg";
}

static std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads a .reg file as UTF-8 / ANSI text (a UTF-16LE export is converted by dropping the
// zero high bytes of its ASCII text, which is all the key and value names use here).
static std::string ReadRegText(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  if (!in) return std::string();
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::string narrow;
    // The test i + 1 < size drops an odd trailing byte. Code units above 0xFF become '?'.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      if (bytes[i + 1] == 0)
        narrow.push_back(bytes[i]);
      else
        narrow.push_back('?');
    }
    return narrow;
  }
  // A UTF-8 byte order mark is removed.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  return bytes;
}

// Parses a quoted .reg string starting at text[i] == '"'. Returns false when unterminated.
static bool ParseQuoted(const std::string& text, std::size_t* i, std::string* out) {
  out->clear();
  std::size_t p = *i + 1;
  while (p < text.size()) {
    char c = text[p];
    if (c == '\\' && p + 1 < text.size()) {
      out->push_back(text[p + 1]);
      p += 2;
      continue;
    }
    if (c == '"') {
      *i = p + 1;
      return true;
    }
    out->push_back(c);
    ++p;
  }
  return false;
}

RegKey::~RegKey() = default;

// Reads the whole file on every call. Section names are matched case-insensitively against the key
// under HKEY_LOCAL_MACHINE. Every section with that name adds its values, in file order.
int OpenRegistryKey(const std::string& key, RegKey* handle) {
  handle->values_.clear();
  bool ok = false;
  std::string text = ReadRegText(RegistryFilePath(), &ok);
  if (!ok) return kErrFileNotFound;
  const std::string wanted = Lower("HKEY_LOCAL_MACHINE\\" + key);
  bool header_seen = false, in_key = false, found = false;
  for (std::string line : TextLines(text)) {
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    line.erase(0, first);
    if (!header_seen) {
      // The header must be the first non-blank line.
      if (line == "REGEDIT4" || line == "Windows Registry Editor Version 5.00") {
        header_seen = true;
        continue;
      }
      return kErrFileNotFound;  // not a registry export
    }
    // line is non-empty here, because a non-blank character was found.
    if (line[0] == ';') continue;
    if (line[0] == '[') {
      std::size_t close = line.rfind(']');
      std::string name = close == std::string::npos ? line.substr(1) : line.substr(1, close - 1);
      in_key = Lower(name) == wanted;
      found = found || in_key;
      continue;
    }
    // Lines outside the wanted key, lines that are not values, and malformed lines are skipped
    // silently.
    if (!in_key || line[0] != '"') continue;
    std::size_t i = 0;
    std::string name, value;
    if (!ParseQuoted(line, &i, &name)) continue;
    if (i >= line.size() || line[i] != '=') continue;
    ++i;
    if (i >= line.size() || line[i] != '"') continue;  // only string values are read
    if (!ParseQuoted(line, &i, &value)) continue;
    handle->values_.emplace_back(name, value);
  }
  return found ? 0 : kErrFileNotFound;
}

// The search runs from the end, so a name set twice yields its last value. buffer_size counts a
// terminating NUL, so a 9-character value needs at least 10.
int QueryRegistryValue(const RegKey& handle, const std::string& name, std::string* out,
                       std::size_t buffer_size) {
  const std::string wanted = Lower(name);
  for (auto it = handle.values_.rbegin(); it != handle.values_.rend(); ++it) {
    if (Lower(it->first) != wanted) continue;
    if (it->second.size() + 1 > buffer_size) return kErrMoreData;
    *out = it->second;
    return 0;
  }
  return kErrFileNotFound;
}

// ---- Processes ----

// Runs in the forked child: every descriptor above the standard streams is closed at exec
// (open report files included), the error pipe `keep` only then. close_range needs Linux
// 5.11; older kernels get the descriptors closed one by one.
static void CloseInheritedDescriptors(int keep) {
  // CLOSE_RANGE_CLOEXEC marks the descriptors instead of closing them, so the error pipe, itself
  // close-on-exec, stays usable until exec. The fallback loop is capped at 2^20 descriptors.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  long max_fd = ::sysconf(_SC_OPEN_MAX);
  if (max_fd < 0 || max_fd > (1 << 20)) max_fd = 1 << 20;
  for (int fd = 3; fd < max_fd; ++fd) {
    if (fd != keep) ::close(fd);
  }
}

// fork, after our buffered output has gone out ahead of whatever the child prints on the
// shared streams. When it fails, both ends of `fds` are closed and *sys_error set.
static pid_t ForkKeepingOrder(int fds[2], int* sys_error) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = ::fork();
  if (pid < 0) {
    int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    if (sys_error) *sys_error = e;
  }
  return pid;
}

// Starts the program; `channel`, when not -1, becomes its descriptor 3.
static int Spawn(const std::string& program, const std::vector<std::string>& args,
                 const std::string& dir, int channel, Process* process, int* sys_error) {
  if (sys_error) *sys_error = 0;
  // The child reports a failed chdir or exec through a close-on-exec pipe.
  int fds[2];
  // O_CLOEXEC on the pipe means a successful exec closes the child's write end, and the parent
  // then reads end of file. On failure, the child writes its errno instead.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    if (sys_error) *sys_error = errno;
    return -9;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The parent's pid is taken before the fork, so the child can tell that the parent died before
  // prctl took effect.
  const pid_t parent = ::getpid();
  pid_t pid = ForkKeepingOrder(fds, sys_error);
  if (pid < 0) return -9;
  if (pid == 0) {
    ::close(fds[0]);
    // A program started for a run ends with it: one left behind by a killed run would go
    // on writing where the next run works.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    // The child inherits nothing of ours but the standard streams (open report files
    // included).
    CloseInheritedDescriptors(fds[1]);
    int e = 0;
    // dup2 onto the same number would do nothing and leave close-on-exec set, so in that case the
    // flag is cleared directly. A dup2 copy starts without the flag.
    if (channel >= 0 && (channel == kChannelDescriptor ? ::fcntl(channel, F_SETFD, 0)
                                                       : ::dup2(channel, kChannelDescriptor)) < 0) {
      e = errno;
    } else if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
      e = errno;
    } else {
      ::execv(program.c_str(), argv.data());
      e = errno;
    }
    ssize_t ignored = ::write(fds[1], &e, sizeof e);
    (void)ignored;
    ::_exit(127);
  }
  ::close(fds[1]);
  int child_error = 0;
  ssize_t n;
  do {
    n = ::read(fds[0], &child_error, sizeof child_error);
  } while (n < 0 && errno == EINTR);
  ::close(fds[0]);
  // A whole int from the child means chdir, dup2 or exec failed. The child is reaped at once.
  if (n == static_cast<ssize_t>(sizeof child_error)) {
    ::waitpid(pid, nullptr, 0);
    if (sys_error) *sys_error = child_error;
    return -9;
  }
  process->pid = pid;
  return 0;
}

int StartProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& dir, Process* process, int* sys_error) {
  return Spawn(program, args, dir, -1, process, sys_error);
}

int StartProcessWithChannel(const std::string& program, const std::vector<std::string>& args,
                            const std::string& dir, Process* process, Channel* channel,
                            int* sys_error) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    if (sys_error) *sys_error = errno;
    return -9;
  }
  // The child's end is closed here whatever the outcome; a started child holds its own copy as
  // kChannelDescriptor.
  int r = Spawn(program, args, dir, fds[1], process, sys_error);
  ::close(fds[1]);
  if (r != 0) {
    ::close(fds[0]);
    return r;
  }
  channel->Reset(fds[0]);
  return 0;
}

Channel::~Channel() {
  Reset();
}

void Channel::Reset(int descriptor) {
  // Any descriptor held before is closed, so one Channel never leaks the one it replaces.
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = descriptor;
}

int Channel::Send(const std::string& data) {
  std::size_t done = 0;
  // send may take only part of the data, so it is repeated until everything is written.
  while (done < data.size()) {
    // MSG_NOSIGNAL: a peer that has gone away is an error to report, not a SIGPIPE.
    ssize_t n = ::send(descriptor_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Appends what one read returns and gives its byte count. 0 means the peer closed its end, and
// errors come back negated.
int Channel::Receive(std::string* data) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(descriptor_, buffer, sizeof buffer);
    if (n >= 0) {
      data->append(buffer, static_cast<std::size_t>(n));
      return static_cast<int>(n);
    }
    if (errno != EINTR) return -errno;
  }
}

int ForkChild(const std::string& dir, const std::function<int(Channel&)>& body, Process* process,
              Channel* report, int* sys_error) {
  if (sys_error) *sys_error = 0;
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    if (sys_error) *sys_error = errno;
    return -9;
  }
  const pid_t parent = ::getpid();
  pid_t pid = ForkKeepingOrder(fds, sys_error);
  if (pid < 0) return -9;
  if (pid == 0) {
    ::close(fds[0]);
    // A copy outlives no parent: the parent's caller may hand its work to another process.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    Channel to_parent(fds[1]);
    int code = 127;
    // body runs only if the chdir succeeded. Otherwise the child exits with 127.
    if (dir.empty() || ::chdir(dir.c_str()) == 0) code = body(to_parent);
    // No exit handlers or destructors of the parent's state: they belong to the parent.
    ::_exit(code);
  }
  ::close(fds[1]);
  process->pid = pid;
  report->Reset(fds[0]);
  return 0;
}

// Blocks with no timeout. Hang-up and error events also count as ready, so a closed peer shows up,
// and the next Receive then returns 0 or an error. ready[i] belongs to channels[i].
int WaitReadable(const std::vector<const Channel*>& channels, std::vector<bool>* ready) {
  std::vector<pollfd> polled;
  for (const Channel* c : channels) polled.push_back({c->descriptor(), POLLIN, 0});
  int n;
  do {
    n = ::poll(polled.data(), polled.size(), -1);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  ready->assign(channels.size(), false);
  for (std::size_t i = 0; i < polled.size(); ++i) {
    (*ready)[i] = (polled[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
  }
  return 0;
}

int WaitProcess(const Process& process, int* exit_code, int* sys_error) {
  if (exit_code) *exit_code = 0;
  if (sys_error) *sys_error = 0;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(process.pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    if (sys_error) *sys_error = errno;
    return -11;
  }
  // Death by a signal is reported as 128 plus the signal number, so SIGKILL gives 137.
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (exit_code) *exit_code = code;
  return 0;
}

// ---- Messages ----

static std::string UserLocale() {
  // Checked in POSIX precedence: LC_ALL, then LC_MESSAGES, then LANG.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return std::string();
}

bool UserWantsJapanese() {
  // A prefix test: "ja_JP.UTF-8" and "ja" both match.
  return UserLocale().rfind("ja", 0) == 0;
}

std::string UserCodeSet() {
  // For example, "ja_JP.eucJP@x" gives "eucJP", then the key "eucjp", and the result "EUC-JP". A
  // locale without a dot gives "UTF-8". Unknown code sets are returned as written.
  std::string locale = UserLocale();
  std::size_t dot = locale.find('.');
  if (dot == std::string::npos) return "UTF-8";
  std::string cs = locale.substr(dot + 1);
  std::size_t at = cs.find('@');
  if (at != std::string::npos) cs.erase(at);
  std::string key;
  for (char c : cs) {
    if (c != '-' && c != '_')
      key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  if (key == "utf8") return "UTF-8";
  if (key == "sjis" || key == "shiftjis" || key == "cp932" || key == "windows31j")
    return "SHIFT_JIS";
  if (key == "eucjp" || key == "ujis") return "EUC-JP";
  return cs.empty() ? "UTF-8" : cs;
}

std::string ConvertFromUtf8(const std::string& text, const std::string& codeset) {
  if (codeset == "UTF-8" || text.empty()) return text;
  iconv_t cd = ::iconv_open(codeset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  // Allows four output bytes per input byte, plus slack.
  std::string out(text.size() * 4 + 16, '\0');
  char* in_p = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* out_p = out.data();
  std::size_t out_left = out.size();
  std::size_t r = ::iconv(cd, &in_p, &in_left, &out_p, &out_left);
  ::iconv_close(cd);
  // Any conversion failure returns the UTF-8 text unchanged.
  if (r == static_cast<std::size_t>(-1)) return text;
  out.resize(out.size() - out_left);
  return out;
}

int SetEnvironmentValue(const std::string& name, const std::string& value) {
  return ::setenv(name.c_str(), value.c_str(), 1) == 0 ? 0 : errno;
}

std::string ToUtf8(const std::string& text) {
  // Well-formed UTF-8 passes through Windows1252ToUtf8 unchanged.
  return Windows1252ToUtf8(text);
}

bool StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

}  // namespace platform
