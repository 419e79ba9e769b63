// POSIX only: runs the built tool and headless Chromium (Debian's chromium) on its pages.
// mib-report.html as a browser shows it: the counts, the first root cause and the module
// table in the DOM after the page's script ran, no request made by the page, markup in
// names and diagnostics shown as text; a screenshot of each page is left in the build
// directory for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "driver/html_report.h"
#include "testing/test_support.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::MakeDirs;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::TempDir;

// Every test is skipped in SetUp when this path does not exist.
const char kChromium[] = "/usr/bin/chromium";
// Environment for each run of the tool: a registry path that does not exist, and the C locale.
const std::vector<std::string> kEnv = {"KVQO_REGISTRY=/nonexistent/registry.reg", "LC_ALL=C"};

struct BrowserView {
  std::string dom;                         // the DOM after load
  std::vector<std::string> page_requests;  // URLs the page asked for
};

// Loads the page in headless Chromium: its DOM, the requests the page made (requests of the
// browser's own, which have no origin, left out), and a screenshot at `screenshot`.
BrowserView Open(const TempDir& t, const std::string& page, const std::string& screenshot) {
  BrowserView view;
  const std::string profile = t.Sub("chromium-profile");
  const std::string net_log = t.Sub("net-log.json");
  // Flags shared by both browser runs. --log-net-log writes the browser's network events as JSON
  // to net_log, which is read after the DOM run.
  std::vector<std::string> args = {kChromium,
                                   "--headless",
                                   "--no-sandbox",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile,
                                   "--log-net-log=" + net_log};
  // The DOM and the screenshot come from two separate runs. The net log is parsed before the
  // second run starts, so only the DOM run's requests are checked.
  std::vector<std::string> dump = args;
  dump.push_back("--dump-dom");
  dump.push_back("file://" + page);
  view.dom = testing_support::Run(dump).out;
  // Parsing without exceptions yields a non-object on bad input. An unreadable log is therefore
  // recorded as a request, which fails every empty-request check.
  const json log = json::parse(ReadFile(net_log), nullptr, false);
  if (log.is_object()) {
    for (const json& e : log.value("events", json::array())) {
      const json& p = e.value("params", json::object());
      // Only events that carry a URL and an initiator other than "not an origin" count as requests
      // of the page.
      if (p.contains("url") && p.contains("initiator") && p["initiator"] != "not an origin") {
        view.page_requests.push_back(p["url"].get<std::string>());
      }
    }
  } else {
    view.page_requests.push_back("(no net log)");
  }
  std::vector<std::string> shot = args;
  shot.push_back("--window-size=1200,1600");
  shot.push_back("--screenshot=" + screenshot);
  shot.push_back("file://" + page);
  testing_support::Run(shot);
  return view;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Search resumes one past each match, so overlapping occurrences are counted too.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kChromium))
      GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";
  }
};

TEST_F(BrowserTest, ExamplePage) {
  TempDir t;
  // Runs the tool on a copy of the example input with its default output directory, expects exit
  // 0, and then loads the page it wrote.
  fs::copy(testing_support::SourceDir() + "/example", t.Sub("in"));
  ASSERT_EQ(testing_support::Run({testing_support::ToolPath(), t.Sub("in")}, kEnv).exit_code, 0);
  const std::string screenshot = testing_support::BinaryDir() + "/mib-report-example.png";
  const BrowserView view = Open(t, t.Sub("in/out/mib-report.html"), screenshot);
  EXPECT_NE(view.dom.find("<td id=\"count-ok\">4</td>"), std::string::npos) << view.dom;
  EXPECT_NE(view.dom.find("<td id=\"count-ng\">2</td>"), std::string::npos);
  EXPECT_NE(view.dom.find("<td id=\"count-undefined\">3</td>"), std::string::npos);
  // The first root cause comes first and open.
  const std::size_t first = view.dom.find("<details class=\"cause\" open=\"\">");
  ASSERT_NE(first, std::string::npos);
  // Equal positions mean the first <strong> after the open cause is the expected module's name.
  EXPECT_EQ(view.dom.find("<strong>FERNWOOD-LINK-MIB</strong>"), view.dom.find("<strong>", first));
  // A module row, and the source lines around the power module's syntax error.
  EXPECT_NE(view.dom.find("<tr data-name=\"fernwood-power-mib\" data-status=\"ng\">"),
            std::string::npos);
  // The marked line as SourceExcerpt writes it: bold, the number right-aligned in five columns,
  // then two spaces.
  EXPECT_NE(view.dom.find("<b>   34      ::= { fwPower 2 3 ]</b>"), std::string::npos);
  EXPECT_EQ(view.page_requests, std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(screenshot));
}

