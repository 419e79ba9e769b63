// Content hashes (XXH3, 128 bits) of byte strings and files: what the run record compares
// to tell whether an input or a result changed.
#ifndef KVQO_BASE_CONTENT_HASH_H_
#define KVQO_BASE_CONTENT_HASH_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct ContentHash {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  bool operator==(const ContentHash& o) const { return low == o.low && high == o.high; }
  bool operator!=(const ContentHash& o) const { return !(*this == o); }
  // 32 lower-case hexadecimal digits.
  std::string Hex() const;
  // Reads Hex()'s form; false for anything else.
  static bool FromHex(std::string_view text, ContentHash* out);
};

ContentHash HashBytes(std::string_view bytes);

// The hash of the file's bytes. 0, or the error number (kErrFileNotFound for a missing
// file).
int HashFile(const std::string& path, ContentHash* out);
// The hash of what is left to read of `fp`; the bytes are appended to *bytes when given.
// 0, or EIO.
int HashStream(std::FILE* fp, ContentHash* out, std::string* bytes = nullptr);

// Builds one hash from many fields; each field is framed by its length, so that no two
// sequences of fields give the same bytes.
class HashBuilder {
 public:
  HashBuilder& Add(std::string_view field);
  HashBuilder& Add(const ContentHash& h) { return Add(h.Hex()); }
  HashBuilder& Add(std::int64_t n) { return Add(std::to_string(n)); }
  ContentHash Finish() const { return HashBytes(bytes_); }

 private:
  std::string bytes_;
};

#endif  // KVQO_BASE_CONTENT_HASH_H_
