#include "regularize/mib_file_divide.h"

#include <cerrno>
#include <unordered_map>
#include <utility>

#include "base/log.h"
#include "base/run_state.h"
#include "catalog/catalogue.h"
#include "platform/platform.h"
#include "scan/scanner.h"

namespace {

// Pieces are copied through this much memory whatever the size of the file.
constexpr std::size_t kCopyBufferSize = 1 << 16;

}  // namespace

CMibFileDivide::CMibFileDivide(std::string mib_file, std::string output_dir)
    : CMibFileOpe(std::move(mib_file), std::move(output_dir)) {}

CMibFileDivide::~CMibFileDivide() = default;

int CMibFileDivide::Execute() {
  return OpenDivideMibFile() && DivideMibFile();
}

bool CMibFileDivide::IsListed(const std::string& file_name) const {
  return m_setListed.count(file_name) != 0;
}

int CMibFileDivide::OpenDivideMibFile() {
  PrintDiag("Open Divide Mib File = %s", m_strMibFile.c_str());
  FILE* fp = std::fopen(m_strMibFile.c_str(), "rb");
  if (!fp) {
    ReportOpenFailure(m_strMibFile, errno, KVQO_HERE);
    return 0;
  }
  for (;;) {
    const std::string name = ReadNextModule(fp);
    if (name.empty()) break;
    PrintDiag("MibDefinitions = %s", name.c_str());
    if (IsCompiledModule(name)) continue;
    if (!IsUsableModuleName(name)) {
      PrintUnusableModuleName(m_strMibFile, name);
      continue;
    }
    std::string file_name = name + ".my";
    if (m_setListed.insert(file_name).second) {
      m_lstDivideFile.push_back(std::move(file_name));
    } else {
      m_bRepeated = true;
    }
  }
  std::fclose(fp);
  return 1;
}

int CMibFileDivide::DivideMibFile() {
  PrintDiag("Divide Mib File = %s", m_strMibFile.c_str());
  FILE* fp = std::fopen(m_strMibFile.c_str(), "rb");
  if (!fp) {
    ReportOpenFailure(m_strMibFile, errno, KVQO_HERE);
    return 0;
  }
  // A module that occurs again later in the file is replaced by that later piece, so
  // only the last piece of each name is written: a file of one module repeated a million
  // times costs one write, not a million. Without repeats every listed piece is written
  // and the extra pass is saved.
  std::unordered_map<std::string, std::size_t> last_piece;
  std::size_t piece = 0;
  if (m_bRepeated) {
    for (std::string name = ReadModuleName(fp); !name.empty(); name = ReadModuleName(fp), ++piece) {
      FindToken(fp, "END");
      std::string file_name = name + ".my";
      if (IsListed(file_name)) last_piece[std::move(file_name)] = piece;
    }
    if (platform::SeekFile(fp, 0) != 0) {
      ReportCopyFailure(m_strMibFile, m_strOutputDir, ErrnoOr(EIO), KVQO_HERE);
      std::fclose(fp);
      return 0;
    }
    std::clearerr(fp);
  }

  // 64-bit offsets: a file of more than 2 GiB is divided like any other.
  std::int64_t start = 0;
  piece = 0;
  std::string name = ReadModuleName(fp);
  for (; !name.empty(); ++piece) {
    FindToken(fp, "END");  // at the end of input the module runs to the end of the file
    errno = 0;
    const std::int64_t pos = platform::TellFile(fp);
    if (pos < 0) {
      ReportCopyFailure(m_strMibFile, m_strOutputDir, ErrnoOr(EIO), KVQO_HERE);
      std::fclose(fp);
      return 0;
    }
    const std::string file_name = name + ".my";
    const auto last = last_piece.find(file_name);
    const bool write =
        m_bRepeated ? last != last_piece.end() && last->second == piece : IsListed(file_name);
    if (write) {
      const std::string target = platform::JoinPath(m_strOutputDir, file_name);
      PrintDiag("OutPutFile = %s", target.c_str());
      if (!WritePiece(fp, start, pos, target)) {
        std::fclose(fp);
        return 0;
      }
    }
    start = pos;
    name = ReadModuleName(fp);
  }
  std::fclose(fp);
  return 1;
}

int CMibFileDivide::WritePiece(FILE* source, std::int64_t start, std::int64_t pos,
                               const std::string& target) {
  // Written under a scratch name and moved into place: an existing target may be a link
  // to the very file being divided, which truncating would destroy.
  const std::string scratch = ScratchFileName(target);
  if (OutputMayHold(scratch)) platform::RemoveFile(scratch);
  FILE* out = std::fopen(scratch.c_str(), "wb");
  if (!out) {
    ReportOpenFailure(target, errno, KVQO_HERE);
    return 0;
  }
  int err = 0;
  errno = 0;
  if (platform::SeekFile(source, start) != 0) err = ErrnoOr(EIO);
  // All bytes of the range but the last go out unchanged; the last one is the delimiter
  // after END (or the file's last byte) and is dropped when it is a line end, since
  // every piece ends in CR LF.
  std::int64_t remaining = pos - start - 1;
  static_assert(kCopyBufferSize > 0);
  char buffer[kCopyBufferSize];
  while (err == 0 && remaining > 0) {
    const std::size_t want = remaining < static_cast<std::int64_t>(sizeof buffer)
                                 ? static_cast<std::size_t>(remaining)
                                 : sizeof buffer;
    const std::size_t got = std::fread(buffer, 1, want, source);
    if (got != want) {
      err = ErrnoOr(EIO);
    } else if (std::fwrite(buffer, 1, got, out) != got) {
      err = ErrnoOr(EIO);
    }
    remaining -= static_cast<std::int64_t>(got);
  }
  if (err == 0 && pos > start) {
    const int last = std::fgetc(source);
    if (last == EOF) {
      err = ErrnoOr(EIO);
    } else if (last != '\r' && last != '\n') {
      std::fputc(last, out);
    }
  }
  if (err == 0) std::fwrite("\r\n", 1, 2, out);
  if (err == 0 && (std::fflush(out) != 0 || std::ferror(out))) err = ErrnoOr(EIO);
  if (std::fclose(out) != 0 && err == 0) err = ErrnoOr(EIO);
  if (err == 0) {
    err = OutputMayHold(target) ? MoveIntoPlace(scratch, target)
                                : platform::RenameFile(scratch, target);
  }
  if (err == 0) NoteWritten(target);
  if (err != 0) {
    platform::RemoveFile(scratch);
    ReportCopyFailure(m_strMibFile, target, err, KVQO_HERE);
    // Leave the source where the scan expects it.
    platform::SeekFile(source, pos);
    return 0;
  }
  return 1;
}

void CMibFileDivide::PrintResult() {
  PrintDiag("Divide Mib File : %s\n", GetFileName(m_strMibFile).c_str());
  for (const std::string& file_name : m_lstDivideFile) {
    PrintDiag("                 +-> %s\n", file_name.c_str());
  }
  PrintDiag("\n");
}

int CMibFileDivide::WriteLog() {
  std::string record = StrFormat("Divide Mib File : %s\n", GetFileName(m_strMibFile).c_str());
  for (const std::string& file_name : m_lstDivideFile) {
    record += StrFormat("                 +-> %s\n", file_name.c_str());
  }
  return AppendToLog(record + "\n");
}

std::vector<std::string> CMibFileDivide::WrittenFiles() const {
  return m_lstDivideFile;
}
