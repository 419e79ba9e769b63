#include "regularize/library.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "base/log.h"
#include "base/run_state.h"
#include "catalog/catalogue.h"
#include "platform/platform.h"
#include "regularize/mib_file_divide.h"
#include "regularize/mib_file_ope.h"
#include "regularize/mib_file_rename.h"
#include "scan/scanner.h"
#include "tables/module_renames.h"

namespace {

struct LibraryFile {
  std::string dir;
  std::string name;
  std::vector<std::string> modules;  // in file order
};

// Where each module of the libraries is defined: the first library that defines it, and in
// it the first file in name order. Read only when some import is missing.
class LibraryIndex {
 public:
  explicit LibraryIndex(const std::vector<std::string>& dirs) {
    for (const std::string& dir : dirs) Add(dir);
  }
  // The file that defines `module`, or nullptr.
  const LibraryFile* Find(const std::string& module) const {
    auto it = where_.find(module);
    return it == where_.end() ? nullptr : &files_[it->second];
  }
  // The other files of the same library that define `module` too, in name order.
  std::vector<std::string> Others(const std::string& module) const {
    auto it = others_.find(module);
    return it == others_.end() ? std::vector<std::string>() : it->second;
  }

 private:
  void Add(const std::string& dir) {
    std::vector<platform::DirEntry> entries;
    if (platform::ListDirectory(dir, "*.*", &entries) != 0) return;  // checked before the run
    std::map<std::string, std::size_t> own;  // modules of this library, by file index
    for (const platform::DirEntry& e : entries) {
      if (e.is_dir || e.is_special) continue;
      const std::string path = platform::JoinPath(dir, e.name);
      errno = 0;
      FILE* fp = std::fopen(path.c_str(), "rb");
      if (fp == nullptr) {
        const int err = ErrnoOr(EIO);
        PrintError(StrFormat("%s is not processed because it cannot be read. ( err=%d: %s )",
                             path.c_str(), err, std::strerror(err)));
        continue;
      }
      std::fclose(fp);
      LibraryFile file{dir, e.name, {}};
      if (!CollectModuleNames(path, &file.modules) || file.modules.empty()) {
        RunState = kRunOk;  // a file that vanished in between is passed over too
        ResultDetail.clear();
        continue;
      }
      const std::size_t index = files_.size();
      for (const std::string& m : file.modules) {
        auto [at, fresh] = own.emplace(m, index);
        if (!fresh) {
          if (at->second != index) others_[m].push_back(e.name);
          continue;
        }
        where_.emplace(m, index);  // an earlier library keeps the module
      }
      files_.push_back(std::move(file));
    }
  }

  std::vector<LibraryFile> files_;
  std::map<std::string, std::size_t> where_;
  std::map<std::string, std::vector<std::string>> others_;
};

// Puts the modules `wanted` of a library file into the output directory, as an input file
// would be regularized, with its record in mib.log. 0 when the run must stop.
int TakeFromFile(const LibraryFile& file, const std::vector<std::string>& wanted,
                 const std::string& output_dir, const std::string& scratch_dir) {
  const std::string path = platform::JoinPath(file.dir, file.name);
  std::unique_ptr<CMibFileOpe> ope;
  std::unique_ptr<CMibFileDivide> divide;
  if (file.modules.size() == 1) {
    const std::string& module = file.modules.front();
    if (file.name == module + ".my") {
      ope = std::make_unique<CMibFileOpe>(path, output_dir);
    } else {
      ope = std::make_unique<CMibFileRename>(path, output_dir, module);
    }
    if (!ope->Execute()) return 0;
  } else {
    // Divided beside the run's scratch files; only the modules needed go on to the output
    // directory, so that the library's other modules are not compiled.
    const std::string dir = platform::JoinPath(scratch_dir, "library");
    if (!platform::IsDirectory(dir) && platform::MakeDirectory(dir) != 0) {
      const int err = ErrnoOr(EIO);
      SetRunFailure(kRunFileWrite, "file=%s, err=%d: %s", dir.c_str(), err, std::strerror(err));
      return 0;
    }
    divide = std::make_unique<CMibFileDivide>(path, dir);
    if (!divide->Execute()) return 0;
    std::vector<std::string> moved;
    for (const std::string& written : divide->m_lstDivideFile) {
      const std::string from = platform::JoinPath(dir, written);
      const std::string module = written.substr(0, written.size() - 3);
      if (std::find(wanted.begin(), wanted.end(), module) == wanted.end()) {
        platform::RemoveFile(from);
        continue;
      }
      const int err = MoveIntoPlace(from, platform::JoinPath(output_dir, written));
      if (err != 0) {
        SetRunFailure(kRunFileCopy, "file=%s, err=%d: %s", from.c_str(), err, std::strerror(err));
        return 0;
      }
      moved.push_back(written);
    }
    divide->m_lstDivideFile = moved;
  }
  CMibFileOpe& done = divide ? *divide : *ope;
  done.PrintResult();
  return done.WriteLog();
}

}  // namespace

