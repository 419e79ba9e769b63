// What an earlier run knows of the module sources it compiled.
#ifndef KVQO_SCAN_KNOWN_SOURCES_H_
#define KVQO_SCAN_KNOWN_SOURCES_H_

#include <string>

class KnownSources {
 public:
  virtual ~KnownSources() = default;
  // The module whose <module>.my file in `output_dir` holds the very bytes of the file at
  // `path`, as the earlier run compiled it and as it still is; "" when there is none. Such
  // a file holds that one module (a .my file holds one module), so it needs no scan, and
  // its .my file is already what a copy would give.
  virtual std::string ModuleHeldBy(const std::string& path,
                                   const std::string& output_dir) const = 0;
};

#endif  // KVQO_SCAN_KNOWN_SOURCES_H_
