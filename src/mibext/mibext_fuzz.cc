// libFuzzer target: the .DEFS conversion of a fuzzed file and the fuzzed files it may
// include. The input is split on the byte 0x01: the first part is the file converted,
// the next ones are the modules A and B in the mib directory and C and d (as "D") in the
// work directory, so that "-- include A" and the like reach them. Whatever they hold, the
// conversion ends, reports a known failure or writes the .MIB file, writes nothing else,
// and forgets everything it loaded.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "fuzz/fuzz_support.h"
#include "mibext/mibext.h"
#include "mibext/mibext_state.h"
#include "platform/platform.h"

namespace {

using namespace fuzz_support;

// <root>/mib and <root>/work are the two search directories; the .MIB goes to work/tmp.
struct Scratch : fuzz_support::ScratchTree {
  Scratch() : ScratchTree("mibext_fuzz", {"mib", "work", "work/tmp"}) {}
  std::string mib = dir(0), work = dir(1), tmp = dir(2);
};

constexpr std::int32_t kKnownCodes[] = {2002, 2003, 2004, 2010, 2011, 2012, 2013};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Scratch s;  // removed with the static objects at exit

  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0x01 && parts.size() < 5) {
      parts.emplace_back();
    } else {
      parts.back().push_back(static_cast<char>(data[i]));
    }
  }
  const std::string defs = platform::JoinPath(s.tmp, "MOD.DEFS");
  const std::string mib = platform::JoinPath(s.tmp, "MOD.MIB");
  WriteBytes(defs, parts[0]);
  const std::string homes[] = {
      platform::JoinPath(s.mib, "A.DEFS"), platform::JoinPath(s.mib, "B.DEFS"),
      platform::JoinPath(s.work, "C.DEFS"), platform::JoinPath(s.work, "d.DEFS")};
  for (std::size_t i = 1; i < parts.size(); ++i) WriteBytes(homes[i - 1], parts[i]);

  theMibChktbl.m_strMibDir = s.mib;
  WorkDir = s.work;
  static std::vector<char> trace(kLoadTraceSize);
  ConvertErrorInfo info{};
  std::memset(info.msg, 'x', sizeof info.msg);
  info.msg[0] = '\0';
  const int result = KvMibExDfsToMib(&info, defs.c_str(), mib.c_str(), trace.data(),
                                     theMibChktbl.GetMibDir(), WorkDir);

  Check(result == 0 || result == 1, "result 0 or 1");
  Check(std::memchr(trace.data(), '\0', trace.size()) != nullptr, "load trace terminated");
  if (result == 0) {
    bool known = false;
    for (std::int32_t c : kKnownCodes) known = known || info.code == c;
    Check(known, "a known failure code");
    Check(std::strlen(info.msg) <= 257, "msg of at most 257 characters");
  }
  const MibExConversionState& st = MibExState();
  Check(st.type_head == nullptr && st.loaded_head == nullptr && st.type_by_name.empty() &&
            st.loaded_names.empty() && st.listings.empty(),
        "the conversion's registries emptied");
  // Only the .MIB file beside the .DEFS, and only on success.
  std::vector<std::string> want = {"MOD.DEFS"};
  if (result == 1) want.push_back("MOD.MIB");
  Check(Names(s.tmp) == want, "only the .MIB file written, on success");
  Check(Names(s.root()) == std::vector<std::string>{"mib", "work"},
        "nothing beside the directories");
  Empty(s.tmp);
  Empty(s.mib);
  for (const std::string& n : Names(s.work)) {
    if (n != "tmp") platform::RemoveFile(platform::JoinPath(s.work, n));
  }
  return 0;
}
