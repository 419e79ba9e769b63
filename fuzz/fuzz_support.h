// Helpers shared by the libFuzzer targets: the rule check and a scratch directory tree.
#ifndef KVQO_FUZZ_FUZZ_SUPPORT_H_
#define KVQO_FUZZ_FUZZ_SUPPORT_H_

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fuzz_support {

// Stops the run with the broken rule on standard error.
inline void Check(bool ok, const char* rule) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", rule);
  std::abort();
}

// Names of a directory's entries, "." and ".." left out.
inline std::vector<std::string> Names(const std::string& dir) {
  std::vector<platform::DirEntry> entries;
  std::vector<std::string> names;
  if (platform::ListDirectory(dir, "*.*", &entries) != 0) return names;
  for (const platform::DirEntry& e : entries) {
    if (e.name != "." && e.name != "..") names.push_back(e.name);
  }
  return names;
}

// Removes the files of a directory (not its subdirectories).
inline void Empty(const std::string& dir) {
  for (const std::string& n : Names(dir)) platform::RemoveFile(platform::JoinPath(dir, n));
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), fp);
  std::fclose(fp);
}

inline std::string ReadBytes(const std::string& path) {
  std::string bytes;
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return bytes;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) bytes.append(buf, n);
  std::fclose(fp);
  return bytes;
}

// A fresh directory under $TMPDIR holding the given subdirectories (a path may name a
// subdirectory of an earlier one); all of it is removed on destruction.
class ScratchTree {
 public:
  ScratchTree(const char* name, const std::vector<std::string>& subdirs) {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base ? base : "/tmp") + "/" + name + ".XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    root_ = tmpl;
    for (const std::string& sub : subdirs) {
      dirs_.push_back(platform::JoinPath(root_, sub));
      platform::MakeDirectory(dirs_.back());
    }
  }
  ~ScratchTree() {
    for (auto it = dirs_.rbegin(); it != dirs_.rend(); ++it) {
      Empty(*it);
      rmdir(it->c_str());
    }
    rmdir(root_.c_str());
  }
  ScratchTree(const ScratchTree&) = delete;
  ScratchTree& operator=(const ScratchTree&) = delete;

  const std::string& root() const { return root_; }
  // The i-th subdirectory, in the order given.
  const std::string& dir(std::size_t i) const { return dirs_[i]; }

 private:
  std::string root_;
  std::vector<std::string> dirs_;
};

}  // namespace fuzz_support

#endif  // KVQO_FUZZ_FUZZ_SUPPORT_H_
