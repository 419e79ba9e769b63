// The compiled-module list and the catalogue of regularized modules with their imports.
#ifndef KVQO_CATALOG_CATALOGUE_H_
#define KVQO_CATALOG_CATALOGUE_H_

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

int LoadCompiledMib();
int IsCompiledModule(const std::string& name);
// 1 = the IMPORTS clause was read up to its closing semicolon; 0 = no clause, or one
// without a semicolon before the end of the file. `clause_found` (when given) tells the two
// apart: true when the IMPORTS keyword was there.
int ReadImports(FILE* fp, std::vector<std::string>* imports, bool* clause_found = nullptr);
int LoadMibInfoFromOutputDirMibFile();
// Catalogues one entry of the directory `dir` (the output directory), as
// LoadMibInfoFromOutputDirMibFile does for each: a module file goes into the catalogue with
// its imports as written; other entries are passed over. 0 when the file cannot be opened
// (RunState 3).
int CatalogueModuleFile(const std::string& dir, const platform::DirEntry& entry);
// Replaces in `imports` each old module name that the catalogue and the installation lack
// by the name its module has now (RFC-1213 by RFC1213-MIB).
void ReplaceRenamedImports(std::vector<std::string>* imports);

#endif  // KVQO_CATALOG_CATALOGUE_H_
