/*
 * Holds the plain file operation of the regularization pass and the parts its derived operations
 * share. A source is copied under its own name into the output directory through a scratch file
 * beside the target, then renamed over it. Records go to mib.log either through a RegularizeLog
 * the pass keeps open or through one opened for a single record. Every failure is put into
 * RunState with a diagnostic line. Module names that cannot become file names are reported with
 * their control bytes escaped.
 */
#include "regularize/mib_file_ope.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "base/log.h"
#include "base/run_state.h"
#include "platform/platform.h"
#include "res/ui_texts.h"
#include "scan/scanner.h"

CMibFileOpe::CMibFileOpe(std::string mib_file, std::string output_dir)
    : m_strMibFile(std::move(mib_file)), m_strOutputDir(std::move(output_dir)) {}

CMibFileOpe::~CMibFileOpe() = default;

// The base operation only copies; derived operations override this to divide or rename.
int CMibFileOpe::Execute() {
  return CopyMibFile();
}

// The plain copy has no record to show.
void CMibFileOpe::PrintResult() {}

RegularizeLog::~RegularizeLog() {
  if (fp_ != nullptr) std::fclose(fp_);  // every record was flushed and checked
}

// The log path is read from theMibChktbl on every call but used only at the first open, so a later
// change of path does not reopen the file. A failed open leaves fp_ null, so the next record tries
// to open it again.
int RegularizeLog::Append(const std::string& record) {
  const std::string log_file = theMibChktbl.GetLogFile();
  if (fp_ == nullptr) {
    fp_ = std::fopen(log_file.c_str(), "a");
    if (fp_ == nullptr) {
      ReportOpenFailure(log_file, errno, KVQO_HERE);
      return 0;
    }
  }
  // Cleared so that a write failure that sets no errno is not reported with a stale number.
  errno = 0;
  std::fputs(record.c_str(), fp_);
  if (std::fflush(fp_) != 0 || std::ferror(fp_) != 0) {
    ReportOpenFailure(log_file, ErrnoOr(EIO), KVQO_HERE);
    return 0;
  }
  return 1;
}

// Without a shared log, a local RegularizeLog opens mib.log, appends the record and closes it when
// it goes out of scope.
int CMibFileOpe::AppendToLog(const std::string& record) {
  if (m_pLog != nullptr) return m_pLog->Append(record);
  RegularizeLog once;
  return once.Append(record);
}

// A plain copy writes no record, so mib.log is neither opened nor created.
int CMibFileOpe::WriteLog() {
  return 1;
}

int CMibFileOpe::CopyMibFile() {
  return CopyInto(GetFileName(m_strMibFile));
}

int CMibFileOpe::CopyInto(const std::string& file_name) {
  const std::string target = platform::JoinPath(m_strOutputDir, file_name);
  PrintDiag("CopyFile %s to %s", m_strMibFile.c_str(), target.c_str());
  // When the target already holds the source's bytes, the copy is skipped and counts as success.
  int err = m_bInPlace ? 0 : ReplaceByCopy(m_strMibFile, target);
  if (err != 0) {
    ReportCopyFailure(m_strMibFile, target, err, KVQO_HERE);
    return 0;
  }
  return 1;
}

// With no listing every name counts as possibly present, so each lookup is made.
bool CMibFileOpe::OutputMayHold(const std::string& target) const {
  return m_pOutputNames == nullptr || m_pOutputNames->MayHold(platform::FileNamePart(target));
}

void CMibFileOpe::NoteWritten(const std::string& target) {
  if (m_pOutputNames != nullptr) m_pOutputNames->Add(platform::FileNamePart(target));
}

int CMibFileOpe::ReplaceByCopy(const std::string& from, const std::string& target) {
  // Compared before copying: a rerun over unchanged inputs writes nothing.
  if (OutputMayHold(target) && HoldsSameBytes(target, from)) return 0;
  const std::string scratch = ScratchFileName(target);
  // Where the listing has no scratch file the copy needs no look for one first; one that
  // came since is a leftover, or a link we must not write through, as below.
  int err =
      OutputMayHold(scratch) ? platform::kErrFileExists : platform::CopyFileToNew(from, scratch);
  if (err == platform::kErrFileExists) {
    platform::RemoveFile(scratch);
    err = platform::CopyFileReplacing(from, scratch);
  }
  // The rename replaces the target entry itself, so a link at the target is swapped out and never
  // written through.
  if (err == 0) err = platform::RenameFile(scratch, target);
  // Any failure, at the copy or at the rename, removes the scratch file, so no partial file is
  // left in the output directory.
  if (err != 0) platform::RemoveFile(scratch);
  if (err == 0) NoteWritten(target);
  return err;
}

// The detail reads "from=<from>,to=<to>,err=<n>: <text>", and the diagnostic line adds the
// reporting source file and line.
void CMibFileOpe::ReportCopyFailure(const std::string& from, const std::string& to, int err,
                                    const char* file, int line) {
  SetRunFailure(kRunFileCopy, "from=%s,to=%s,%s", from.c_str(), to.c_str(),
                ErrorNumberText(err).c_str());
  PrintDiag("CopyFile %s %s errcode = %d FILE = %s LINE = %d", from.c_str(), to.c_str(), err, file,
            line);
}

namespace {

// A module name comes from the file's text: show control bytes rather than send them to
// the terminal.
std::string ShownModuleName(const std::string& module) {
  std::string shown;
  for (unsigned char c : module) {
    // Bytes below 0x20 and 0x7F are escaped, so "A\x01Z" is shown as A\x01Z. Bytes from 0x80 up
    // pass unchanged.
    if (c < 0x20 || c == 0x7F) {
      shown += StrFormat("\\x%02X", c);
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

}  // namespace

void PrintUnusableModuleName(const std::string& path, const std::string& module) {
  PrintError(StrFormat(LoadUiText(UiText::kNotProcessedUnusableName).c_str(),
                       CopyFileNamePart(path).c_str(), ShownModuleName(module).c_str()));
}

void PrintOverlongModuleName(const std::string& path, const std::string& first_bytes) {
  PrintError(StrFormat(LoadUiText(UiText::kNotProcessedNameTooLong).c_str(),
                       CopyFileNamePart(path).c_str(), ShownModuleName(first_bytes).c_str()));
}

// This is the same name that CopyMibFile writes into the output directory.
std::vector<std::string> CMibFileOpe::WrittenFiles() const {
  return {GetFileName(m_strMibFile)};
}
