// The one layer between the tool and the operating system. Nothing outside src/platform
// calls the operating system directly; standard C/C++ I/O (fopen, fread, rename, remove)
// is used freely elsewhere.
#ifndef KVQO_PLATFORM_PLATFORM_H_
#define KVQO_PLATFORM_PLATFORM_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace platform {

// The path separator of this platform. Never write a literal separator elsewhere. On
// Windows "/" is accepted in input paths as well; the path helpers below take both.
#ifdef _WIN32
inline constexpr char kPathSep = '\\';
inline constexpr const char* kPathSepStr = "\\";
#else
inline constexpr char kPathSep = '/';
inline constexpr const char* kPathSepStr = "/";
#endif

// The separator of the directories of a search path (PATH, SMIPATH, libsmi's path).
#ifdef _WIN32
inline constexpr char kSearchPathSep = ';';
#else
inline constexpr char kSearchPathSep = ':';
#endif

// The file name suffix of a program.
#ifdef _WIN32
inline constexpr const char* kProgramSuffix = ".exe";
#else
inline constexpr const char* kProgramSuffix = "";
#endif

// True when "/" as well as "-" introduces a command-line option (Windows, where no
// absolute path begins with "/").
#ifdef _WIN32
inline constexpr bool kSlashOptions = true;
#else
inline constexpr bool kSlashOptions = false;
#endif

// Error numbers shared with the Windows C runtime and system error codes.
inline constexpr int kErrFileNotFound = 2;  // ENOENT / ERROR_FILE_NOT_FOUND
inline constexpr int kErrAccess = 13;       // EACCES
inline constexpr int kErrMoreData = 234;    // ERROR_MORE_DATA

// Longest path the platform accepts (PATH_MAX, or MAX_PATH on Windows, less the
// terminator).
std::size_t MaxPathLength();

// Lexical absolute path: current directory + relative text, "." and ".." folded,
// repeated separators collapsed, trailing separator dropped (except the root). Symbolic
// links are not resolved and the path need not exist. On Windows this is _fullpath: a
// drive letter is added where missing and "/" becomes "\\". Returns false when the current
// directory cannot be read, the text is empty, or the result is longer than
// MaxPathLength().
bool FullPath(const std::string& path, std::string* out);

// Joins a directory and a name with one separator.
std::string JoinPath(const std::string& dir, const std::string& name);

// ---- Path names ----
// Position of the last separator of `path`, or npos. A byte that trails a double-byte
// character of the active code page is never taken for a separator; the scan stops at a
// lead byte without a valid trail byte.
std::size_t LastSeparator(const std::string& path);
// The text after the last separator; the whole path when it has none.
std::string FileNamePart(const std::string& path);
// The text before the last separator: "." when there is none, the root (with its drive
// on Windows) for a name right under it.
std::string DirectoryPart(const std::string& path);
// `name` cut at its last "." (unchanged when it has none).
std::string StripExtension(const std::string& name);
// `name` with the ASCII letters a-z in upper case, every other byte as it is.
std::string AsciiUpper(std::string name);

// The directories of a search path separated by kSearchPathSep, empty entries left out.
std::vector<std::string> SplitSearchPath(const std::string& path);

// The lines of a text, each without its LF or CR LF; a last line needs no line end.
std::vector<std::string> TextLines(const std::string& text);

// ---- Text for UTF-8 readers ----
// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points above
// U+10FFFF).
bool IsUtf8(const std::string& text);
// `text` with its well-formed UTF-8 characters as they are and every other byte read as
// Windows-1252; a byte that code page leaves unassigned becomes U+FFFD.
std::string Windows1252ToUtf8(const std::string& text);
// `text` as UTF-8 for a reader that takes nothing else: text that is UTF-8 already stays as
// it is; other text is taken to be in the code page of file names and vendor files here,
// the ANSI code page on Windows (the whole text converted, so that double-byte characters
// stay whole) and Windows-1252 elsewhere (byte by byte, as Windows1252ToUtf8). A byte
// without a mapping becomes U+FFFD.
std::string ToUtf8(const std::string& text);
// `text` cut to at most `width` bytes, never inside a UTF-8 character.
std::string CutUtf8(const std::string& text, std::size_t width);

