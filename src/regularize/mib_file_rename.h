// Copies a file of one module into the output directory as <module>.my.
#ifndef KVQO_REGULARIZE_MIB_FILE_RENAME_H_
#define KVQO_REGULARIZE_MIB_FILE_RENAME_H_

#include <string>

#include "regularize/mib_file_ope.h"

class CMibFileRename : public CMibFileOpe {
 public:
  // `module`, when not empty, is the file's module name as the caller has read it already.
  CMibFileRename(std::string mib_file, std::string output_dir, std::string module = "");
  ~CMibFileRename() override;

  // OpenMibFile, then CopyNewMibFile.
  int Execute() override;
  void PrintResult() override;
  int WriteLog() override;
  std::vector<std::string> WrittenFiles() const override;

  // Reads the module name (unless it is known) and sets m_strNewFileName.
  int OpenMibFile();
  // Copies the whole file as m_strNewFileName.
  int CopyNewMibFile();

  // "<module>.my"; stays empty when the module name cannot be a file name, and then
  // nothing is written or recorded.
  std::string m_strNewFileName;

 private:
  std::string known_module_;
};

#endif  // KVQO_REGULARIZE_MIB_FILE_RENAME_H_
