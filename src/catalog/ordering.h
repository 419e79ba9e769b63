// Compile levels worked out from the module catalogue.
#ifndef KVQO_CATALOG_ORDERING_H_
#define KVQO_CATALOG_ORDERING_H_

#include <map>
#include <string>
#include <vector>

#include "catalog/mib_chktbl.h"

using CompileLevel = std::vector<std::string>;
// Element i is compile level i + 1.
using CompileOrderArray = std::vector<CompileLevel>;
// Module name -> copy of its catalogue entry, imports shrinking as they are placed; after
// GetCompileOrderArray it holds the modules that could not be placed. Byte order of names.
using WorkingMap = std::map<std::string, CMibInfo>;

void GetCompileOrderArray(WorkingMap* map, CompileOrderArray* array);
void ReleaseCompileOrder(CompileOrderArray* array, WorkingMap* map);

#endif  // KVQO_CATALOG_ORDERING_H_
