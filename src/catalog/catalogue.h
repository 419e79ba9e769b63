// The compiled-module list and the catalogue of regularized modules with their imports.
#ifndef KVQO_CATALOG_CATALOGUE_H_
#define KVQO_CATALOG_CATALOGUE_H_

#include <cstdio>
#include <string>
#include <vector>

int LoadCompiledMib();
int IsCompiledModule(const std::string& name);
// 1 = the IMPORTS clause was read up to its closing semicolon; 0 = no clause, or one
// without a semicolon before the end of the file. `clause_found` (when given) tells the two
// apart: true when the IMPORTS keyword was there.
int ReadImports(FILE* fp, std::vector<std::string>* imports, bool* clause_found = nullptr);
int LoadMibInfoFromOutputDirMibFile();

#endif  // KVQO_CATALOG_CATALOGUE_H_
