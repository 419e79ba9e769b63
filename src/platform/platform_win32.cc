// The layer on Windows: the C runtime's path, file and multibyte functions and the Win32
// file, process, registry and console services.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

// After the C++ headers: the C runtime's <mbctype.h> defines macros (_S1, _M1...) that
// collide with names in them.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <direct.h>
#include <io.h>
#include <mbctype.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <winternl.h>

namespace platform {

namespace {

int LastErrorOr(int fallback) {
  const DWORD e = ::GetLastError();
  return e != 0 ? static_cast<int>(e) : fallback;
}

}  // namespace

std::size_t MaxPathLength() {
  return MAX_PATH - 1;
}

bool FullPath(const std::string& path, std::string* out) {
  if (path.empty()) return false;
  char buf[MAX_PATH];
  if (::_fullpath(buf, path.c_str(), sizeof buf) == nullptr) return false;
  std::string result = buf;
  // A trailing separator is dropped except after the root ("C:\", "\\server\share\").
  while (result.size() > 3 && LastSeparator(result) == result.size() - 1) result.pop_back();
  if (result.size() > MaxPathLength()) return false;
  *out = result;
  return true;
}

std::size_t LastSeparator(const std::string& path) {
  // The path is multibyte text of the active code page: a lead byte and its trail byte are
  // one character, so a trail byte of 0x5C ("\") is not a separator. A lead byte without a
  // valid trail byte ends the scan.
  std::size_t last = std::string::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (::_ismbblead(c)) {
      if (i + 1 >= path.size() || !::_ismbbtrail(static_cast<unsigned char>(path[i + 1]))) break;
      ++i;
      continue;
    }
    if (c == '\\' || c == '/') last = i;
  }
  return last;
}

int ListDirectory(const std::string& dir, const std::string& pattern, std::vector<DirEntry>* out) {
  out->clear();
  WIN32_FIND_DATAA data;
  const std::string search = JoinPath(dir, pattern);
  HANDLE h = ::FindFirstFileA(search.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return LastErrorOr(kErrFileNotFound);
  do {
    DirEntry entry;
    entry.name = data.cFileName;
    entry.is_dir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.is_special = (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0;
    out->push_back(std::move(entry));
  } while (::FindNextFileA(h, &data));
  const DWORD end = ::GetLastError();
  ::FindClose(h);
  if (end != ERROR_NO_MORE_FILES) {
    out->clear();
    return static_cast<int>(end);
  }
  std::sort(out->begin(), out->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return 0;
}

bool Exists(const std::string& path) {
  return ::_access(path.c_str(), 0) == 0;
}

bool IsReadWritable(const std::string& path) {
  return ::_access(path.c_str(), 6) == 0;
}

bool IsDirectory(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// A file's (or directory's) size, last write time, index on its volume and link count.
// The volume is left out: asking for it goes through the system's mount manager, which
// under Wine is a round trip to another process, for each file.
struct HandleFacts {
  std::uint64_t size = 0;
  std::uint64_t write_ticks = 0;  // 100-nanosecond steps since 1601
  std::uint64_t index = 0;
  DWORD links = 0;
};

bool ReadFacts(HANDLE h, HandleFacts* facts) {
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  IO_STATUS_BLOCK io;
  struct {
    LARGE_INTEGER IndexNumber;
  } internal;
  if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof(basic)) ||
      !::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof(standard))) {
    return false;
  }
  const NTSTATUS status =
      ::NtQueryInformationFile(h, &io, &internal, sizeof(internal), FileInternalInformation);
  if (status < 0) {
    ::SetLastError(::RtlNtStatusToDosError(status));
    return false;
  }
  facts->size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  facts->write_ticks = static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart);
  facts->index = static_cast<std::uint64_t>(internal.IndexNumber.QuadPart);
  facts->links = standard.NumberOfLinks;
  return true;
}

HANDLE OpenForFacts(const std::string& path) {
  return ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool HandleFactsOf(const std::string& path, HandleFacts* facts) {
  HANDLE h = OpenForFacts(path);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = ReadFacts(h, facts);
  const DWORD e = ::GetLastError();
  ::CloseHandle(h);
  ::SetLastError(e);
  return ok;
}

}  // namespace