// Appends the whole content of the file at `path` to `text`. 0, or the error number.
int ReadWholeFile(const std::string& path, std::string* text);

struct DirEntry {
  std::string name;
  bool is_dir = false;
  // Neither a regular file nor a directory (FIFO, socket, device), symbolic links followed:
  // opening one can block or never end.
  bool is_special = false;
};

// Lists one directory. `pattern` is "*.*" (every entry, "." and ".." included) or
// "*<suffix>" (names ending in the suffix, case as written, e.g. "*.DEFS"). Entries come in
// byte order of their names. Returns 0, or an error number: kErrFileNotFound when nothing
// matches, errno when the directory cannot be read.
int ListDirectory(const std::string& dir, const std::string& pattern, std::vector<DirEntry>* out);

// The names a directory held when it was listed, kept up to date by the one who writes
// there: tells, without a lookup, that a name is not there (under Wine each lookup of a
// missing name reads the whole directory). Where names ignore case, an ASCII name is
// compared in folded case and any other name may always be there. Before a listing was
// read, or after it failed, every name may be there.
class ListedNames {
 public:
  void Read(const std::string& dir);
  bool MayHold(const std::string& name) const;
  void Add(const std::string& name);
  void Remove(const std::string& name);

 private:
  std::string Key(const std::string& name) const;
  bool read_ = false;
  std::set<std::string> names_;
};

// access(F_OK) and access(R_OK | W_OK).
bool Exists(const std::string& path);
bool IsReadWritable(const std::string& path);
bool IsDirectory(const std::string& path);
// True when both paths exist and name the same file or directory (device and inode).
bool IsSameFile(const std::string& a, const std::string& b);
// True when `path` is a regular file of its own: not a symbolic link, and no other name
// links to it, so that no other file changes with it.
bool IsOwnFile(const std::string& path);
// True when both files can be read and hold the same bytes.
bool SameFileBytes(const std::string& a, const std::string& b);

// Creates and removes a scratch file in `dir`: 0 when the directory takes files, else the
// errno of the failing step (a read-only mount, a full disk, missing permission).
int ProbeWritable(const std::string& dir);

// mkdir of one level. Returns 0 or errno.
int MakeDirectory(const std::string& path);

// Byte-identical copy replacing the target, keeping the source's modification time.
// Returns 0 or errno (the system error code on Windows). Copying a file onto itself is
// refused with EINVAL.
int CopyFileReplacing(const std::string& from, const std::string& to);
// The same onto a name that nothing holds yet: kErrFileExists when something does. It needs
// no look at the target first, which a lookup of a missing name makes costly under Wine.
int CopyFileToNew(const std::string& from, const std::string& to);
#ifdef _WIN32
inline constexpr int kErrFileExists = 80;  // ERROR_FILE_EXISTS
#else
inline constexpr int kErrFileExists = 17;  // EEXIST
#endif

// unlink. Returns 0 or errno.
int RemoveFile(const std::string& path);

// rmdir of one empty directory. Returns 0 or errno.
int RemoveEmptyDirectory(const std::string& path);

// rename, replacing an existing target (MoveFileExA on Windows, where rename does not).
// Returns 0 or errno (the system error code on Windows).
int RenameFile(const std::string& from, const std::string& to);

struct FileStat {
  std::uint32_t mtime = 0;  // seconds since the epoch, as unsigned 32-bit
  std::uint64_t size = 0;
  bool is_dir = false;
  // Neither a regular file nor a directory (FIFO, socket, device): see DirEntry.
  bool is_special = false;
};
// stat (symbolic links followed). Returns 0 or errno.
int StatFile(const std::string& path, FileStat* out);

// What tells, without reading a file, that it may have changed: a file written again,
// replaced by rename or touched differs in at least one field.
struct FileIdentity {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;  // modification time, nanoseconds since the epoch
  std::uint64_t inode = 0;    // the file's number on its volume
  bool operator==(const FileIdentity& o) const {
    return size == o.size && mtime_ns == o.mtime_ns && inode == o.inode;
  }
};
// Returns 0 or the error number (symbolic links followed).
int StatIdentity(const std::string& path, FileIdentity* out);
// The same of the file an open stream reads.
int StatIdentity(std::FILE* fp, FileIdentity* out);

