// libFuzzer target: the IMPORTS reader over arbitrary bytes must end at the end of the
// input, list each name at most once and never a compiled one.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "catalog/catalogue.h"
#include "base/run_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (theMibChktbl.m_lstCompiledMib.empty()) theMibChktbl.m_lstCompiledMib = {"SNMPv2-SMI", "A"};
  FILE* fp = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (fp == nullptr) return 0;
  std::vector<std::string> imports;
  ReadImports(fp, &imports);
  std::fclose(fp);
  for (std::size_t i = 0; i < imports.size(); ++i) {
    if (IsCompiledModule(imports[i])) __builtin_trap();
    // A name read as the C string of its token: at most 128 bytes ("" when the token
    // opens with a NUL byte).
    if (imports[i].size() > 128) __builtin_trap();
    if (std::find(imports.begin() + static_cast<std::ptrdiff_t>(i) + 1, imports.end(),
                  imports[i]) != imports.end()) {
      __builtin_trap();
    }
  }
  return 0;
}
