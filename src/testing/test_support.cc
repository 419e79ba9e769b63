/*
 * Implements the portable test helpers: self-removing scratch directories, binary whole-file reads
 * and writes, sorted directory listings, corpus merging, and the run layout that points the global
 * run state at fresh directories. RunLayout creates its directories, resets the run state, and
 * then sets InputMibDir, OutputMibDir, WorkDir, ProgramDir and the theMibChktbl paths to them. The
 * build and source paths come from the KVQO_BINARY_DIR and KVQO_SOURCE_DIR macros given at compile
 * time.
 */
#include "testing/test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "base/run_state.h"
#include "platform/platform.h"

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // $TMPDIR or /tmp (the user's temporary folder on Windows), under a name nobody has.
  const fs::path base = fs::temp_directory_path();
  std::random_device random;
  // create_directory returns false when the name is already taken, so a clash just moves on to
  // another random name. Only 100 failures in a row throw.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path dir = base / ("kvqo-test-" + std::to_string(random()));
    std::error_code ec;
    if (fs::create_directory(dir, ec)) {
      path_ = dir.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a directory under " + base.string());
}

TempDir::~TempDir() {
  std::error_code ec;
  // Give back write permission that a test may have taken away, so removal works.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Only directories get the owner bits back, because removing an entry depends on the write and
    // search permission of the directory that holds it.
    if (it->is_directory(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  // The iterator does not visit the root itself, so its permissions are restored separately.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  // Every error is caught in ec and dropped, so a failed cleanup never throws from the destructor.
  fs::remove_all(path_, ec);
}

std::string TempDir::Sub(const std::string& name) const {
  std::string sub = name;
  // Example: with a separator of '\\', Sub("a/b") joins path() with "a\\b".
  std::replace(sub.begin(), sub.end(), '/', platform::kPathSep);
  return platform::JoinPath(path_, sub);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // Binary mode writes the bytes without newline translation, and trunc replaces any earlier
  // content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TextModeBytes(const std::string& text) {
#ifdef _WIN32
  std::string bytes;
  for (char c : text) {
    // Example: "a\nb" becomes "a\r\nb".
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(c);
  }
  return bytes;
#else
  return text;
#endif
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling symbolic link still counts as existing. On
  // an error, the status is one that exists() treats as absent.
  return fs::exists(fs::symlink_status(path, ec));
}

void MakeDirs(const std::string& path) {
  fs::create_directories(path);
}

std::vector<std::string> ListNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // A missing or unreadable directory sets ec and gives an empty list instead of throwing.
  for (const auto& e : fs::directory_iterator(dir, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

RunLayout::RunLayout(const std::string& root)
    : in(platform::JoinPath(root, "in")),
      out(platform::JoinPath(root, "out")),
      work(platform::JoinPath(root, "work")),
      tmp(platform::JoinPath(work, "tmp")),
      bin(platform::JoinPath(root, "bin")),
      mib(platform::JoinPath(root, "mib")) {
  // tmp lies under work, and create_directories would create either one in any order.
  for (const std::string* d : {&in, &out, &work, &tmp, &bin, &mib}) MakeDirs(*d);
  // The reset comes before the assignments, so the paths set below are what the run state holds
  // afterwards.
  ResetRunState();
  InputMibDir = in;
  OutputMibDir = out;
  WorkDir = work;
  ProgramDir = bin;
  theMibChktbl.m_strInputDir = in;
  theMibChktbl.m_strOutputDir = out;
  // The log and error files go into the output directory.
  theMibChktbl.m_strLogFile = platform::JoinPath(out, "mib.log");
  theMibChktbl.m_strErrFile = platform::JoinPath(out, "mib.err");
  theMibChktbl.m_strMibDir = mib;
}

std::string BinaryDir() {
  return KVQO_BINARY_DIR;
}
std::string SourceDir() {
  return KVQO_SOURCE_DIR;
}

std::string CorpusDir() {
  const std::string dir =
      fs::weakly_canonical(fs::path(KVQO_SOURCE_DIR) / ".." / "shared" / "corpus").string();
  return fs::is_directory(dir) ? dir : std::string();
}

void MergeCorpus(const std::string& corpus, const std::vector<std::string>& folders,
                 const std::string& in) {
  MakeDirs(in);
  for (const std::string& folder : folders) {
    // Without an error_code, a missing folder makes the iterator throw.
    for (const auto& e : fs::directory_iterator(corpus + "/" + folder)) {
      fs::path target = fs::path(in) / e.path().filename();
      // Folders are copied in the given order, so the first folder that has a name keeps it plain.
      // Example: IF-MIB from a later folder "b" lands as b-IF-MIB.
      if (fs::exists(target)) target = fs::path(in) / (folder + "-" + e.path().filename().string());
      fs::copy_file(e.path(), target);
    }
  }
}

std::string ToolPath() {
  return BinaryDir() + "/bin/KvQoMibchk";
}

}  // namespace testing_support
