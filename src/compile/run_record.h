// The record of the last run, <WorkDir>/mib.state: for each module, what its results
// depended on and what they were, so that a rerun compiles only the modules whose inputs
// changed and writes the others' report lines from the record.
#ifndef KVQO_COMPILE_RUN_RECORD_H_
#define KVQO_COMPILE_RUN_RECORD_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/content_hash.h"
#include "base/module_result.h"
#include "platform/platform.h"
#include "scan/known_sources.h"

inline constexpr const char kRunRecordFileName[] = "mib.state";

// One file as the record knows it: absent, or its stat data and the hash of its bytes.
struct FileRecord {
  bool present = false;
  platform::FileIdentity identity;
  ContentHash hash;
  bool operator==(const FileRecord& o) const {
    return present == o.present && (!present || hash == o.hash);
  }
};

struct ModuleRecord {
  ContentHash key;  // everything the module's results depend on
  FileRecord source, defs, mib;
  // The modules its AGENT-CAPABILITIES name after SUPPORTS: the compiler loads them too.
  std::vector<std::string> supports;
  ModuleResult result;
  // Its .my file is a whole copy of one input file, which the regularization found to hold
  // this one module: a file of the same bytes holds it too.
  bool copied = false;
};

class RunRecord : public KnownSources {
 public:
  // Reads the record at `path`. One that is missing, unreadable, damaged, or written by
  // another build of the tool, in another language or with other options (`identity`
  // differs) vouches for no module.
  void Load(const std::string& path, const ContentHash& identity);
  // The last run's record of `name`, or nullptr.
  const ModuleRecord* Find(const std::string& name) const;
  // The file at `path` now. Its bytes are hashed only when its stat data differ from
  // `known`'s, or when `known` was taken so shortly before the record was written that a
  // later change within the same clock tick would not show in them; *bytes then holds
  // them, when given (it is left as it is otherwise).
  FileRecord Look(const std::string& path, const FileRecord& known,
                  std::optional<std::string>* bytes = nullptr) const;

  std::string ModuleHeldBy(const std::string& path, const std::string& output_dir) const override;

  // Writes `modules` as the new record under a scratch name and renames it into place.
  // 0, or the error number (the scratch file is removed then).
  static int Save(const std::string& path, const ContentHash& identity,
                  const std::map<std::string, ModuleRecord>& modules);

 private:
  std::map<std::string, ModuleRecord> modules_;
  std::map<std::string, std::string> by_source_;  // hash of a module's .my (hex) -> module
  std::int64_t written_ns_ = 0;                   // modification time of the record read
};

#endif  // KVQO_COMPILE_RUN_RECORD_H_
