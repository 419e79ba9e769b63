// Converts synthetic .DEFS sets of growing size and prints the time and the peak memory of
// each conversion. Usage: mibext_bench [objects...] (default 10000 50000 100000).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "mibext/mibext.h"
#include "testing/test_support.h"

namespace {

constexpr int kFiles = 8;  // included modules besides the converted one

// One module: a root under enterprises, groups of tables with 10 columns each, with
// parents that come both before and after their children and arcs above 9 so that text
// order differs from numeric order.
std::string MakeModule(int module, int objects, const std::string& includes) {
  std::string out = includes;
  out += "%tc Mod" + std::to_string(module) + "Text DisplayString 1\n";
  const std::string root = "m" + std::to_string(module);
  out += root + " enterprises." + std::to_string(1000 + module) + "\n";
  int made = 1;
  for (int t = 1; made < objects; ++t) {
    const std::string table = root + "t" + std::to_string(t);
    const std::string entry = table + "e";
    // The entry's columns first, the entry and the table after them.
    for (int c = 1; c <= 10 && made < objects; ++c, ++made) {
      out += entry + "c" + std::to_string(c) + " " + entry + "." + std::to_string(c) +
             (c % 2 ? " Counter read-only mandatory\n"
                    : " Mod" + std::to_string(module) + "Text read-write mandatory\n");
    }
    out += entry + " " + table + ".1 Aggregate not-accessible mandatory\n";
    out += table + " " + root + "." + std::to_string(t) + " Aggregate not-accessible m\n";
    made += 2;
  }
  return out;
}

long PeakRssKb() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {10000, 50000, 100000};

  std::printf("%10s %10s %12s %14s %14s\n", "objects", "lines", "seconds", "us/object",
              "peak RSS (KB)");
  for (int n : sizes) {
    testing_support::TempDir dir;
    testing_support::MakeDirs(dir.Sub("mib"));
    testing_support::MakeDirs(dir.Sub("work/tmp"));
    theMibChktbl.m_strMibDir = dir.Sub("mib");
    WorkDir = dir.Sub("work");
    const int per_file = n / (kFiles + 1);
    std::string top_includes;
    for (int f = 0; f < kFiles; ++f) {
      std::string name = "BENCH" + std::to_string(f) + "-MIB";
      // Every module also includes the one before it.
      std::string inc = f > 0 ? "-- include BENCH" + std::to_string(f - 1) + "-MIB\n" : "";
      testing_support::WriteFile(dir.Sub((f % 2 ? "mib/" : "work/") + name + ".DEFS"),
                                 MakeModule(f, per_file, inc));
      top_includes += "-- include " + name + "\n";
    }
    const std::string defs = dir.Sub("work/tmp/TOP.DEFS");
    const std::string mib = dir.Sub("work/tmp/TOP.MIB");
    testing_support::WriteFile(defs, MakeModule(kFiles, n - kFiles * per_file, top_includes));

    ConvertErrorInfo info{};
    std::vector<char> trace(kLoadTraceSize);
    auto start = std::chrono::steady_clock::now();
    int ok = KvMibExDfsToMib(&info, defs.c_str(), mib.c_str(), trace.data(),
                             theMibChktbl.GetMibDir(), WorkDir);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
      std::fprintf(stderr, "conversion failed: code %d line %d%s\n", info.code, info.line,
                   info.msg);
      return 1;
    }
    std::string text = testing_support::ReadFile(mib);
    long lines = 0;
    for (char c : text) lines += c == '\n';
    std::printf("%10d %10ld %12.3f %14.2f %14ld\n", n, lines, seconds, seconds * 1e6 / n,
                PeakRssKb());
  }
  return 0;
}
