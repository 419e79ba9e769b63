// Test support: a model of the object tree that the DEFS-to-MIB conversion builds, made
// from .DEFS files the way the converter reads them, and the comparison of the OIDs it
// resolves with the ones libsmi gives the same nodes.
#ifndef KVQO_MOSY_DEFS_RESOLVER_H_
#define KVQO_MOSY_DEFS_RESOLVER_H_

#include <map>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

// One conversion's view of the tree: the standard rows, then each loaded module's includes
// and records; an OID already present is dropped, except that the converted module's own
// records replace the included rows with their OIDs or names.
class DefsResolver {
 public:
  // The .DEFS files are looked up in `dirs` in that order, under the module's name as
  // written or upper-cased.
  explicit DefsResolver(std::vector<std::string> dirs);

  // Loads a module's .DEFS and its includes; fills `own` (when given) with the OID of each
  // of its records, by name. False with failure() set when a file is missing ("2012 ..."),
  // a parent is unknown ("2011 ...") or ambiguous, or a line is malformed.
  bool Load(const std::string& module, std::map<std::string, std::string>* own);

  const std::string& failure() const { return failure_; }
  // OID -> name of every node of the tree.
  const std::map<std::string, std::string>& tree() const { return by_oid_; }

 private:
  bool Fail(const std::string& text);
  void Insert(const std::string& name, const std::string& oid);

  std::vector<std::string> dirs_;
  std::set<std::string> loaded_;
  std::set<std::string> types_;
  std::map<std::string, std::string> by_oid_;
  std::map<std::string, std::set<std::string>> by_name_;
  std::set<std::string> standard_oids_;
  std::string failure_;
};

// Loads the module source `source` into libsmi (initialised by the caller, with its search
// path set) and compares the OID of each name of `oids` with the one libsmi gives that name
// in the module. One text per difference; a module libsmi cannot load gives one text.
std::vector<std::string> LibsmiOidDifferences(const std::string& source,
                                              const std::map<std::string, std::string>& oids);

// Copies the sources `modules` (each <src_dir>/<module>.my) into `ref_dir` with the imports
// of an old or misspelled module name renamed to the module mosy takes in its place (one that
// is neither among `modules` nor in the installation's <build>/mibs), so that libsmi's own
// view of them is the one mosy compiled against.
void WriteRenamedReferenceSources(const std::string& src_dir,
                                  const std::vector<std::string>& modules,
                                  const std::string& ref_dir);

}  // namespace testing_support

#endif  // KVQO_MOSY_DEFS_RESOLVER_H_
