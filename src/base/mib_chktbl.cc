/*
 * Clear empties the table's paths, compiled-module list and module-info map for reuse.
 */
#include "base/mib_chktbl.h"

void CMibChktbl::Clear() {
  m_strInputDir.clear();
  m_strOutputDir.clear();
  m_strLogFile.clear();
  m_strErrFile.clear();
  m_strMibDir.clear();
  m_lstCompiledMib.clear();
  m_mapMibInfo.clear();
}
