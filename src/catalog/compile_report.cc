/*
 * Compiles the modules level by level, in the order given by the compile-order array, and writes
 * the outcome to the log file and the error file. Each name is compiled from <name>.my in the
 * output directory to <name>.DEFS in the work directory. Each result is logged as [OK] or [NG],
 * and failures and warnings are appended as blocks to the error file. Modules left in the working
 * map are then listed under "Undefined Mib" with the imports that held them back. The log is
 * opened once in append mode, and the error file is reopened for each block.
 */
#include "catalog/compile_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "compile/compile_driver.h"
#include "driver/log.h"
#include "driver/run_state.h"
#include "scan/scanner.h"

namespace {

constexpr const char* kRule = "----------------------------------------------------------";

// Appends one module's block to mib.err. A file that cannot be opened loses the block and
// the run goes on.
void AppendErrorBlock(const std::string& err_file, const std::string& name, const char* text) {
  // Binary append mode writes the "\r\n" line ends byte for byte after any existing blocks.
  FILE* fp = std::fopen(err_file.c_str(), "ab");
  if (fp == nullptr) return;
  std::fprintf(fp, "[%s]\r\n", name.c_str());
  std::fprintf(fp, "%s\r\n", text);
  std::fprintf(fp, "%s\r\n", kRule);
  std::fflush(fp);
  std::fclose(fp);
}

void WriteSectionHeader(FILE* fp, const std::string& title) {
  std::fprintf(fp, "%s\n", kRule);
  std::fprintf(fp, "                      %s\n", title.c_str());
  std::fprintf(fp, "%s\n", kRule);
}

}  // namespace

int CreateCompileOrderFile(const CompileOrderArray& array, const WorkingMap& map) {
  const std::string log_file = theMibChktbl.GetLogFile();
  const std::string err_file = theMibChktbl.GetErrFile();
  StepTrace("Call CreateCompileOrderFile()");

  FILE* report = std::fopen(log_file.c_str(), "a");
  // Without the log file nothing is compiled: the run is marked failed with kRunFileOpen and 0 is
  // returned.
  if (report == nullptr) {
    int e = errno;
    SetRunFailure(kRunFileOpen, "file=%s, err=%d", log_file.c_str(), e);
    PrintDiag("fopen File = %s errno = %d FILE = %s LINE = %d", log_file.c_str(), e, KVQO_HERE);
    return 0;
  }

  // The buffers are zeroed before each module so that no text from the previous compile can show
  // up in this module's block.
  std::vector<char> message(kErrorTextSize);
  std::vector<char> load_trace(kErrorTextSize);
  int level_number = 0;
  for (const CompileLevel& level : array) {
    ++level_number;
    WriteSectionHeader(report, StrFormat("Compile No.%d", level_number));
    for (const std::string& name : level) {
      std::fill(message.begin(), message.end(), '\0');
      std::fill(load_trace.begin(), load_trace.end(), '\0');
      // ConvertWarning is a global that is read after the compile, so it is cleared first to keep
      // an earlier module's warning from applying.
      ConvertWarning = 0;
      int result;
      if (IsUsableModuleName(name)) {
        const std::string source =
            StrFormat("%s%c%s.my", OutputMibDir.c_str(), platform::kPathSep, name.c_str());
        const std::string defs =
            StrFormat("%s%c%s.DEFS", WorkDir.c_str(), platform::kPathSep, name.c_str());
        result = KvMibExMosyV2(source.c_str(), defs.c_str(), message.data(), load_trace.data());
      } else {
        // A name that is no plain file name would lead outside the output directory.
        SetErrorText(message.data(),
                     StrFormat("%s: the module name cannot be used as a file name", name.c_str()));
        result = kCompileParameterError;
      }
      // 0 is success. A success with ConvertWarning set to 1 still gets an error block, for its
      // warning text.
      if (result == 0) {
        std::fprintf(report, "%s [OK]\n", name.c_str());
        std::fflush(report);
        if (ConvertWarning == 1) AppendErrorBlock(err_file, name, message.data());
      } else {
        std::fprintf(report, "%s [NG]\n", name.c_str());
        AppendErrorBlock(err_file, name, message.data());
      }
    }
    std::fprintf(report, "\n\n");
  }

  if (!map.empty()) {
    WriteSectionHeader(report, "Undefined Mib");
    // What is left in the map are the modules never placed, each listed with the imports it still
    // lacks.
    for (const auto& [name, info] : map) {
      std::fprintf(report, "Undefined --> %s\n", name.c_str());
      for (const std::string& import : info.m_lstImport) {
        std::fprintf(report, "Not Found     +-> %s\n", import.c_str());
      }
      std::fprintf(report, "\n");
    }
  }

  std::fclose(report);
  StepTrace("End CreateCompileOrderFile()");
  return 1;
}
