/*
 * Computes 128-bit XXH3 digests of byte strings, files and open streams, and converts a digest to
 * and from a fixed 32-digit lower-case hex form. HashFile opens the file and hands it to
 * HashStream, which reads 64 KiB at a time and can also keep a copy of the bytes it reads.
 * HashBuilder gathers length-framed fields into one string and hashes that string once, in Finish.
 */
#include "base/content_hash.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "platform/platform.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

std::string ContentHash::Hex() const {
  std::string out(32, '0');
  for (int i = 0; i < 16; ++i) {
    // high gives digits 0 to 15 and low gives digits 16 to 31, least significant nibble last. high
    // = 0x1 puts '1' at index 15, after fifteen '0's.
    out[15 - i] = kHexDigits[(high >> (4 * i)) & 0xf];
    out[31 - i] = kHexDigits[(low >> (4 * i)) & 0xf];
  }
  return out;
}

bool ContentHash::FromHex(std::string_view text, ContentHash* out) {
  if (text.size() != 32) return false;
  std::uint64_t parts[2] = {0, 0};
  for (std::size_t i = 0; i < 32; ++i) {
    const char c = text[i];
    int v;
    if (c >= '0' && c <= '9') {
      v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      v = c - 'a' + 10;
    } else {
      return false;
    }
    // Each digit shifts the current half left by four bits. Upper-case digits were already
    // rejected above.
    parts[i / 16] = (parts[i / 16] << 4) | static_cast<std::uint64_t>(v);
  }
  out->high = parts[0];
  out->low = parts[1];
  return true;
}

ContentHash HashBytes(std::string_view bytes) {
  const XXH128_hash_t h = XXH3_128bits(bytes.data(), bytes.size());
  return {h.low64, h.high64};
}

int HashFile(const std::string& path, ContentHash* out) {
  errno = 0;
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  // A failed fopen that left errno at 0 still returns a nonzero code, EIO.
  if (fp == nullptr) return errno != 0 ? errno : EIO;
  const int e = HashStream(fp, out);
  std::fclose(fp);
  return e;
}

int HashStream(std::FILE* fp, ContentHash* out, std::string* bytes) {
  XXH3_state_t state;
  XXH3_128bits_reset(&state);
  std::vector<char> buffer(1 << 16);
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), fp)) > 0) {
    XXH3_128bits_update(&state, buffer.data(), n);
    if (bytes != nullptr) bytes->append(buffer.data(), n);
  }
  // On a read error the digest is dropped and *out is left unchanged. Any bytes already appended
  // stay in *bytes.
  if (std::ferror(fp) != 0) return EIO;
  const XXH128_hash_t h = XXH3_128bits_digest(&state);
  *out = {h.low64, h.high64};
  return 0;
}

HashBuilder& HashBuilder::Add(std::string_view field) {
  // The format is length, then ':', then the bytes. The fields "ab","c" give "2:ab1:c", while
  // "a","bc" give "1:a2:bc".
  bytes_ += std::to_string(field.size());
  bytes_ += ':';
  bytes_.append(field);
  return *this;
}
