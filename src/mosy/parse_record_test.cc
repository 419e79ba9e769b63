// The diagnostics of a load into an empty session, told from the records of files parsed
// at different times.
#include "mosy/parse_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mosy {
namespace {

// A record from a compact description: "!text" is a diagnostic, "MOD>path" names module
// MOD, which libsmi took from the file at path ("MOD>" for none).
std::shared_ptr<FileParse> Record(const std::string& path, const std::string& module,
                                  const std::vector<std::string>& events,
                                  bool named_unfinished = false) {
  auto f = std::make_shared<FileParse>();
  f->path = path;
  f->module = module;
  f->named_unfinished = named_unfinished;
  for (const std::string& e : events) {
    ParseEvent event;
    // An event starting with "!" becomes a diagnostic carrying only its path and message, with
    // line and severity left at 0.
    if (e[0] == '!') {
      event.diagnostic.path = path;
      event.diagnostic.message = e.substr(1);
    } else {
      event.named = true;
      // For "C>c" this gives module "C" and resolved "c". For "GONE>" resolved is "", which
      // FreshLoad treats as a module not found and skips.
      event.module = e.substr(0, e.find('>'));
      event.resolved = e.substr(e.find('>') + 1);
    }
    f->events.push_back(event);
  }
  return f;
}

TEST(FreshLoadTest, TellsTheDiagnosticsInLibsmisOrder) {
  std::map<std::string, std::shared_ptr<FileParse>> earlier;
  // The "cyc" record is built with named_unfinished set, so FreshLoad gives up as soon as it
  // reaches that file.
  for (auto f :
       {Record("a", "A", {"!a1", "C>c", "!a2"}), Record("b", "B", {"C>c", "!b1"}),
        Record("c", "C", {"!c1"}), Record("n", "", {"!n1"}), Record("cyc", "CYC", {"X>x"}, true)}) {
    earlier[f->path] = f;
  }
  struct Case {
    const char* what;
    std::vector<std::string> root;
    std::vector<std::string> diagnostics;  // "" when the records cannot tell
    std::vector<std::string> files;
  } cases[] = {
      {"a module named twice is parsed once, where it is named first",
       {"!x1", "A>a", "B>b", "!x2"},
       {"x1", "a1", "c1", "a2", "b1", "x2"},
       {"x", "a", "c", "b"}},
      {"a module not found names no file; its diagnostic is the namer's",
       {"GONE>", "!gone not found", "C>c"},
       {"gone not found", "c1"},
       {"x", "c"}},
      {"a file that defines no module is parsed each time it is named",
       {"N>n", "N>n"},
       {"n1", "n1"},
       {"x", "n", "n"}},
      {"the module itself named again loads nothing", {"X>x", "!x1"}, {"x1"}, {"x"}},
      {"a file without a record", {"Z>z"}, {}, {}},
      {"imports in a circle", {"CYC>cyc"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileRecords records;
    // `own` stays empty here, so every lookup falls through to `earlier`.
    records.earlier = &earlier;
    // The root defines X, so "X>x" among its events finds X already loaded and expands nothing.
    auto root = Record("x", "X", c.root);
    std::vector<Diagnostic> out;
    std::vector<const FileParse*> files;
    const bool told = FreshLoad(*root, records, &out, &files);
    // The cases FreshLoad cannot tell are written with an empty file list. Those must return
    // false, and their outputs are not compared.
    EXPECT_EQ(told, !c.files.empty());
    if (!told) continue;
    std::vector<std::string> messages, paths;
    for (const Diagnostic& d : out) messages.push_back(d.message);
    for (const FileParse* f : files) paths.push_back(f->path);
    EXPECT_EQ(messages, c.diagnostics);
    EXPECT_EQ(paths, c.files);
  }
}

TEST(FreshLoadTest, OwnRecordsComeBeforeEarlierOnes) {
  std::map<std::string, std::shared_ptr<FileParse>> earlier = {{"a", Record("a", "A", {"!old"})}};
  FileRecords records;
  records.earlier = &earlier;
  records.own["a"] = Record("a", "A", {"!new"});
  std::vector<Diagnostic> out;
  std::vector<const FileParse*> files;
  // Find looks in `own` before `earlier`, so path "a" resolves to the record holding "new".
  ASSERT_TRUE(FreshLoad(*Record("x", "X", {"A>a"}), records, &out, &files));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].message, "new");
}

}  // namespace
}  // namespace mosy
