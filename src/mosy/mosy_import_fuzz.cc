// libFuzzer target: mosy on a module that imports a fuzzed module, in process. libsmi
// keeps what it parsed of an imported module (nodes, pending forward references, types)
// while it parses the importing one, and faults live in that state between modules,
// which a single fuzzed module does not reach.
//
// The bytes before the first NUL are the imported module, written as FUZZ-BASE.my (libsmi
// finds a module by the name its importer gives, whatever the file declares); the bytes
// after it are the importing module, which is compiled. Without a NUL the importing
// module is a fixed one that imports from FUZZ-BASE. The rules are those of mosy_fuzz.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "mosy/mosy.h"
#include "mosy/mosy_fuzz_support.h"
#include "platform/platform.h"

namespace {

using namespace fuzz_support;

constexpr const char kDefaultImporter[] =
    "FUZZ-USER DEFINITIONS ::= BEGIN\n"
    "IMPORTS MODULE-IDENTITY, OBJECT-TYPE, enterprises FROM SNMPv2-SMI\n"
    "        DisplayString FROM SNMPv2-TC\n"
    "        fuzzNode FROM FUZZ-BASE;\n"
    "fuzzUserOne OBJECT IDENTIFIER ::= { fuzzNode 1 }\n"
    "fuzzNode OBJECT IDENTIFIER ::= { enterprises 99999 }\n"
    "fuzzUserTwo OBJECT IDENTIFIER ::= { fuzzNode 2 }\n"
    "END\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const MosyScratch s("mosy_import_fuzz");  // removed with the static objects at exit

  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = bytes.find('\0');
  WriteBytes(platform::JoinPath(s.src, "FUZZ-BASE.my"), bytes.substr(0, nul));
  const std::string source = platform::JoinPath(s.src, "MOD.my");
  WriteBytes(source,
             nul == std::string::npos ? std::string(kDefaultImporter) : bytes.substr(nul + 1));
  const std::string defs = platform::JoinPath(s.out, "MOD.DEFS");

  const int code = mosy::RunMosy({"-o", defs, source}, s.program);

  CheckCompileOutcome(s, code, {"FUZZ-BASE.my", "MOD.my"});
  return 0;
}
