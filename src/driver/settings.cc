/*
 * Works out the run's directories from the registry and stores them in theMibChktbl.
 * ReadInstallDir tries the cluster key first and reads the main key only when the cluster key
 * cannot be opened. SetParam falls back to ProgramDir when that lookup fails or the found
 * directory has no mib subdirectory, then derives the mib, input, output, log and error paths.
 * ReadLibraryDirs reads the main key's library value on its own and splits it into a list of
 * directories.
 */
#include <string>
#include <vector>

#include "base/log.h"
#include "base/run_state.h"
#include "driver/driver.h"
#include "platform/platform.h"

namespace {

const char kClusterKey[] = "SOFTWARE\\Corvane\\Kestrane\\CurrentVersion\\Cluster";
const char kClusterValue[] = "Cluster DM FullPathName";
const char kMainKey[] = "SOFTWARE\\Corvane\\Kestrane\\CurrentVersion";
const char kMainValue[] = "DM FullPathName";
const char kLibraryValue[] = "MIB Library Path";

// Reads the installation directory. On failure returns false with the diagnostic line that
// explains why in *diag.
bool ReadInstallDir(std::string* dir, std::string* diag) {
  platform::RegKey key;
  // Once the cluster key opens, its value decides alone: a missing value fails without trying the
  // main key.
  if (platform::OpenRegistryKey(kClusterKey, &key) == 0) {
    int r = platform::QueryRegistryValue(key, kClusterValue, dir);
    if (r == 0) return true;
    *diag = StrFormat("RegQueryValueEx ret = %d FILE = %s LINE = %d", r, KVQO_HERE);
    return false;
  }
  int r = platform::OpenRegistryKey(kMainKey, &key);
  if (r != 0) {
    *diag = StrFormat("RegOpenKeyEx ret = %d FILE = %s LINE = %d", r, KVQO_HERE);
    return false;
  }
  r = platform::QueryRegistryValue(key, kMainValue, dir);
  if (r == 0) return true;
  *diag = StrFormat("RegQueryValueEx ret = %d FILE = %s LINE = %d", r, KVQO_HERE);
  return false;
}

}  // namespace

// An unopenable key and a missing value both give an empty list, with no diagnostic.
std::vector<std::string> ReadLibraryDirs() {
  platform::RegKey key;
  std::string value;
  if (platform::OpenRegistryKey(kMainKey, &key) != 0 ||
      platform::QueryRegistryValue(key, kLibraryValue, &value) != 0) {
    return {};
  }
  return platform::SplitSearchPath(value);
}

int SetParam(const std::string& input_dir, const std::string& output_dir) {
  StepTrace("Call SetParam()");
  std::string install_dir, diag;
  if (ReadInstallDir(&install_dir, &diag)) {
    // A registered directory without a mib subdirectory falls back silently.
    if (!platform::IsDirectory(platform::JoinPath(install_dir, "mib"))) install_dir = ProgramDir;
  } else {
    // The reason from ReadInstallDir is printed first, then the line naming ProgramDir as the
    // fallback.
    PrintDiag("%s", diag.c_str());
    install_dir = ProgramDir;
    PrintDiag("szBuff=%s FILE = %s LINE = %d", install_dir.c_str(), KVQO_HERE);
  }
  theMibChktbl.m_strMibDir = platform::JoinPath(install_dir, "mib");
  theMibChktbl.m_strInputDir = input_dir;
  theMibChktbl.m_strOutputDir = output_dir;
  // Both files sit in the output directory: with output "/o" they are "/o/mib.log" and
  // "/o/mib.err".
  theMibChktbl.m_strLogFile = output_dir + platform::kPathSep + "mib.log";
  theMibChktbl.m_strErrFile = output_dir + platform::kPathSep + "mib.err";
  // The five paths are printed one per line in this order, and the tests compare that order.
  if (DebugMode) {
    for (const std::string* s :
         {&theMibChktbl.m_strMibDir, &theMibChktbl.m_strInputDir, &theMibChktbl.m_strOutputDir,
          &theMibChktbl.m_strLogFile, &theMibChktbl.m_strErrFile}) {
      std::printf("%s\n", s->c_str());
    }
  }
  StepTrace("End SetParam()");
  // The result is 1 in every case; a failed lookup shows only in the printed lines and the
  // fallback directory.
  return 1;
}