// Writes `text` to `stream` (left flushed) in as few calls of the system as it can: the C
// library of Windows writes an unbuffered stream, as standard error is, one character at
// a time. Returns 0 or an error number.
int WriteText(std::FILE* stream, const std::string& text);

// The next byte of a stream, as getc gives it, without taking the stream's lock where the
// C runtime has a call for that: the tool reads each stream from one thread only.
inline int ReadStreamByte(std::FILE* fp) {
#ifdef _WIN32
  return _getc_nolock(fp);
#else
  return getc_unlocked(fp);
#endif
}

// Position of a stream and a seek from its start, with 64-bit offsets on every platform
// (long is 32 bits on Windows). TellFile answers -1 on failure; SeekFile 0 or nonzero.
std::int64_t TellFile(std::FILE* fp);
int SeekFile(std::FILE* fp, std::int64_t offset);

// The number of processors this process may run on (at least 1).
int ProcessorCount();

// Full path of the running program (/proc/self/exe, GetModuleFileNameA); empty on failure.
std::string GetProgramPath();

// Makes `dir` this process's current directory. Returns 0 or errno.
int ChangeDirectory(const std::string& dir);

// ---- Registry: HKEY_LOCAL_MACHINE ----
// On Windows the real registry. Elsewhere it is read from a .reg export file named by
// KVQO_REGISTRY, else /etc/kestrane/registry.reg.
#ifndef _WIN32
std::string RegistryFilePath();
#endif

inline constexpr std::size_t kRegValueBufferSize = 260;

class RegKey;
// Opens `key` (below HKEY_LOCAL_MACHINE, "\\"-separated, case-insensitive) for reading.
// Returns 0 and fills `handle` (closing what it held), or 2 when the file or key is
// missing (the system error code on Windows).
int OpenRegistryKey(const std::string& key, RegKey* handle);
// Reads a string value into at most `buffer_size` bytes (terminator included). Returns 0,
// 2 when the value is missing, 234 when it does not fit.
int QueryRegistryValue(const RegKey& handle, const std::string& name, std::string* out,
                       std::size_t buffer_size = kRegValueBufferSize);

// An open key; closed by its destructor.
class RegKey {
 public:
  RegKey() = default;
  ~RegKey();
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

 private:
  friend int OpenRegistryKey(const std::string& key, RegKey* handle);
  friend int QueryRegistryValue(const RegKey& handle, const std::string& name, std::string* out,
                                std::size_t buffer_size);
#ifdef _WIN32
  void* hkey_ = nullptr;  // HKEY
#else
  std::vector<std::pair<std::string, std::string> > values_;  // name, value (unescaped)
#endif
};

// ---- Processes ----
struct Process {
  int pid = 0;
#ifdef _WIN32
  void* handle = nullptr;  // HANDLE of the process, closed by WaitProcess
#endif
};
// Starts `program` with `args` (argv[1..]) in `dir`, sharing the standard streams, no shell.
// On Windows the command line is the program and each argument in double quotes, joined by
// single spaces (CreateProcessA, no handle inheritance). Returns 0, or -9 with errno (the
// system error code on Windows) in *sys_error when the program cannot be started (missing,
// not executable, bad directory).
int StartProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& dir, Process* process, int* sys_error);

// One end of a two-way byte stream to another process (a socket on POSIX, a duplex named
// pipe on Windows, where the descriptor is a C runtime one). Closed by the destructor.
class Channel {
 public:
  Channel() = default;
  explicit Channel(int descriptor) : descriptor_(descriptor) {}
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  bool open() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }
  // Closes the current descriptor and takes `descriptor` (-1: none).
  void Reset(int descriptor = -1);
  // Writes all of `data`. Returns 0 or errno (a peer that has ended gives EPIPE).
  int Send(const std::string& data);
  // Appends what is there to read, waiting for at least one byte. Returns the number of
  // bytes read, 0 at the end of the stream, or -errno.
  int Receive(std::string* data);

 private:
  int descriptor_ = -1;
};

