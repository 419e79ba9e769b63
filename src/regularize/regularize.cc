#include "regularize/regularize.h"

#include <memory>
#include <vector>

#include "catalog/catalogue.h"
#include "base/log.h"
#include "base/run_state.h"
#include "platform/platform.h"
#include "regularize/mib_file_divide.h"
#include "regularize/mib_file_ope.h"
#include "regularize/mib_file_rename.h"
#include "scan/scanner.h"

int GetOperationMode(const std::string& path, int& OperationMode) {
  std::vector<std::string> names;
  // Two names are enough to tell a file to divide.
  if (!CollectModuleNames(path, &names, 2)) return 0;
  if (names.empty()) {
    PrintError(
        StrFormat("%s is not processed because \"Definition phrase\" doesn't exist in "
                  "the file.",
                  CopyFileNamePart(path).c_str()));
    return 0;
  }
  if (names.size() >= 2) {
    // Which of them are compiled, or named twice, is the divide's business.
    OperationMode = MODE_DIVIDE;
    return 1;
  }
  const std::string& name = names.front();
  if (IsCompiledModule(name)) {
    OperationMode = MODE_SKIP;
    return 1;
  }
  if (!IsUsableModuleName(name)) {
    PrintUnusableModuleName(path, name);
    return 0;
  }
  OperationMode = GetFileName(path) == name + ".my" ? MODE_COPY : MODE_RENAME;
  return 1;
}

int RegularizesMibFile() {
  const std::string input_dir = theMibChktbl.GetInputDir();
  const std::string output_dir = theMibChktbl.GetOutputDir();
  StepTrace("Call RegularizesMibFile()");

  std::vector<platform::DirEntry> entries;
  const int err = platform::ListDirectory(input_dir, "*.*", &entries);
  if (err != 0) {
    SetRunFailure(kRunDirectoryList, "directory=%s, err=%u", input_dir.c_str(),
                  static_cast<unsigned>(err));
    PrintDiag("FindFirstFile Open Dir = %s errcode = %d FILE = %s LINE = %d",
              platform::JoinPath(input_dir, "*.*").c_str(), err, KVQO_HERE);
    return 0;
  }
  platform::RemoveFile(theMibChktbl.GetLogFile());  // missing is fine

  for (const platform::DirEntry& entry : entries) {
    if (entry.is_dir || entry.name == "." || entry.name == ".." || entry.name == "out") {
      continue;
    }
    const std::string path = platform::JoinPath(input_dir, entry.name);
    if (entry.is_special) {
      // A FIFO or device would block the pass or never end.
      PrintError(
          StrFormat("%s is not processed because it is not a regular file.", entry.name.c_str()));
      continue;
    }
    int mode = MODE_COPY;
    if (!GetOperationMode(path, mode)) continue;
    PrintDiag("OperationMode = %d", mode);

    std::unique_ptr<CMibFileOpe> ope;
    switch (mode) {
      case MODE_COPY:
        ope = std::make_unique<CMibFileOpe>(path, output_dir);
        break;
      case MODE_RENAME:
        ope = std::make_unique<CMibFileRename>(path, output_dir);
        break;
      case MODE_DIVIDE:
        ope = std::make_unique<CMibFileDivide>(path, output_dir);
        break;
      default:
        continue;
    }
    if (!ope->Execute()) return 0;
    ope->PrintResult();
    if (!ope->WriteLog()) return 0;
  }
  StepTrace("End RegularizesMibFile()");
  return 1;
}
