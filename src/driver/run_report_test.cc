// The hints for absent modules in mib-report.json.
#include "driver/run_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
