// The regularization pass: input files to one <module>.my per module in the output
// directory.
#ifndef KVQO_REGULARIZE_REGULARIZE_H_
#define KVQO_REGULARIZE_REGULARIZE_H_

#include <string>

// What the pass does with one input file.
enum OperationModeValue {
  MODE_COPY = 0,    // one module, already named <module>.my: copied unchanged
  MODE_RENAME = 1,  // one module, named otherwise: copied as <module>.my
  MODE_DIVIDE = 2,  // several modules: one <module>.my each
  MODE_SKIP = 3,    // one module that the installation has compiled: nothing
};

// 1 when every entry of the input directory was handled, 0 when the pass stopped on a
// failure (RunState and ResultDetail set).
int RegularizesMibFile();
// 1 with the file's mode in OperationMode, 0 when the file is left out.
int GetOperationMode(const std::string& path, int& OperationMode);

#endif  // KVQO_REGULARIZE_REGULARIZE_H_
