// Time and peak memory of the regularization pass on a real MIB set (the rfc and juniper
// folders of the corpus merged into one directory), and of dividing one synthetic file of
// many modules at two sizes: the divide's memory must not grow with the file.
//
//   regularize_bench [corpus-dir] [megabytes]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "regularize/mib_file_divide.h"
#include "regularize/regularize.h"

namespace fs = std::filesystem;

namespace {

// Peak resident set size of this process in KiB (VmHWM), or -1.
long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Starts a new peak from the present resident size.
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

fs::path MakeScratch() {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path dir = fs::temp_directory_path() / ("kvqo-bench-" + std::to_string(stamp));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void UseDirs(const fs::path& in, const fs::path& out) {
  ResetRunState();
  theMibChktbl.m_strInputDir = in.string();
  theMibChktbl.m_strOutputDir = out.string();
  theMibChktbl.m_strLogFile = (out / "mib.log").string();
  theMibChktbl.m_lstCompiledMib = {"SNMPv2-SMI", "SNMPv2-TC",   "SNMPv2-CONF",
                                   "SNMPv2-MIB", "RFC1155-SMI", "IANAifType-MIB"};
}

void BenchCorpus(const fs::path& corpus, const fs::path& scratch) {
  const fs::path in = scratch / "corpus";
  const fs::path out = in / "out";
  fs::create_directories(out);
  std::size_t files = 0;
  std::uintmax_t bytes = 0;
  for (const char* set : {"rfc", "juniper"}) {
    for (const auto& e : fs::directory_iterator(corpus / set)) {
      fs::path to = in / e.path().filename();
      if (fs::exists(to)) to += std::string(".") + set;
      fs::copy_file(e.path(), to);
      ++files;
      bytes += fs::file_size(to);
    }
  }
  UseDirs(in, out);
  ResetPeak();
  const auto start = std::chrono::steady_clock::now();
  const int ok = RegularizesMibFile();
  const double secs = Seconds(start);
  std::size_t produced = 0;
  for (const auto& e : fs::directory_iterator(out)) produced += e.path().extension() == ".my";
  std::printf(
      "pass   rfc+juniper: %zu files, %.1f MB -> %zu .my files: %.3f s, peak RSS %ld KiB"
      " (result %d, RunState %d)\n",
      files, bytes / 1e6, produced, secs, PeakKiB(), ok, RunState);
}

// One file of `megabytes` MB made of modules of `objects` objects (about 290 bytes each)
// with comments and DESCRIPTION texts that hold the words the scan must not take as module
// boundaries.
std::size_t WriteSynthetic(const fs::path& path, std::size_t megabytes, int objects) {
  std::FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return 0;
  std::size_t modules = 0;
  long written = 0;
  const long target = static_cast<long>(megabytes) * 1000 * 1000;
  while (written < target) {
    written += std::fprintf(fp,
                            "-- synthetic module %zu\r\n"
                            "SYN%06zu-MIB DEFINITIONS ::= BEGIN\r\n"
                            "IMPORTS OBJECT-TYPE, Integer32 FROM SNMPv2-SMI;\r\n",
                            modules, modules);
    for (int i = 0; i < objects; ++i) {
      written += std::fprintf(fp,
                              "synObject%d OBJECT-TYPE\r\n"
                              "    SYNTAX      Integer32\r\n"
                              "    MAX-ACCESS  read-only\r\n"
                              "    STATUS      current\r\n"
                              "    DESCRIPTION\r\n"
                              "        \"A counter of things. The words END, DEFINITIONS and --\r\n"
                              "        in this text do not end or open anything.\"\r\n"
                              "    ::= { synObjects %d }  -- object %d\r\n\r\n",
                              i, i + 1, i);
    }
    written += std::fprintf(fp, "END\r\n\r\n");
    ++modules;
  }
  std::fclose(fp);
  return modules;
}

void BenchDivide(const fs::path& scratch, std::size_t megabytes, int objects) {
  const fs::path in = scratch / ("divide-in-" + std::to_string(megabytes));
  const fs::path out = scratch / ("divide-out-" + std::to_string(megabytes));
  fs::create_directories(in);
  fs::create_directories(out);
  const fs::path file = in / "synthetic.mib";
  const std::size_t modules = WriteSynthetic(file, megabytes, objects);
  UseDirs(in, out);
  ResetPeak();
  const long before = PeakKiB();
  const auto start = std::chrono::steady_clock::now();
  int ok = 0;
  std::size_t listed = 0;
  {
    CMibFileDivide divide(file.string(), out.string());
    ok = divide.Execute() && divide.WriteLog();
    listed = divide.m_lstDivideFile.size();
  }
  const double secs = Seconds(start);
  std::printf(
      "divide %4zu MB, %6zu modules (%zu written): %.3f s, %.1f MB/s, peak RSS %ld KiB"
      " (at start %ld KiB, result %d)\n",
      megabytes, modules, listed, secs, megabytes / secs, PeakKiB(), before, ok);
  fs::remove_all(in);
  fs::remove_all(out);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path corpus =
      argc > 1 ? fs::path(argv[1]) : fs::path(KVQO_SOURCE_DIR) / ".." / "shared" / "corpus";
  const std::size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 200;
  const fs::path scratch = MakeScratch();
  if (fs::is_directory(corpus / "rfc") && fs::is_directory(corpus / "juniper")) {
    BenchCorpus(corpus, scratch);
  } else {
    std::printf("pass   skipped: no corpus at %s\n", corpus.c_str());
  }
  // Memory may grow with the number of modules (their names are listed), never with the
  // bytes: compare a tenth of the size, and the full size with few large modules.
  BenchDivide(scratch, megabytes / 10 ? megabytes / 10 : 1, 60);
  BenchDivide(scratch, megabytes, 60);
  BenchDivide(scratch, megabytes, 6000);
  fs::remove_all(scratch);
  return 0;
}
