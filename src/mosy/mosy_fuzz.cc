// libFuzzer target: mosy on a fuzzed module, in process. Whatever the source holds, the
// compile ends with one of its exit codes, leaves its report and log and no half-written
// output, and writes the .DEFS exactly when the exit code says it compiled. Imports are
// looked up beside the source and in the build's mibs/ directory.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "mosy/mosy.h"
#include "mosy/mosy_fuzz_support.h"
#include "platform/platform.h"

using namespace fuzz_support;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const MosyScratch s("mosy_fuzz");  // removed with the static objects at exit

  const std::string source = platform::JoinPath(s.src, "MOD.my");
  WriteBytes(source, std::string(reinterpret_cast<const char*>(data), size));
  const std::string defs = platform::JoinPath(s.out, "MOD.DEFS");

  const int code = mosy::RunMosy({"-o", defs, source}, s.program);

  CheckCompileOutcome(s, code, {"MOD.my"});
  return 0;
}
