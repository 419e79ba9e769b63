// The pieces of mib-report.json that read texts: compiler diagnostics, the module a 2012
// failure found missing, and the hints for absent modules.
#include "driver/run_report.h"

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
  ASSERT_EQ(d.size(), 5u);
  EXPECT_EQ(d[0].file, "/o/A-MIB.my");
  EXPECT_EQ(d[0].line, 34);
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
  EXPECT_EQ(d[4].code, 0);
  EXPECT_EQ(d[4].text, "rename(/w/A-MIB.DEFS) error (28)");
  EXPECT_EQ(MissingDefsOf(d), "B-MIB");
  EXPECT_EQ(MissingDefsOf(ParseDiagnostics("2013: There is undefined type. ")), "");
}

TEST(ParseDiagnosticsTest, LongLineWithoutLineEnd) {
  // A stand-in compiler may write anything, of any length.
  const std::string text(1 << 20, ':');
  const std::vector<Diagnostic> d = ParseDiagnostics(text);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].text.size(), text.size());
}

TEST(SpellingHintTest, NamesThatDifferByCaseHyphenSuffixOrAnEditOrTwo) {
  const std::vector<std::string> set = {
      "RFC1213-MIB",        "IF-MIB",     "SNMPv2-SMI",   "ENTITY-MIB",
      "HOST-RESOURCES-MIB", "BRIDGE-MIB", "MPLS-LPS-MIB", "RFC-1212"};
  const struct {
    const char* absent;
    const char* hint;
  } cases[] = {
      {"RFC-1213", "RFC1213-MIB"},                   // hyphen and -MIB suffix
      {"rfc1213-mib", "RFC1213-MIB"},                // case
      {"SNMPV2-SMI", "SNMPv2-SMI"},                  // case
      {"ENTITY", "ENTITY-MIB"},                      // suffix
      {"HOST-RESOURCE-MIB", "HOST-RESOURCES-MIB"},   // one edit
      {"BRIDGE-MIBS", "BRIDGE-MIB"},                 // one edit
      {"IF", "IF-MIB"},                              // suffix, short name
      {"IP-MIB", ""},                                // two edits from IF-MIB, but short
      {"RFC1212", "RFC-1212"},                       // hyphen
      {"HOST-RESOURCE-MIBS", "HOST-RESOURCES-MIB"},  // two edits, long name
      {"MPLS-VPN-MIB", ""},                          // two edits, too short for two
      {"RFC1316-MIB", ""},                           // another number
      {"FERNWOOD-OLD-MIB", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SpellingHint(c.absent, set), c.hint) << c.absent;
}

}  // namespace
