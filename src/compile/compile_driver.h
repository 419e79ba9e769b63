// Compiles one module with the external compiler and converts its output.
#ifndef KVQO_COMPILE_COMPILE_DRIVER_H_
#define KVQO_COMPILE_COMPILE_DRIVER_H_

#include <cstddef>

inline constexpr std::size_t kErrorTextSize = 131072;  // 131,071 characters and a NUL

// source: <OutputMibDir>/<Module>.my; defs_path: <WorkDir>/<Module>.DEFS; error_text and
// load_trace: buffers of kErrorTextSize bytes. Returns 0 when the module compiled, else a
// negative code with the reason in error_text.
int KvMibExMosyV2(const char* source, const char* defs_path, char* error_text,
                  char* load_trace);

#endif  // KVQO_COMPILE_COMPILE_DRIVER_H_