// kChannelDescriptor: the descriptor at which a program started with a channel finds its
// end (on Windows its standard input, which is the channel). kFileNamesIgnoreCase: a file
// name finds the file whatever the case of its letters. kCanFork: ForkChild can run;
// without it there is no compile server.
#ifdef _WIN32
inline constexpr int kChannelDescriptor = 0;
inline constexpr bool kFileNamesIgnoreCase = true;
inline constexpr bool kCanFork = false;
#else
inline constexpr int kChannelDescriptor = 3;
inline constexpr bool kFileNamesIgnoreCase = false;
inline constexpr bool kCanFork = true;
#endif

// StartProcess, with a channel between this process and the program, which finds its end
// at kChannelDescriptor.
int StartProcessWithChannel(const std::string& program, const std::vector<std::string>& args,
                            const std::string& dir, Process* process, Channel* channel,
                            int* sys_error);

// Runs `body` in a copy of this process (fork) whose current directory is `dir`; the copy
// ends with body's result as its exit code, running no exit handlers. Whatever body sends
// on its channel arrives at `report`, which reaches its end when the copy has ended.
// Returns 0, or -9 with errno.
int ForkChild(const std::string& dir, const std::function<int(Channel&)>& body, Process* process,
              Channel* report, int* sys_error);

// Waits until at least one channel has something to read or has reached its end; `ready`
// tells which. Returns 0 or errno.
int WaitReadable(const std::vector<const Channel*>& channels, std::vector<bool>* ready);

// Waits without limit. Returns 0 with the exit code (128 + N for a child killed by signal
// N), or -11 with errno.
int WaitProcess(const Process& process, int* exit_code, int* sys_error);

// ---- Run locks ----
// An exclusive lock held through an open lock file: flock on POSIX, LockFileEx on Windows.
// The operating system drops it when the process ends, however it ends, so a crashed run
// leaves nothing locked; the lock file itself stays where it is. Child processes do not
// inherit it. Released by the destructor.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return handle_ != kNoHandle; }
  // Releases the lock and closes the lock file; nothing when none is held.
  void Release();

 private:
  friend int AcquireFileLock(const std::string& path, bool wait, FileLock* lock);
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;  // the descriptor (a HANDLE on Windows)
};

// Returned by AcquireFileLock when another process holds the lock and `wait` is false.
inline constexpr int kErrLockHeld = -1;

// Opens `path` (creating it empty when missing) and takes the exclusive lock on it, waiting
// without limit for another holder when `wait` is true. Returns 0, kErrLockHeld, or errno
// when the file cannot be opened or locked. A lock already held by `lock` is released
// first.
int AcquireFileLock(const std::string& path, bool wait, FileLock* lock);
// ---- Environment ----
// Sets the environment variable `name` to `value` for this process and the programs it
// starts from now on. 0, or the error number.
int SetEnvironmentValue(const std::string& name, const std::string& value);

// ---- Console ----
// True when standard error is a terminal (progress and a summary are drawn there).
bool StandardErrorIsTerminal();

// ---- Messages ----
// True when the user's locale (LC_ALL, else LC_MESSAGES, else LANG) starts with "ja"; on
// Windows when the user's UI language is Japanese.
bool UserWantsJapanese();
// The code set named by the user's locale ("UTF-8" when none is named); on Windows the
// console's output code page as "CP<n>" (the ANSI code page without a console).
std::string UserCodeSet();
// Converts UTF-8 text to `codeset` with iconv (on Windows to the code page "CP<n>"); the
// text unchanged for UTF-8 or when the conversion is not available.
std::string ConvertFromUtf8(const std::string& text, const std::string& codeset);
// Chooses the text for the user: Japanese (converted to the user's code set) for a
// Japanese locale, English otherwise. A null Japanese text falls back to English.
std::string LocalizedText(const char* english, const char* japanese_utf8);

}  // namespace platform

#endif  // KVQO_PLATFORM_PLATFORM_H_
