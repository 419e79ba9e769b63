// What an earlier run knows of the module sources it compiled.
#ifndef KVQO_SCAN_KNOWN_SOURCES_H_
#define KVQO_SCAN_KNOWN_SOURCES_H_

#include <string>

class KnownSources {
 public:
  virtual ~KnownSources() = default;
  // The module whose <module>.my file in `output_dir` the earlier run copied whole from a
  // file of that one module, when that .my is still as the run left it and holds the very
  // bytes of the file at `path`; "" when there is none. Such a file holds that one module
  // too, so it needs no scan, and its .my file is already what a copy would give.
  virtual std::string ModuleHeldBy(const std::string& path,
                                   const std::string& output_dir) const = 0;
};

#endif  // KVQO_SCAN_KNOWN_SOURCES_H_