bool IsSameFile(const std::string& a, const std::string& b) {
  HANDLE ha = OpenForFacts(a);
  if (ha == INVALID_HANDLE_VALUE) return false;
  HANDLE hb = OpenForFacts(b);
  bool same = false;
  HandleFacts fa, fb;
  if (hb != INVALID_HANDLE_VALUE && ReadFacts(ha, &fa) && ReadFacts(hb, &fb) &&
      fa.index == fb.index) {
    // Only two files with one index need their volumes told apart.
    BY_HANDLE_FILE_INFORMATION ia, ib;
    same = ::GetFileInformationByHandle(ha, &ia) && ::GetFileInformationByHandle(hb, &ib) &&
           ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber;
  }
  if (hb != INVALID_HANDLE_VALUE) ::CloseHandle(hb);
  ::CloseHandle(ha);
  return same;
}

bool IsOwnFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return false;
  }
  HandleFacts facts;
  return HandleFactsOf(path, &facts) && facts.links == 1;
}

int ProbeWritable(const std::string& dir) {
  // Deleted by the system when closed, also when the run is killed right here.
  const std::string probe = JoinPath(dir, ".kvqo-probe-" + std::to_string(::GetCurrentProcessId()));
  HANDLE h = ::CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrorOr(EACCES);
  int err = 0;
  DWORD written = 0;
  // One byte, so that a full disk shows here too.
  if (!::WriteFile(h, "x", 1, &written, nullptr) || written != 1) err = LastErrorOr(ENOSPC);
  if (!::CloseHandle(h) && err == 0) err = LastErrorOr(EIO);
  return err;
}

int MakeDirectory(const std::string& path) {
  return ::CreateDirectoryA(path.c_str(), nullptr) ? 0 : LastErrorOr(EACCES);
}

FileLock::~FileLock() {
  Release();
}

void FileLock::Release() {
  if (handle_ == kNoHandle) return;
  // Closing the handle drops the lock.
  ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNoHandle;
}

int AcquireFileLock(const std::string& path, bool wait, FileLock* lock) {
  lock->Release();
  // Not inheritable: no security attributes.
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrorOr(EACCES);
  OVERLAPPED at = {};
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (!::LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &at)) {
    const DWORD e = ::GetLastError();
    ::CloseHandle(h);
    return e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING ? kErrLockHeld : static_cast<int>(e);
  }
  lock->handle_ = reinterpret_cast<std::intptr_t>(h);
  return 0;
}

int CopyFileReplacing(const std::string& from, const std::string& to) {
  // Truncating the target would destroy the source.
  if (IsSameFile(from, to)) return EINVAL;
  // CopyFileA keeps the source's modification time.
  return ::CopyFileA(from.c_str(), to.c_str(), FALSE) ? 0 : LastErrorOr(EACCES);
}

int CopyFileToNew(const std::string& from, const std::string& to) {
  return ::CopyFileA(from.c_str(), to.c_str(), TRUE) ? 0 : LastErrorOr(EACCES);
}

int RemoveFile(const std::string& path) {
  return ::_unlink(path.c_str()) == 0 ? 0 : errno;
}

int RemoveEmptyDirectory(const std::string& path) {
  return ::_rmdir(path.c_str()) == 0 ? 0 : errno;
}

int RenameFile(const std::string& from, const std::string& to) {
  return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0
                                                                            : LastErrorOr(EACCES);
}

int WriteText(std::FILE* stream, const std::string& text) {
  // Through the stream's descriptor, after what the stream holds.
  if (std::fflush(stream) != 0) return EIO;
  const int fd = ::_fileno(stream);
  std::size_t done = 0;
  while (done < text.size()) {
    const int n = ::_write(fd, text.data() + done, static_cast<unsigned>(text.size() - done));
    if (n <= 0) return errno != 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int StatFile(const std::string& path, FileStat* out) {
  struct _stat64 st;
  if (::_stat64(path.c_str(), &st) != 0) return errno;
  out->mtime = static_cast<std::uint32_t>(st.st_mtime);
  out->size = static_cast<std::uint64_t>(st.st_size);
  out->is_dir = (st.st_mode & _S_IFDIR) != 0;
  out->is_special = (st.st_mode & _S_IFCHR) != 0;  // NUL, CON and the like
  return 0;
}

namespace {

void TakeIdentity(const HandleFacts& facts, FileIdentity* out) {
  out->size = facts.size;
  out->mtime_ns = static_cast<std::int64_t>(facts.write_ticks) * 100;
  out->inode = facts.index;
}

}  // namespace

int StatIdentity(const std::string& path, FileIdentity* out) {
  HandleFacts facts;
  if (!HandleFactsOf(path, &facts)) {
    const DWORD e = ::GetLastError();
    return e == ERROR_PATH_NOT_FOUND ? kErrFileNotFound : static_cast<int>(e != 0 ? e : EIO);
  }
  TakeIdentity(facts, out);
  return 0;
}

int StatIdentity(std::FILE* fp, FileIdentity* out) {
  HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(fp)));
  HandleFacts facts;
  if (h == INVALID_HANDLE_VALUE) return EBADF;
  if (!ReadFacts(h, &facts)) return LastErrorOr(EIO);
  TakeIdentity(facts, out);
  return 0;
}

