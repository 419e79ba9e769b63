// libFuzzer target: the report writer over arbitrary bytes in every string it takes (the
// directories, file names, module names, reasons, compiler diagnostics, imports). Whatever
// they hold, mib-report.json is JSON that a strict parser takes, UTF-8 throughout.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/run_state.h"
#include "catalog/ordering.h"
#include "driver/run_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0x01 && parts.size() < 12) {
      parts.emplace_back();
    } else {
      parts.back().push_back(static_cast<char>(data[i]));
    }
  }
  parts.resize(12);
  ResetRunState();
  InputMibDir = parts[0];
  OutputMibDir = "/nonexistent/" + parts[1];  // nothing to list there
  WorkDir = parts[2];
  theMibChktbl.m_strMibDir = parts[3];
  const std::string& file = parts[4];
  const std::string& module = parts[5];
  const std::string& other = parts[6];
  const std::string& absent = parts[7];
  theMibChktbl.m_lstCompiledMib = {parts[8]};
  theMibChktbl.m_mapMibInfo[module];
  theMibChktbl.m_mapMibInfo[other];
  theMibChktbl.m_mapMibInfo["HELD-MIB"];

  RunReport report(false, false);
  report.OnRegularizeStart(3);
  report.OnFileDone(file, FileOutcome::kRenamed, {module + ".my"}, module, "");
  report.OnFileDone(parts[9], FileOutcome::kNotProcessed, {}, "", parts[10]);
  report.OnFileDone(file + parts[9], FileOutcome::kDivided, {module + ".my", other + ".my"}, "",
                    "");
  // A compiler line, a conversion error naming the other module, and free text.
  ModuleResult failed;
  failed.name = module;
  failed.status = ModuleStatus::kFailed;
  failed.text = file + ":7: [1] " + parts[11] + "\n2012: x\r\n      ( MIB-FILE=" + other +
                " )\r\n" + parts[11];
  failed.diagnostics = ParseDiagnostics(failed.text);
  failed.missing_defs = other;
  failed.cause = FailureCause::kMissingDefs;
  report.OnModuleDone(failed);
  ModuleResult second;
  second.name = other;
  second.status = ModuleStatus::kFailed;
  second.text = parts[11];
  second.diagnostics = ParseDiagnostics(second.text);
  report.OnModuleDone(second);
  CompileOrderArray order = {{module}, {other}};
  WorkingMap left_over;
  left_over["HELD-MIB"].m_lstImport = {absent, "HELD-MIB"};
  const std::string text = report.Render(order, left_over);
  if (text.empty()) return 0;  // out of memory
  // nlohmann's parser rejects text that is not UTF-8.
  if (!nlohmann::json::accept(text)) __builtin_trap();
  theMibChktbl.m_mapMibInfo.clear();
  return 0;
}
