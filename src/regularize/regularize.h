// The regularization pass: input files to one <module>.my per module in the output
// directory.
#ifndef KVQO_REGULARIZE_REGULARIZE_H_
#define KVQO_REGULARIZE_REGULARIZE_H_

#include <string>

int RegularizesMibFile();
int GetOperationMode(const std::string& path, int& OperationMode);

#endif  // KVQO_REGULARIZE_REGULARIZE_H_
