// The diagnostics of a module's error text: compiler lines, conversion errors with their
// continuation lines, and other reasons.
#include "base/module_result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ParseDiagnosticsTest, CompilerLinesConversionErrorsAndOtherReasons) {
  const std::string text =
      "/o/A-MIB.my:34: [1] syntax error, unexpected ']', expecting '}'\n"
      "/o/A-MIB.my:20: [3] revision for last update is missing\n"
      "/o/odd: [name].my:7: [2] a file name holding \": [\"\n"
      "\r\n"
      "2012: The error occurred when MIB was enhanced. \r\n"
      "      details information. \r\n"
      "      ( MIB-FILE=B-MIB )\r\n"
      "rename(/w/A-MIB.DEFS) error (28)";
  const std::vector<Diagnostic> d = ParseDiagnostics(text);
  // There are five diagnostics because the blank line is skipped and the two six-space lines join
  // the conversion error before them, whose file is empty; their carriage returns are expected
  // gone.
  ASSERT_EQ(d.size(), 5u);
  EXPECT_EQ(d[0].file, "/o/A-MIB.my");
  EXPECT_EQ(d[0].line, 34);
  // Severity 1 maps to "error" and 3 to "warning", because anything at or below 1 counts as an
  // error.
  EXPECT_EQ(d[0].severity, "error");
  EXPECT_EQ(d[0].text, "syntax error, unexpected ']', expecting '}'");
  EXPECT_EQ(d[1].severity, "warning");
  EXPECT_EQ(d[1].line, 20);
  EXPECT_EQ(d[2].file, "/o/odd: [name].my");
  EXPECT_EQ(d[2].line, 7);
  EXPECT_EQ(d[2].text, "a file name holding \": [\"");
  EXPECT_EQ(d[3].file, "");
  EXPECT_EQ(d[3].line, 0);
  EXPECT_EQ(d[3].code, 2012);
  EXPECT_EQ(d[3].severity, "error");
  EXPECT_EQ(d[3].text,
            "2012: The error occurred when MIB was enhanced. \n"
            "      details information. \n"
            "      ( MIB-FILE=B-MIB )");
  // The "rename(" line does not open with four digits and ": ", so its code stays 0 while its
  // severity is still "error".
  EXPECT_EQ(d[4].code, 0);
  EXPECT_EQ(d[4].text, "rename(/w/A-MIB.DEFS) error (28)");
}

TEST(ParseDiagnosticsTest, LongLineWithoutLineEnd) {
  // A stand-in compiler may write anything, of any length.
  const std::string text(1 << 20, ':');
  // A megabyte of colons holds no ": [" and no line end, so no compiler pattern fits and the whole
  // line becomes one diagnostic with no file.
  const std::vector<Diagnostic> d = ParseDiagnostics(text);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].text.size(), text.size());
}

}  // namespace
