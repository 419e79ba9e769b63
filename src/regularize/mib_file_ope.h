// The file operations of the regularization pass. CMibFileOpe copies a file that is
// already named after its module; CMibFileDivide and CMibFileRename derive from it. The
// pass runs each through Execute, PrintResult, WriteLog, in that order.
#ifndef KVQO_REGULARIZE_MIB_FILE_OPE_H_
#define KVQO_REGULARIZE_MIB_FILE_OPE_H_

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

// mib.log for the records of the pass: opened for appending at the first one and kept open,
// each record flushed as it is written.
class RegularizeLog {
 public:
  RegularizeLog() = default;
  ~RegularizeLog();
  RegularizeLog(const RegularizeLog&) = delete;
  RegularizeLog& operator=(const RegularizeLog&) = delete;
  // Nonzero on success; RunState 3 when the file cannot be opened or written.
  int Append(const std::string& record);

 private:
  std::FILE* fp_ = nullptr;
};

class CMibFileOpe {
 public:
  // The source file's full path and the directory that receives the result.
  CMibFileOpe(std::string mib_file, std::string output_dir);
  virtual ~CMibFileOpe();
  CMibFileOpe(const CMibFileOpe&) = delete;
  CMibFileOpe& operator=(const CMibFileOpe&) = delete;

  // Nonzero on success; on failure RunState and ResultDetail are set.
  virtual int Execute();
  // The record of the operation on the console (DebugMode only).
  virtual void PrintResult();
  // The record of the operation in mib.log. Nonzero on success.
  virtual int WriteLog();

  // The file names this operation writes (or wrote) into the output directory.
  virtual std::vector<std::string> WrittenFiles() const;

  // Copies the source under its own file name into the output directory.
  int CopyMibFile();

  std::string GetMibFile() const { return m_strMibFile; }
  std::string GetOutputDir() const { return m_strOutputDir; }

  // The target already holds the source's bytes (an earlier run's result): nothing to copy.
  bool m_bInPlace = false;
  // When given, what the output directory holds, told of each file written there: a file
  // it lacks needs no lookup before it is written.
  platform::ListedNames* m_pOutputNames = nullptr;
  // When given, mib.log as the pass keeps it open; otherwise each record opens it.
  RegularizeLog* m_pLog = nullptr;

 protected:
  // Copies `from` over `target` by way of a scratch file beside the target, so that the
  // old target is replaced, never written into: it may be a link to the source itself or
  // to another file the user keeps. Returns 0 or an error number.
  int ReplaceByCopy(const std::string& from, const std::string& target);
  // Whether the output directory may hold `target`'s file name.
  bool OutputMayHold(const std::string& target) const;
  // Tells the listing of the output directory of a file written there.
  void NoteWritten(const std::string& target);
  // Copies the source into the output directory as `file_name`, replacing a file there.
  // Nonzero on success; RunState 8 on failure.
  int CopyInto(const std::string& file_name);
  // Appends `record` to mib.log. Nonzero on success; RunState 3 when the file cannot be
  // opened or written.
  int AppendToLog(const std::string& record);
  // RunState 8 for a copy that failed.
  static void ReportCopyFailure(const std::string& from, const std::string& to, int err,
                                const char* file, int line);

  std::string m_strMibFile;
  std::string m_strOutputDir;
};

// Tells the user, on standard error, that a module of `path` is not written because its
// name cannot be a file name (a path separator, "." or "..", a control byte).
void PrintUnusableModuleName(const std::string& path, const std::string& module);
// The same for a module name longer than a token (128 bytes), of which `first_bytes` are
// shown.
void PrintOverlongModuleName(const std::string& path, const std::string& first_bytes);

#endif  // KVQO_REGULARIZE_MIB_FILE_OPE_H_
