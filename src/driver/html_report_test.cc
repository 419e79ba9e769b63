// The page of a run: every text escaped, hostile names and diagnostics included.
#include "driver/html_report.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_support.h"

namespace {

using json = nlohmann::ordered_json;

// HtmlEscape has to turn each of the five characters < > & " ' into its entity. Text without them
// comes back unchanged, and so does the empty string.
TEST(HtmlEscapeTest, EveryMarkupCharacter) {
  EXPECT_EQ(HtmlEscape(""), "");
  EXPECT_EQ(HtmlEscape("IF-MIB"), "IF-MIB");
  EXPECT_EQ(HtmlEscape("<script>alert(\"x\" + 'y') & z</script>"),
            "&lt;script&gt;alert(&quot;x&quot; + &#39;y&#39;) &amp; z&lt;/script&gt;");
}

// A report of one module whose name and diagnostic hold markup.
json HostileReport(const std::string& hostile) {
  // The same text goes into the input directory, a file's name and reason, a module's name, file
  // and diagnostic, and an absent module's name and hint. One search of the page then covers every
  // place where such text is printed.
  return {
      {"run",
       {{"input_dir", hostile},
        {"output_dir", "/nonexistent"},
        {"work_dir", "/w"},
        {"started", "2026-12-13T00:00:00Z"},
        {"duration_seconds", 1.5},
        {"counts",
         {{"ok", 0},
          {"ok_with_warnings", 0},
          {"ng", 1},
          {"undefined", 0},
          {"files_not_processed", 1},
          {"absent_modules", 1},
          {"from_libraries", 0}}}}},
      {"files", {{{"name", hostile}, {"outcome", "not-processed"}, {"reason", hostile}}}},
      {"modules",
       {{{"name", hostile},
         {"file", hostile + ".my"},
         {"source", "input"},
         {"level", 1},
         {"status", "ng"},
         {"diagnostics",
          {{{"file", hostile + ".my"}, {"line", 3}, {"severity", "error"}, {"text", hostile}}}}}}},
      {"absent_modules", {{{"name", hostile}, {"needed_by", 1}, {"hint", hostile}}}},
  };
}

TEST(HtmlReportTest, HostileTextIsEscapedEverywhere) {
  // Besides a script element, the text closes a quoted attribute with "> and opens an img tag with
  // an event handler, so both kinds of quote and both tag forms must be escaped.
  const std::string hostile = "<script>alert('x')</script>\"><img src=x onerror=alert(1)>";
  // The root cause repeats the hostile text, so its part of the page is searched too.
  RootCause cause{hostile, "compile-error", 1, hostile, {}, {hostile}};
  const std::string page = RenderHtmlReport(HostileReport(hostile), {cause}, "/nonexistent");
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  // Finding the escaped form shows the text was printed, not dropped.
  EXPECT_NE(page.find(HtmlEscape(hostile)), std::string::npos);
  // The page's own script, and nothing it would fetch.
  std::size_t scripts = 0;
  // The search restarts one past each match so it never counts the same tag twice. An escaped
  // script reads &lt;script and is not counted.
  for (std::size_t at = page.find("<script"); at != std::string::npos;
       at = page.find("<script", at + 1)) {
    ++scripts;
  }
  EXPECT_EQ(scripts, 1u);
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
  // No "://" means no absolute URL anywhere in the page.
  EXPECT_EQ(page.find("://"), std::string::npos);
}

TEST(HtmlReportTest, SourceLinesAroundTheFirstError) {
  testing_support::TempDir t;
  const std::string dir = t.Sub("out");
  testing_support::MakeDirs(dir);
  // The file has CRLF line ends, yet the expected excerpt holds only "\n", so the page must drop
  // each "\r".
  testing_support::WriteFile(dir + "/A-MIB.my", "one\r\ntwo\r\nthree <b>\r\nfour\r\nfive\r\n");
  json report = HostileReport("A-MIB");
  report["modules"][0]["diagnostics"][0]["file"] = "A-MIB.my";
  RootCause cause{"A-MIB", "compile-error", 0, "A-MIB.my:3: x", {}, {}};
  const std::string page = RenderHtmlReport(report, {cause}, dir);
  EXPECT_NE(page.find("<pre>    2  two\n<b>    3  three &lt;b&gt;</b>\n    4  four\n</pre>"),
            std::string::npos)
      << page;
}

}  // namespace
