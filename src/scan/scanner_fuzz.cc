// libFuzzer target: the scanner over arbitrary bytes must end at the end of the input
// without reading outside its buffers.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "scan/scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  FILE* fp = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (fp == nullptr) return 0;
  char token[kTokenBufferSize];
  // Tokens, going on after every 0xFF byte, until the true end.
  while (ReadToken(fp, token) == 1 || !std::feof(fp)) {
    if (std::strlen(token) >= kTokenBufferSize) __builtin_trap();
  }
  // The module search, as CollectModuleNames runs it, and on after every 0xFF byte.
  std::rewind(fp);
  while (!std::feof(fp)) ReadNextModule(fp);
  std::fclose(fp);
  return 0;
}
