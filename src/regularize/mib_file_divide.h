// Splits a file of several modules into one <module>.my per module.
#ifndef KVQO_REGULARIZE_MIB_FILE_DIVIDE_H_
#define KVQO_REGULARIZE_MIB_FILE_DIVIDE_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "regularize/mib_file_ope.h"

class CMibFileDivide : public CMibFileOpe {
 public:
  CMibFileDivide(std::string mib_file, std::string output_dir);
  ~CMibFileDivide() override;

  // OpenDivideMibFile, then DivideMibFile.
  int Execute() override;
  void PrintResult() override;
  int WriteLog() override;
  std::vector<std::string> WrittenFiles() const override;

  // Lists the files to be produced in m_lstDivideFile.
  int OpenDivideMibFile();
  // Writes one file per listed module.
  int DivideMibFile();

  // "<module>.my" per module to be written, in file order, each once; compiled modules
  // and modules whose names cannot be file names are not in it.
  std::vector<std::string> m_lstDivideFile;

 private:
  bool IsListed(const std::string& file_name) const;
  // Copies the bytes [start, pos) of `source` into `target` as one piece. `source` is
  // left at pos.
  int WritePiece(FILE* source, std::int64_t start, std::int64_t pos, const std::string& target);

  // The entries of m_lstDivideFile, for lookups in files of thousands of modules.
  std::unordered_set<std::string> m_setListed;
  // A listed module occurs more than once in the file.
  bool m_bRepeated = false;
};

#endif  // KVQO_REGULARIZE_MIB_FILE_DIVIDE_H_