std::int64_t TellFile(std::FILE* fp) {
  return ::_ftelli64(fp);
}

int SeekFile(std::FILE* fp, std::int64_t offset) {
  return ::_fseeki64(fp, offset, SEEK_SET);
}

int ProcessorCount() {
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

int ChangeDirectory(const std::string& dir) {
  return ::_chdir(dir.c_str()) == 0 ? 0 : errno;
}

std::string GetProgramPath() {
  char buf[MAX_PATH];
  const DWORD n = ::GetModuleFileNameA(nullptr, buf, sizeof buf);
  // A path that fills the buffer was cut.
  if (n == 0 || n >= sizeof buf) return std::string();
  return std::string(buf, n);
}

// ---- Registry ----

RegKey::~RegKey() {
  if (hkey_ != nullptr) ::RegCloseKey(static_cast<HKEY>(hkey_));
}

int OpenRegistryKey(const std::string& key, RegKey* handle) {
  if (handle->hkey_ != nullptr) {
    ::RegCloseKey(static_cast<HKEY>(handle->hkey_));
    handle->hkey_ = nullptr;
  }
  HKEY h = nullptr;
  const LONG r = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h);
  if (r != ERROR_SUCCESS) return static_cast<int>(r);
  handle->hkey_ = h;
  return 0;
}

int QueryRegistryValue(const RegKey& handle, const std::string& name, std::string* out,
                       std::size_t buffer_size) {
  if (handle.hkey_ == nullptr) return kErrFileNotFound;
  std::string buf(buffer_size, '\0');
  DWORD size = static_cast<DWORD>(buffer_size);
  const LONG r = ::RegQueryValueExA(static_cast<HKEY>(handle.hkey_), name.c_str(), nullptr, nullptr,
                                    reinterpret_cast<BYTE*>(buf.data()), &size);
  if (r != ERROR_SUCCESS) return static_cast<int>(r);
  // The value is taken as a NUL-terminated string, whatever its type.
  buf.resize(std::min<std::size_t>(size, buffer_size));
  *out = buf.c_str();
  return 0;
}

// ---- Processes ----

namespace {

// "program" -o "path" "path": the program and every argument but an option quoted.
std::string CommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::string command = "\"" + program + "\"";
  for (const std::string& a : args) {
    command += ' ';
    command += !a.empty() && a[0] == '-' ? a : "\"" + a + "\"";
  }
  return command;
}

}  // namespace

namespace {

// CreateProcessA, tried again when the system itself failed the start
// (ERROR_INTERNAL_ERROR): Wine does now and then under load, when its loader cannot lay out
// the new process, and the next start succeeds. Any other failure is the program's or its
// arguments', and stands.
BOOL CreateProcessTryingAgain(char* command, BOOL inherit, DWORD flags, const std::string& dir,
                              STARTUPINFOA* startup, PROCESS_INFORMATION* info) {
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    if (::CreateProcessA(nullptr, command, nullptr, nullptr, inherit, flags, nullptr,
                         dir.empty() ? nullptr : dir.c_str(), startup, info)) {
      return TRUE;
    }
    if (attempt == kAttempts || ::GetLastError() != ERROR_INTERNAL_ERROR) return FALSE;
  }
}

}  // namespace

int StartProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& dir, Process* process, int* sys_error) {
  if (sys_error) *sys_error = 0;
  std::string command = CommandLine(program, args);
  // Keep our buffered trace ahead of whatever the child prints on the shared console.
  std::fflush(stdout);
  std::fflush(stderr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessTryingAgain(command.data(), FALSE, 0, dir, &startup, &info)) {
    if (sys_error) *sys_error = LastErrorOr(ENOENT);
    return -9;
  }
  ::CloseHandle(info.hThread);
  process->pid = static_cast<int>(info.dwProcessId);
  process->handle = info.hProcess;
  return 0;
}

int WaitProcess(const Process& process, int* exit_code, int* sys_error) {
  if (exit_code) *exit_code = 0;
  if (sys_error) *sys_error = 0;
  HANDLE h = static_cast<HANDLE>(process.handle);
  if (::WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0) {
    if (sys_error) *sys_error = LastErrorOr(EINVAL);
    ::CloseHandle(h);
    return -11;
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(h, &code)) {
    if (sys_error) *sys_error = LastErrorOr(EINVAL);
    ::CloseHandle(h);
    return -11;
  }
  ::CloseHandle(h);
  if (exit_code) *exit_code = static_cast<int>(code);
  return 0;
}

// ---- Channels ----
// A channel is a duplex named pipe. The program started with one has its end as its
// standard input (it reads nothing else there); its standard output and error are ours.
// There is no fork: ForkChild and WaitReadable are not supported, and with them the
// compile server; compile workers serve instead.

Channel::~Channel() {
  Reset();
}

void Channel::Reset(int descriptor) {
  if (descriptor_ >= 0) ::_close(descriptor_);
  descriptor_ = descriptor;
}

int Channel::Send(const std::string& data) {
  HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor_));
  if (h == INVALID_HANDLE_VALUE) return EBADF;
  std::size_t done = 0;
  while (done < data.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1 << 16));
    if (!::WriteFile(h, data.data() + done, chunk, &written, nullptr)) {
      const DWORD e = ::GetLastError();
      return e == ERROR_BROKEN_PIPE || e == ERROR_NO_DATA ? EPIPE : static_cast<int>(e);
    }
    done += written;
  }
  return 0;
}

int Channel::Receive(std::string* data) {
  HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor_));
  if (h == INVALID_HANDLE_VALUE) return -EBADF;
  char buf[1 << 16];
  DWORD got = 0;
  if (!::ReadFile(h, buf, sizeof buf, &got, nullptr)) {
    const DWORD e = ::GetLastError();
    // The other end closed: the end of the stream.
    if (e == ERROR_BROKEN_PIPE || e == ERROR_PIPE_NOT_CONNECTED) return 0;
    return -static_cast<int>(e);
  }
  data->append(buf, got);
  return static_cast<int>(got);
}

