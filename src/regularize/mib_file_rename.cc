/*
 * Copies one input file, whole and unchanged, into the output directory under its module's name
 * plus ".my". Execute runs OpenMibFile, which takes the module name from the constructor or reads
 * it from the file and sets m_strNewFileName, then CopyNewMibFile. PrintResult, WriteLog and
 * WrittenFiles all read that field, so they belong after Execute. An empty m_strNewFileName marks
 * a name that cannot be a file name: each later step then does nothing and returns success.
 */
#include "regularize/mib_file_rename.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "base/log.h"
#include "base/run_state.h"
#include "platform/platform.h"
#include "scan/scanner.h"

CMibFileRename::CMibFileRename(std::string mib_file, std::string output_dir, std::string module)
    : CMibFileOpe(std::move(mib_file), std::move(output_dir)), known_module_(std::move(module)) {}

CMibFileRename::~CMibFileRename() = default;

int CMibFileRename::Execute() {
  // The && stops at the first 0, so a failed open never reaches the copy.
  return OpenMibFile() && CopyNewMibFile();
}

int CMibFileRename::OpenMibFile() {
  PrintDiag("Open Mib File = %s", m_strMibFile.c_str());
  // The whole module is scanned for its name: the caller that has done so already says it,
  // and has read the file.
  std::string name = known_module_;
  // The file is opened only when no name came from the constructor; a given name is used as it
  // stands, unread and unchecked against the file.
  if (name.empty()) {
    FILE* fp = std::fopen(m_strMibFile.c_str(), "rb");
    if (!fp) {
      ReportOpenFailure(m_strMibFile, errno, KVQO_HERE);
      return 0;
    }
    name = ReadNextModule(fp);
    std::fclose(fp);
  }
  // Cleared first, so a refused name leaves the field empty even if it was set by an earlier call.
  m_strNewFileName.clear();
  if (!IsUsableModuleName(name)) {
    PrintUnusableModuleName(m_strMibFile, name);
    // A refused name still returns 1: the file is left out with a message and the pass goes on.
    return 1;
  }
  m_strNewFileName = name + ".my";
  return 1;
}

int CMibFileRename::CopyNewMibFile() {
  if (m_strNewFileName.empty()) return 1;
  return CopyInto(m_strNewFileName);
}

void CMibFileRename::PrintResult() {
  if (m_strNewFileName.empty()) return;
  PrintDiag("Change File Name : %s --> %s\n\n", GetFileName(m_strMibFile).c_str(),
            m_strNewFileName.c_str());
}

int CMibFileRename::WriteLog() {
  if (m_strNewFileName.empty()) return 1;
  return AppendToLog(StrFormat("Change File Name : %s --> %s\n", GetFileName(m_strMibFile).c_str(),
                               m_strNewFileName.c_str()) +
                     "\n");
}

std::vector<std::string> CMibFileRename::WrittenFiles() const {
  if (m_strNewFileName.empty()) return {};
  return {m_strNewFileName};
}
