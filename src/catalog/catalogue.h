// The compiled-module list and the catalogue of regularized modules with their imports.
#ifndef KVQO_CATALOG_CATALOGUE_H_
#define KVQO_CATALOG_CATALOGUE_H_

#include <cstdio>
#include <string>
#include <vector>

int LoadCompiledMib();
int IsCompiledModule(const std::string& name);
int ReadImports(FILE* fp, std::vector<std::string>* imports);
int LoadMibInfoFromOutputDirMibFile();

#endif  // KVQO_CATALOG_CATALOGUE_H_
