#include "regularize/regularize.h"

#include <map>
#include <memory>
#include <vector>

#include "base/log.h"
#include "base/run_state.h"
#include "catalog/catalogue.h"
#include "platform/platform.h"
#include "regularize/mib_file_divide.h"
#include "regularize/mib_file_ope.h"
#include "regularize/mib_file_rename.h"
#include "res/ui_texts.h"
#include "scan/scanner.h"

int GetOperationMode(const std::string& path, int& OperationMode, std::string* module,
                     std::string* reason) {
  std::vector<std::string> names;
  auto left_out = [reason](const char* why) {
    if (reason != nullptr) *reason = why;
    return 0;
  };
  // Two names are enough to tell a file to divide.
  if (!CollectModuleNames(path, &names, 2)) return left_out("cannot be read");
  if (names.empty()) {
    // A name too long to be a token hides its header from the search: the file has one,
    // and the name is what is wrong.
    const std::string overlong = OverlongModuleName(path);
    if (!overlong.empty()) {
      PrintOverlongModuleName(path, overlong);
      return left_out("module name unusable as a file name");
    }
    PrintError(StrFormat(LoadUiText(UiText::kNotProcessedNoPhrase).c_str(),
                         CopyFileNamePart(path).c_str()));
    return left_out("no module header");
  }
  if (names.size() >= 2) {
    // Which of them are compiled, or named twice, is the divide's business.
    OperationMode = MODE_DIVIDE;
    return 1;
  }
  const std::string& name = names.front();
  if (module != nullptr) *module = name;
  if (IsCompiledModule(name)) {
    OperationMode = MODE_SKIP;
    return 1;
  }
  if (!IsUsableModuleName(name)) {
    PrintUnusableModuleName(path, name);
    return left_out("module name unusable as a file name");
  }
  OperationMode = GetFileName(path) == name + ".my" ? MODE_COPY : MODE_RENAME;
  return 1;
}

namespace {

// Says that the module `module` of the input file `earlier` is not compiled because the
// later file `later` defines it too and its copy replaced the earlier one.
void ReportReplacedModule(const std::string& earlier, const std::string& module,
                          const std::string& later, RegularizeObserver* observer) {
  PrintError(StrFormat(LoadUiText(UiText::kNotProcessedDefinedAgain).c_str(), earlier.c_str(),
                       module.c_str(), later.c_str(), later.c_str()));
  if (observer != nullptr) observer->OnModuleReplaced(earlier, module, later);
}

}  // namespace

int RegularizesMibFile(RegularizeObserver* observer, const KnownSources* known,
                       std::set<std::string>* copied) {
  const std::string input_dir = theMibChktbl.GetInputDir();
  const std::string output_dir = theMibChktbl.GetOutputDir();
  StepTrace("Call RegularizesMibFile()");

  std::vector<platform::DirEntry> entries;
  const int err = platform::ListDirectory(input_dir, "*.*", &entries);
  if (err != 0) {
    SetRunFailure(kRunDirectoryList, "directory=%s, %s", input_dir.c_str(),
                  ErrorNumberText(err).c_str());
    PrintDiag("FindFirstFile Open Dir = %s errcode = %d FILE = %s LINE = %d",
              platform::JoinPath(input_dir, "*.*").c_str(), err, KVQO_HERE);
    return 0;
  }
  platform::RemoveFile(theMibChktbl.GetLogFile());  // missing is fine
  // mib.err grows across runs, as a regular file only: a FIFO of that name would block the
  // first block's append for ever, a device swallow the blocks. It is removed (a link to it,
  // not what the link leads to) as mib.log is.
  platform::FileStat err_file;
  if (platform::StatFile(theMibChktbl.GetErrFile(), &err_file) == 0 && err_file.is_special) {
    platform::RemoveFile(theMibChktbl.GetErrFile());
  }

  auto is_file = [](const platform::DirEntry& entry) {
    return !(entry.is_dir || entry.name == "." || entry.name == ".." || entry.name == "out");
  };
  int files = 0;
  for (const platform::DirEntry& entry : entries) files += is_file(entry) ? 1 : 0;
  if (observer != nullptr) observer->OnRegularizeStart(files);
  // The input file that wrote each .my file so far: a later file that writes the same one
  // replaces the module of the earlier file, which is then not compiled.
  std::map<std::string, std::string> writer_of;
  platform::ListedNames output_names;
  output_names.Read(output_dir);
  RegularizeLog log;
  int index = 0;
  for (const platform::DirEntry& entry : entries) {
    if (!is_file(entry)) continue;
    if (observer != nullptr) observer->OnFileStart(++index, entry.name);
    const std::string path = platform::JoinPath(input_dir, entry.name);
    if (entry.is_special) {
      // A FIFO or device would block the pass or never end.
      PrintError(
          StrFormat(LoadUiText(UiText::kNotProcessedNotRegular).c_str(), entry.name.c_str()));
      if (observer != nullptr) {
        observer->OnFileDone(entry.name, FileOutcome::kNotProcessed, {}, "", "not a regular file");
      }
      continue;
    }
    int mode = MODE_COPY;
    std::string module, reason;
    const std::string held = known != nullptr ? known->ModuleHeldBy(path, output_dir) : "";
    const bool in_place = !held.empty() && !IsCompiledModule(held);
    if (in_place) {
      module = held;
      mode = GetFileName(path) == held + ".my" ? MODE_COPY : MODE_RENAME;
    } else if (!GetOperationMode(path, mode, &module, &reason)) {
      if (observer != nullptr) {
        observer->OnFileDone(entry.name, FileOutcome::kNotProcessed, {}, module, reason);
      }
      continue;
    }
    PrintDiag("OperationMode = %d", mode);

    std::unique_ptr<CMibFileOpe> ope;
    switch (mode) {
      case MODE_COPY:
        ope = std::make_unique<CMibFileOpe>(path, output_dir);
        break;
      case MODE_RENAME:
        ope = std::make_unique<CMibFileRename>(path, output_dir, module);
        break;
      case MODE_DIVIDE:
        ope = std::make_unique<CMibFileDivide>(path, output_dir);
        break;
      default:
        if (observer != nullptr) {
          observer->OnFileDone(entry.name, FileOutcome::kInstalled, {}, module, "");
        }
        continue;
    }
    ope->m_bInPlace = in_place;
    ope->m_pOutputNames = &output_names;
    ope->m_pLog = &log;
    if (!ope->Execute()) return 0;
    ope->PrintResult();
    if (!ope->WriteLog()) return 0;
    const std::vector<std::string> written = ope->WrittenFiles();
    if (observer != nullptr) {
      constexpr FileOutcome kOutcome[] = {FileOutcome::kCopied, FileOutcome::kRenamed,
                                          FileOutcome::kDivided};
      observer->OnFileDone(entry.name, kOutcome[mode], written, module, "");
    }
    for (const std::string& file : written) {
      std::string& writer = writer_of[file];
      if (!writer.empty() && writer != entry.name) {
        ReportReplacedModule(writer, platform::StripExtension(file), entry.name, observer);
      }
      writer = entry.name;
      // A later file that divides replaces the copy of an earlier one.
      if (copied != nullptr) {
        const std::string written_module = platform::StripExtension(file);
        if (mode == MODE_DIVIDE) {
          copied->erase(written_module);
        } else {
          copied->insert(written_module);
        }
      }
    }
  }
  StepTrace("End RegularizesMibFile()");
  return 1;
}