int CheckLibraryDirectory(const std::string& dir) {
  if (!platform::Exists(dir)) return platform::kErrFileNotFound;
  if (!platform::IsDirectory(dir)) return ENOTDIR;
  std::vector<platform::DirEntry> entries;
  const int err = platform::ListDirectory(dir, "*.*", &entries);
  return err == platform::kErrFileNotFound ? 0 : err;
}

int TakeLibraryModules(const std::vector<std::string>& library_dirs,
                       const std::set<std::string>& input_modules, const std::string& scratch_dir,
                       std::vector<LibraryModule>* taken) {
  if (library_dirs.empty()) return 1;
  StepTrace("Call TakeLibraryModules()");
  const std::string output_dir = theMibChktbl.GetOutputDir();
  auto& catalogue = theMibChktbl.m_mapMibInfo;
  std::unique_ptr<LibraryIndex> index;
  std::set<std::string> looked_up;  // each missing name is searched for once
  // The modules whose imports are followed: the input's, then those taken. A module file
  // that an earlier run left in the output directory is not followed, so that a rerun
  // takes what a fresh run takes, in the same order.
  std::set<std::string> reached;
  for (const std::string& m : input_modules) {
    if (catalogue.count(m) != 0) reached.insert(m);
  }
  for (;;) {
    // The imports that this run's own modules do not define, in name order.
    std::set<std::string> missing;
    for (const std::string& name : reached) {
      for (const std::string& i : catalogue[name].m_lstImport) {
        if (input_modules.count(i) == 0 && !IsCompiledModule(i) && looked_up.count(i) == 0) {
          missing.insert(i);
        }
      }
    }
    if (missing.empty()) break;
    if (!index) index = std::make_unique<LibraryIndex>(library_dirs);
    // The modules to take, grouped by the file that defines them.
    std::map<const LibraryFile*, std::vector<std::string>> wanted;
    for (const std::string& name : missing) {
      looked_up.insert(name);
      std::string module = name;
      const LibraryFile* file = index->Find(module);
      if (file == nullptr) {
        // An old name (RFC-1213) found by its module's name now (RFC1213-MIB).
        const char* renamed = tables::ModuleReplacement(name);
        if (renamed == nullptr || input_modules.count(renamed) || IsCompiledModule(renamed) ||
            looked_up.count(renamed)) {
          continue;
        }
        module = renamed;
        looked_up.insert(module);
        file = index->Find(module);
        if (file == nullptr) continue;
      }
      if (!IsUsableModuleName(module)) continue;
      wanted[file].push_back(module);
    }
    if (wanted.empty()) break;
    for (const auto& [file, modules] : wanted) {
      for (const std::string& module : modules) {
        PrintDiag("Library module = %s FILE = %s", module.c_str(),
                  platform::JoinPath(file->dir, file->name).c_str());
        const std::vector<std::string> others = index->Others(module);
        if (!others.empty()) {
          PrintError(StrFormat(
              "%s is defined by more than one file of the library %s; %s is used, not %s.",
              module.c_str(), file->dir.c_str(), file->name.c_str(), others.front().c_str()));
        }
      }
      if (!TakeFromFile(*file, modules, output_dir, scratch_dir)) return 0;
      for (const std::string& module : modules) {
        platform::DirEntry entry;
        entry.name = module + ".my";
        if (!CatalogueModuleFile(output_dir, entry)) return 0;
        taken->push_back({module, file->dir, file->name});
        reached.insert(module);
      }
    }
    // A module taken under its new name now stands for the old name it was imported by.
    for (auto& [name, info] : catalogue) ReplaceRenamedImports(&info.m_lstImport);
  }
  StepTrace("End TakeLibraryModules()");
  return 1;
}
