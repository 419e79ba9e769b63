#include "compile/run_record.h"

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/log.h"
#include "scan/scanner.h"

namespace {

using json = nlohmann::json;

constexpr const char* kFormat = "KvQoMibchk run record 2";
// A file changed within this long before the record was written may have changed again
// within the same tick of the file system's clock: its stat data do not vouch for it.
constexpr std::int64_t kRacyNs = 2'000'000'000;
constexpr std::size_t kCheckSize = 32;  // the hexadecimal hash at the end

json FileToJson(const FileRecord& f) {
  if (!f.present) return nullptr;
  return json::array({f.identity.size, f.identity.mtime_ns, f.identity.inode, f.hash.Hex()});
}

bool FileFromJson(const json& j, FileRecord* f) {
  *f = FileRecord();
  if (j.is_null()) return true;
  if (!j.is_array() || j.size() != 4 || !j[0].is_number_unsigned() || !j[1].is_number() ||
      !j[2].is_number_unsigned() || !j[3].is_string()) {
    return false;
  }
  f->present = true;
  f->identity.size = j[0].get<std::uint64_t>();
  f->identity.mtime_ns = j[1].get<std::int64_t>();
  f->identity.inode = j[2].get<std::uint64_t>();
  return ContentHash::FromHex(j[3].get<std::string>(), &f->hash);
}

// The diagnostics are not kept: they are made again from the text, as the compile made them.
json ResultToJson(const ModuleResult& r) {
  return json::array({static_cast<int>(r.status), r.code, r.exit_code, r.text, r.missing_defs,
                      static_cast<int>(r.cause)});
}

bool ResultFromJson(const json& j, ModuleResult* r) {
  if (!j.is_array() || j.size() != 6) return false;
  const int status = j[0].get<int>();
  const int cause = j[5].get<int>();
  if (status < 0 || status > static_cast<int>(ModuleStatus::kFailed) || cause < 0 ||
      cause > static_cast<int>(FailureCause::kMissingDefs)) {
    return false;
  }
  r->status = static_cast<ModuleStatus>(status);
  r->code = j[1].get<int>();
  r->exit_code = j[2].get<int>();
  r->text = j[3].get<std::string>();
  r->missing_defs = j[4].get<std::string>();
  r->cause = static_cast<FailureCause>(cause);
  r->FillDiagnostics();
  return true;
}

}  // namespace

void RunRecord::Load(const std::string& path, const ContentHash& identity) {
  modules_.clear();
  by_source_.clear();
  platform::FileIdentity at;
  if (platform::StatIdentity(path, &at) != 0) return;
  std::string bytes;
  if (platform::ReadWholeFile(path, &bytes) != 0) return;
  // The record ends with the hash of what precedes it: a record damaged anywhere, even in
  // a text it would replay, is not read.
  if (bytes.size() < kCheckSize) return;
  const std::string_view payload(bytes.data(), bytes.size() - kCheckSize);
  ContentHash check;
  if (!ContentHash::FromHex(std::string_view(bytes).substr(payload.size()), &check) ||
      check != HashBytes(payload)) {
    return;
  }
  std::map<std::string, ModuleRecord> modules;
  try {
    const json j = json::from_cbor(payload);
    if (!j.is_object() || j.value("format", "") != kFormat ||
        j.value("identity", "") != identity.Hex()) {
      return;
    }
    for (const auto& [name, m] : j.at("modules").items()) {
      ModuleRecord record;
      if (!m.is_array() || m.size() != 7 || !m[0].is_string() || !m[5].is_array() ||
          !m[6].is_boolean() || !ContentHash::FromHex(m[0].get<std::string>(), &record.key) ||
          !FileFromJson(m[1], &record.source) || !FileFromJson(m[2], &record.defs) ||
          !FileFromJson(m[3], &record.mib) || !ResultFromJson(m[4], &record.result)) {
        return;
      }
      record.result.name = name;
      record.supports = m[5].get<std::vector<std::string>>();
      record.copied = m[6].get<bool>();
      modules.emplace(name, std::move(record));
    }
  } catch (const json::exception&) {
    return;  // a damaged record vouches for nothing
  }
  modules_ = std::move(modules);
  for (const auto& [name, m] : modules_) {
    if (m.copied && m.source.present) by_source_.emplace(m.source.hash.Hex(), name);
  }
  written_ns_ = at.mtime_ns;
}

std::string RunRecord::ModuleHeldBy(const std::string& path, const std::string& output_dir) const {
  if (by_source_.empty()) return std::string();
  ContentHash bytes;
  if (HashFile(path, &bytes) != 0) return std::string();
  const auto it = by_source_.find(bytes.Hex());
  if (it == by_source_.end()) return std::string();
  const std::string target = platform::JoinPath(output_dir, it->second + ".my");
  if (!platform::IsOwnFile(target)) return std::string();
  const FileRecord now = Look(target, modules_.at(it->second).source);
  return now.present && now.hash == bytes ? it->second : std::string();
}

const ModuleRecord* RunRecord::Find(const std::string& name) const {
  auto it = modules_.find(name);
  return it == modules_.end() ? nullptr : &it->second;
}

FileRecord RunRecord::Look(const std::string& path, const FileRecord& known,
                           std::optional<std::string>* bytes) const {
  // One open for both the stat data and the bytes: where each call of the file system is a
  // round trip to a server (Wine), that halves the cost of a file written in this run.
  FileRecord now;
  errno = 0;
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) return now;
  if (platform::StatIdentity(fp, &now.identity) != 0) {
    std::fclose(fp);
    return FileRecord();
  }
  if (known.present && now.identity == known.identity &&
      known.identity.mtime_ns + kRacyNs < written_ns_) {
    std::fclose(fp);
    now.present = true;
    now.hash = known.hash;
    return now;
  }
  // A file that cannot be read counts as absent: what depends on it is done again.
  std::string read;
  const int e = HashStream(fp, &now.hash, bytes != nullptr ? &read : nullptr);
  std::fclose(fp);
  if (e != 0) return FileRecord();
  if (bytes != nullptr) *bytes = std::move(read);
  now.present = true;
  return now;
}

int RunRecord::Save(const std::string& path, const ContentHash& identity,
                    const std::map<std::string, ModuleRecord>& modules) {
  std::vector<std::uint8_t> bytes;
  try {
    json j = {{"format", kFormat}, {"identity", identity.Hex()}, {"modules", json::object()}};
    json& out = j["modules"];
    for (const auto& [name, m] : modules) {
      out[name] = json::array({m.key.Hex(), FileToJson(m.source), FileToJson(m.defs),
                               FileToJson(m.mib), ResultToJson(m.result), m.supports, m.copied});
    }
    bytes = json::to_cbor(j);
  } catch (const std::exception&) {
    return ENOMEM;
  }
  std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  text += HashBytes(text).Hex();
  return WriteFileByRename(path, text);
}