TEST_F(BrowserTest, MarkupInNamesAndDiagnosticsIsShownAsText) {
  TempDir t;
  MakeDirs(t.Sub("out"));
  // One string holding a script element, a sequence that closes quoted attributes, and an image
  // tag. It serves as the input directory, module name, diagnostic text and root cause.
  const std::string hostile = "<script>document.title='owned'</script>\"'><img src=x>";
  const json report = {
      {"run",
       {{"input_dir", hostile},
        {"output_dir", t.Sub("out")},
        {"work_dir", "w"},
        {"started", "s"},
        {"duration_seconds", 0.5},
        {"counts",
         {{"ok", 0},
          {"ok_with_warnings", 0},
          {"ng", 1},
          {"undefined", 0},
          {"files_not_processed", 0},
          {"absent_modules", 0}}}}},
      {"files", json::array()},
      {"modules",
       {{{"name", hostile},
         {"level", 1},
         {"status", "ng"},
         {"diagnostics",
          {{{"file", nullptr}, {"line", nullptr}, {"severity", "error"}, {"text", hostile}}}}}}},
      {"absent_modules", json::array()}};
  RootCause cause{hostile, "compile-error", 0, hostile, {}, {}};
  testing_support::WriteFile(t.Sub("out/page.html"),
                             RenderHtmlReport(report, {cause}, t.Sub("out")));
  const BrowserView view =
      Open(t, t.Sub("out/page.html"), testing_support::BinaryDir() + "/mib-report-hostile.png");
  // Exactly one script element means only the page's own script exists in the DOM. The injected
  // one stays escaped text.
  EXPECT_EQ(Count(view.dom, "<script"), 1u) << view.dom;  // the page's own
  EXPECT_EQ(Count(view.dom, "<img"), 0u);
  // No injected script changed the document title.
  EXPECT_EQ(view.dom.find("<title>owned"), std::string::npos);
  EXPECT_NE(view.dom.find("&lt;script&gt;document.title='owned'&lt;/script&gt;"),
            std::string::npos);
  EXPECT_EQ(view.page_requests, std::vector<std::string>{});
}

TEST_F(BrowserTest, MergedCorpusPage) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "../shared/corpus is absent";
  TempDir t;
  // Runs the tool on a merged corpus with explicit output and work directories, then checks the
  // page against mib-report.json from the same run.
  testing_support::MergeCorpus(corpus, {"rfc", "cisco", "hp", "extreme"}, t.Sub("in"));
  MakeDirs(t.Sub("out"));
  MakeDirs(t.Sub("work"));
  ASSERT_EQ(
      testing_support::Run(
          {testing_support::ToolPath(), t.Sub("in"), "-o", t.Sub("out"), "-w", t.Sub("work")}, kEnv)
          .exit_code,
      0);
  const json report = json::parse(ReadFile(t.Sub("out/mib-report.json")));
  const std::string page = t.Sub("out/mib-report.html");
  const BrowserView view = Open(t, page, testing_support::BinaryDir() + "/mib-report-corpus.png");
  EXPECT_NE(view.dom.find("<td id=\"count-ng\">" +
                          std::to_string(report["run"]["counts"]["ng"].get<int>()) + "</td>"),
            std::string::npos);
  const std::string first = report["root_causes"][0]["module"];
  const std::size_t open = view.dom.find("<details class=\"cause\" open=\"\">");
  ASSERT_NE(open, std::string::npos);
  // The first <strong> inside the open cause must name the first root cause of the JSON.
  EXPECT_EQ(view.dom.find("<strong>" + first + "</strong>", open), view.dom.find("<strong>", open));
  // The page has one module row for each module in the JSON.
  EXPECT_EQ(Count(view.dom, "<tr data-name="), report["modules"].size());
  EXPECT_EQ(view.page_requests, std::vector<std::string>{});
  // Prints the page size and the module count for a person reading the test output.
  std::printf("mib-report.html: %zu bytes, %zu modules\n", ReadFile(page).size(),
              report["modules"].size());
}

}  // namespace
