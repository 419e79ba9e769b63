// The table that the steps of a run share: the five paths of the run and the two
// catalogues (compiled modules, and the regularized modules with their imports).
#ifndef KVQO_BASE_MIB_CHKTBL_H_
#define KVQO_BASE_MIB_CHKTBL_H_

#include <map>
#include <string>
#include <vector>

// One catalogued module: the modules it imports that are not compiled, in order of first
// appearance after a FROM, each once. The module name is the key it is held under.
class CMibInfo {
 public:
  CMibInfo() = default;
  CMibInfo(const CMibInfo& other) = default;  // an independent copy of the import list
  CMibInfo& operator=(const CMibInfo& other) = default;

  std::vector<std::string> m_lstImport;
};

// The file through which a run holds its directories (in the output and in the work
// directory); no step reads it as a module.
inline constexpr const char kRunLockFileName[] = "mib.lock";

class CMibChktbl {
 public:
  std::string GetInputDir() const { return m_strInputDir; }
  std::string GetOutputDir() const { return m_strOutputDir; }
  std::string GetLogFile() const { return m_strLogFile; }
  std::string GetErrFile() const { return m_strErrFile; }
  std::string GetMibDir() const { return m_strMibDir; }

  void Clear();

  std::string m_strInputDir;
  std::string m_strOutputDir;
  std::string m_strLogFile;
  std::string m_strErrFile;
  std::string m_strMibDir;
  // Compiled-module list, in the order of loading (duplicates harmless).
  std::vector<std::string> m_lstCompiledMib;
  // Module catalogue: module name -> its imports; iterates in byte order of the names.
  std::map<std::string, CMibInfo> m_mapMibInfo;
};

#endif  // KVQO_BASE_MIB_CHKTBL_H_