namespace {

// An inheritable copy of this process's standard handle `which`, or nullptr.
HANDLE InheritableStdHandle(DWORD which) {
  HANDLE h = ::GetStdHandle(which);
  HANDLE copy = nullptr;
  if (h == nullptr || h == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

}  // namespace

int StartProcessWithChannel(const std::string& program, const std::vector<std::string>& args,
                            const std::string& dir, Process* process, Channel* channel,
                            int* sys_error) {
  if (sys_error) *sys_error = 0;
  LARGE_INTEGER now = {};
  ::QueryPerformanceCounter(&now);
  const std::string name = "\\\\.\\pipe\\kvqomibchk-" + std::to_string(::GetCurrentProcessId()) +
                           "-" + std::to_string(now.QuadPart) + "-" +
                           std::to_string(reinterpret_cast<std::uintptr_t>(channel));
  HANDLE ours = ::CreateNamedPipeA(
      name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 1 << 16,
      1 << 16, 0, nullptr);
  if (ours == INVALID_HANDLE_VALUE) {
    if (sys_error) *sys_error = LastErrorOr(EIO);
    return -9;
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE theirs = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &inherit,
                                OPEN_EXISTING, 0, nullptr);
  if (theirs == INVALID_HANDLE_VALUE) {
    if (sys_error) *sys_error = LastErrorOr(EIO);
    ::CloseHandle(ours);
    return -9;
  }
  ::ConnectNamedPipe(ours, nullptr);  // connected already: ERROR_PIPE_CONNECTED

  std::string command = CommandLine(program, args);
  std::fflush(stdout);
  std::fflush(stderr);
  HANDLE out = InheritableStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = InheritableStdHandle(STD_ERROR_HANDLE);
  // Only the channel and the standard streams are inherited, not every inheritable handle
  // this process has open (a file the program held open could not be renamed or removed).
  HANDLE inherited[3];
  DWORD count = 0;
  for (HANDLE h : {theirs, out, err}) {
    if (h != nullptr) inherited[count++] = h;
  }
  STARTUPINFOEXA startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = theirs;
  startup.StartupInfo.hStdOutput = out;
  startup.StartupInfo.hStdError = err;
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> list(size);
  DWORD flags = 0;
  if (size > 0 && ::InitializeProcThreadAttributeList(
                      reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data()), 1, 0, &size)) {
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    if (::UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                    inherited, count * sizeof(HANDLE), nullptr, nullptr)) {
      flags = EXTENDED_STARTUPINFO_PRESENT;
    }
  }
  PROCESS_INFORMATION info = {};
  const BOOL started = CreateProcessTryingAgain(command.data(), TRUE, flags, dir,
                                                reinterpret_cast<STARTUPINFOA*>(&startup), &info);
  const int start_error = started ? 0 : LastErrorOr(ENOENT);
  if (startup.lpAttributeList != nullptr) ::DeleteProcThreadAttributeList(startup.lpAttributeList);
  for (HANDLE h : {theirs, out, err}) {
    if (h != nullptr) ::CloseHandle(h);  // the program has its own copies
  }
  if (!started) {
    if (sys_error) *sys_error = start_error;
    ::CloseHandle(ours);
    return -9;
  }
  ::CloseHandle(info.hThread);
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(ours), 0);
  if (fd < 0) {
    ::CloseHandle(ours);
    ::TerminateProcess(info.hProcess, 127);
    ::CloseHandle(info.hProcess);
    if (sys_error) *sys_error = EMFILE;
    return -9;
  }
  process->pid = static_cast<int>(info.dwProcessId);
  process->handle = info.hProcess;
  channel->Reset(fd);
  return 0;
}

int ForkChild(const std::string&, const std::function<int(Channel&)>&, Process*, Channel*,
              int* sys_error) {
  if (sys_error) *sys_error = ERROR_NOT_SUPPORTED;
  return -9;
}

int WaitReadable(const std::vector<const Channel*>&, std::vector<bool>*) {
  return ERROR_NOT_SUPPORTED;
}

// ---- Console and messages ----

bool StandardErrorIsTerminal() {
  return ::_isatty(::_fileno(stderr)) != 0;
}

bool UserWantsJapanese() {
  return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

std::string UserCodeSet() {
  UINT cp = ::GetConsoleOutputCP();
  if (cp == 0) cp = ::GetACP();
  if (cp == CP_UTF8) return "UTF-8";
  return "CP" + std::to_string(cp);
}

int SetEnvironmentValue(const std::string& name, const std::string& value) {
  return ::_putenv_s(name.c_str(), value.c_str());
}

std::string ToUtf8(const std::string& text) {
  if (IsUtf8(text)) return text;
  const int n = static_cast<int>(text.size());
  // Without MB_ERR_INVALID_CHARS a byte the code page does not map becomes a default
  // character instead of failing the whole text.
  const int wide_size = ::MultiByteToWideChar(CP_ACP, 0, text.data(), n, nullptr, 0);
  if (wide_size <= 0) return Windows1252ToUtf8(text);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), n, wide.data(), wide_size);
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return Windows1252ToUtf8(text);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, out.data(), size, nullptr, nullptr);
  return out;
}

std::string ConvertFromUtf8(const std::string& text, const std::string& codeset) {
  if (codeset == "UTF-8" || text.empty() || codeset.rfind("CP", 0) != 0) return text;
  const UINT cp = static_cast<UINT>(std::strtoul(codeset.c_str() + 2, nullptr, 10));
  if (cp == 0) return text;
  const int n = static_cast<int>(text.size());
  const int wide_size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), n, nullptr, 0);
  if (wide_size <= 0) return text;
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), n, wide.data(), wide_size);
  const int size =
      ::WideCharToMultiByte(cp, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return text;
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(cp, 0, wide.data(), wide_size, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace platform
