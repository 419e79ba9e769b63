// Compile levels worked out from the module catalogue.
#ifndef KVQO_CATALOG_ORDERING_H_
#define KVQO_CATALOG_ORDERING_H_

#include <map>
#include <string>
#include <vector>

#include "base/mib_chktbl.h"

using CompileLevel = std::vector<std::string>;
// Element i is compile level i + 1.
using CompileOrderArray = std::vector<CompileLevel>;
// Module name -> copy of its catalogue entry, imports shrinking as they are placed; after
// GetCompileOrderArray it holds the modules that could not be placed. Byte order of names.
using WorkingMap = std::map<std::string, CMibInfo>;

void GetCompileOrderArray(WorkingMap* map, CompileOrderArray* array);
void ReleaseCompileOrder(CompileOrderArray* array, WorkingMap* map);

// The level builder. AddCompileLevel appends every level that can be formed from the
// working map, one after the other (a loop: the depth of the import chains does not reach
// the stack), and leaves the modules that never became ready in the map with the imports
// that held them back. Within a level the names come in byte order.
void AddCompileLevel(CompileOrderArray* array, WorkingMap* map);
// Empties `ready`, then appends the key of every entry whose import list is empty, in the
// map's order.
void GetReadyModules(const WorkingMap& map, std::vector<std::string>* ready);
// Removes the entry of every placed name that the map holds.
void RemovePlacedModules(const std::vector<std::string>& placed, WorkingMap* map);
// For every placed name and every entry of the map: removes the first occurrence of the
// name from the entry's import list. (It visits every entry; AddCompileLevel does the same
// work through an index of the importers of each name.)
void RemoveSatisfiedImports(const std::vector<std::string>& placed, WorkingMap* map);

#endif  // KVQO_CATALOG_ORDERING_H_
