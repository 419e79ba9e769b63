// Benchmark (not a test): time and peak memory of scanning and cataloguing the corpus's
// rfc folder.
//
//   catalogue_bench [RFC_DIR] [ROUNDS]
//
// RFC_DIR defaults to ../shared/corpus/rfc beside the source tree, ROUNDS to 20. Each round
// (1) collects the module names of every file of the folder with the scanner
// (CollectModuleNames), (2) loads the compiled-module list from a scratch mib directory
// holding RFC-1212.DEFS, RFC-1215.DEFS and RFC1155-SMI.DEFS, (3) catalogues the folder's
// files as the output directory (LoadMibInfoFromOutputDirMibFile: the IMPORTS clause of
// every file, keyed by base name; the folder is only read) and (4) works out the compile
// levels. The figures are the fastest and the mean round, and the process's peak
// resident size (getrusage ru_maxrss).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalog/catalogue.h"
#include "catalog/ordering.h"
#include "base/run_state.h"
#include "platform/platform.h"
#include "scan/scanner.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

struct Phase {
  const char* name;
  std::vector<double> seconds;
};

void PrintPhase(const Phase& p) {
  double sum = 0;
  for (double s : p.seconds) sum += s;
  double best = *std::min_element(p.seconds.begin(), p.seconds.end());
  std::printf("  %-28s best %8.3f ms   mean %8.3f ms\n", p.name, best * 1e3,
              sum / static_cast<double>(p.seconds.size()) * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  std::string rfc = argc > 1 && argv[1][0] != '\0'
                        ? argv[1]
                        : std::string(KVQO_SOURCE_DIR) + "/../shared/corpus/rfc";
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  if (!fs::is_directory(rfc)) {
    std::fprintf(stderr, "no corpus folder %s\n", rfc.c_str());
    return 1;
  }
  rfc = fs::canonical(rfc).string();

  // Scratch mib directory with the three compiled modules of the corpus test.
  fs::path mib = fs::temp_directory_path() / ("kvqo-catalogue-bench-" + std::to_string(::getpid()));
  fs::create_directories(mib);
  for (const char* name : {"RFC-1212", "RFC-1215", "RFC1155-SMI"}) {
    std::ofstream((mib / (std::string(name) + ".DEFS")).string());
  }

  std::vector<platform::DirEntry> entries;
  if (platform::ListDirectory(rfc, "*.*", &entries) != 0) {
    std::fprintf(stderr, "cannot list %s\n", rfc.c_str());
    return 1;
  }
  std::vector<std::string> files;
  std::uintmax_t bytes = 0;
  for (const platform::DirEntry& e : entries) {
    if (e.is_dir) continue;
    files.push_back(platform::JoinPath(rfc, e.name));
    bytes += fs::file_size(files.back());
  }

  Phase scan{"scan (CollectModuleNames)", {}};
  Phase compiled{"LoadCompiledMib", {}};
  Phase catalogue{"catalogue (IMPORTS)", {}};
  Phase order{"compile ordering", {}};
  Phase total{"round total", {}};
  std::size_t modules = 0, catalogued = 0, levels = 0, placed = 0, left = 0;
  for (int round = 0; round < rounds; ++round) {
    ResetRunState();
    theMibChktbl.m_strMibDir = mib.string();
    theMibChktbl.m_strOutputDir = rfc;
    auto round_start = Clock::now();

    auto t = Clock::now();
    modules = 0;
    for (const std::string& file : files) {
      std::vector<std::string> names;
      if (!CollectModuleNames(file, &names)) return 1;
      modules += names.size();
    }
    scan.seconds.push_back(Seconds(t));

    t = Clock::now();
    if (!LoadCompiledMib()) return 1;
    compiled.seconds.push_back(Seconds(t));

    t = Clock::now();
    if (!LoadMibInfoFromOutputDirMibFile()) return 1;
    catalogue.seconds.push_back(Seconds(t));
    catalogued = theMibChktbl.m_mapMibInfo.size();

    t = Clock::now();
    WorkingMap map;
    CompileOrderArray array;
    GetCompileOrderArray(&map, &array);
    order.seconds.push_back(Seconds(t));
    levels = array.size();
    placed = 0;
    for (const CompileLevel& level : array) placed += level.size();
    left = map.size();
    ReleaseCompileOrder(&array, &map);

    total.seconds.push_back(Seconds(round_start));
  }
  ResetRunState();
  fs::remove_all(mib);

  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  std::printf("catalogue_bench: %s\n", rfc.c_str());
  std::printf(
      "  %zu files, %.1f MiB; %zu modules found, %zu catalogued, %zu levels, "
      "%zu placed, %zu left over; %d rounds\n",
      files.size(), static_cast<double>(bytes) / (1024.0 * 1024.0), modules, catalogued, levels,
      placed, left, rounds);
  for (const Phase* p : {&scan, &compiled, &catalogue, &order, &total}) PrintPhase(*p);
  std::printf("  scan throughput (best round)   %8.1f MiB/s\n",
              static_cast<double>(bytes) / (1024.0 * 1024.0) /
                  *std::min_element(scan.seconds.begin(), scan.seconds.end()));
  std::printf("  peak resident size             %8ld KiB\n", usage.ru_maxrss);
  return 0;
}
