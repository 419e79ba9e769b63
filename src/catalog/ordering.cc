// Compile levels from the module catalogue.
#include "catalog/ordering.h"

#include <algorithm>
#include <unordered_map>

#include "base/log.h"
#include "base/run_state.h"

namespace {

// Removes the first occurrence of `name` from the list; true when one was found.
bool RemoveFirst(std::vector<std::string>* list, const std::string& name) {
  auto it = std::find(list->begin(), list->end(), name);
  if (it == list->end()) return false;
  list->erase(it);
  return true;
}

}  // namespace

void GetCompileOrderArray(WorkingMap* map, CompileOrderArray* array) {
  StepTrace("Call GetCompileOrderArray()");
  for (const auto& [name, info] : theMibChktbl.m_mapMibInfo) {
    map->insert_or_assign(name, CMibInfo(info));
  }
  AddCompileLevel(array, map);
  StepTrace("End GetCompileOrderArray()");
}

void AddCompileLevel(CompileOrderArray* array, WorkingMap* map) {
  // The importers of every name: for each entry and each distinct name of its import list,
  // the entry's key once. Placing a name then touches only the entries that import it
  // instead of every entry of the map, and the next level's candidates are exactly the
  // entries whose list became empty while the current level was removed.
  std::unordered_map<std::string, std::vector<std::string>> importers;
  for (const auto& [name, info] : *map) {
    const std::vector<std::string>& imports = info.m_lstImport;
    for (std::size_t i = 0; i < imports.size(); ++i) {
      if (std::find(imports.begin(), imports.begin() + static_cast<std::ptrdiff_t>(i),
                    imports[i]) != imports.begin() + static_cast<std::ptrdiff_t>(i)) {
        continue;  // a repeated name: its importer is listed once
      }
      importers[imports[i]].push_back(name);
    }
  }

  std::vector<std::string> ready;
  GetReadyModules(*map, &ready);
  std::vector<std::string> next;
  while (!ready.empty()) {
    // The readiness test was made for the whole level before anything is removed, so a
    // module that becomes ready below joins the next level.
    array->push_back(ready);
    RemovePlacedModules(ready, map);
    next.clear();
    for (const std::string& placed : ready) {
      auto found = importers.find(placed);
      if (found == importers.end()) continue;
      for (const std::string& importer : found->second) {
        auto entry = map->find(importer);
        if (entry == map->end()) continue;
        std::vector<std::string>& imports = entry->second.m_lstImport;
        if (RemoveFirst(&imports, placed) && imports.empty()) next.push_back(importer);
      }
      importers.erase(found);
    }
    std::sort(next.begin(), next.end());  // the map's order: byte order of the names
    ready.swap(next);
  }
}

void GetReadyModules(const WorkingMap& map, std::vector<std::string>* ready) {
  ready->clear();
  for (const auto& [name, info] : map) {
    if (info.m_lstImport.empty()) ready->push_back(name);
  }
}

void RemovePlacedModules(const std::vector<std::string>& placed, WorkingMap* map) {
  for (const std::string& name : placed) map->erase(name);
}

void RemoveSatisfiedImports(const std::vector<std::string>& placed, WorkingMap* map) {
  for (const std::string& name : placed) {
    for (auto& [key, info] : *map) RemoveFirst(&info.m_lstImport, name);
  }
}

void ReleaseCompileOrder(CompileOrderArray* array, WorkingMap* map) {
  array->clear();
  map->clear();
}
