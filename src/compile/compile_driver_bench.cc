// Prints the driver's own cost per module: starting and waiting for a stand-in compiler,
// the conversion of an empty module, and the moves; and the cost of a huge compiler report.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "compile/compile_driver.h"
#include "testing/test_support.h"

namespace {

// Elapsed seconds on the monotonic clock, so changes to the wall clock cannot skew the figures.
double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes compiler_body as a shell script at bin/mosy, where CompilerProgram looks from ProgramDir,
// then compiles `modules` fresh modules and returns the seconds taken. The script setup is left
// out of the timing, but each source write is included.
double RunModules(const testing_support::TempDir& root, const std::string& compiler_body,
                  int modules) {
  std::string compiler = root.Sub("bin/mosy");
  testing_support::WriteFile(compiler, "#!/bin/sh\n" + compiler_body + "\n");
  std::filesystem::permissions(compiler, std::filesystem::perms::owner_all);
  std::vector<char> text(kErrorTextSize);
  std::vector<char> trace(kErrorTextSize);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < modules; ++i) {
    // Names such as M0-MIB are ASCII, already upper-case and hold no "1155", so each module takes
    // the conversion path.
    std::string name = "M" + std::to_string(i) + "-MIB";
    std::string source = OutputMibDir + "/" + name + ".my";
    testing_support::WriteFile(source, name + " DEFINITIONS ::= BEGIN\nEND\n");
    std::string defs = WorkDir + "/" + name + ".DEFS";
    text[0] = '\0';
    KvMibExMosyV2(source.c_str(), defs.c_str(), text.data(), trace.data());
  }
  return Seconds(start);
}

}  // namespace

int main() {
  testing_support::TempDir root;
  // work/tmp is the scratch directory the compiler runs in and writes to.
  for (const char* d : {"bin", "mib", "out", "work", "work/tmp"}) {
    testing_support::MakeDirs(root.Sub(d));
  }
  ProgramDir = root.Sub("bin");
  OutputMibDir = root.Sub("out");
  WorkDir = root.Sub("work");
  theMibChktbl.m_strMibDir = root.Sub("mib");

  const int kModules = 200;
  // In the script, $2 is the -o path (the scratch .DEFS), so each module gets a one-line .DEFS and
  // exit 0.
  double ok = RunModules(root, "printf '%s\\n' '-- none' > \"$2\"; exit 0", kModules);
  std::printf("compiled modules (stand-in compiler, empty .DEFS): %d in %.3f s, %.2f ms each\n",
              kModules, ok, ok * 1000 / kModules);
  // Exit 1 with no report sends ReadCompilerReport down its not-found branch.
  double failed = RunModules(root, "exit 1", kModules);
  std::printf("failed modules (exit 1, no report): %d in %.3f s, %.2f ms each\n", kModules, failed,
              failed * 1000 / kModules);
  // The report is linked into place, so the figure holds the driver's read alone.
  const int kHuge = 20;
  std::string big = root.Sub("big.err");
  testing_support::WriteFile(big, std::string(50 << 20, 'e'));
  // ${2%.DEFS}.err turns tmp/M0-MIB.DEFS into tmp/M0-MIB.err, the report path the driver reads,
  // capped at kErrorTextMax bytes.
  double huge = RunModules(root, "ln -f '" + big + "' \"${2%.DEFS}.err\"; exit 1", kHuge);
  std::printf("failed modules with a 50 MB report: %d in %.3f s, %.2f ms each\n", kHuge, huge,
              huge * 1000 / kHuge);
  return 0;
}
