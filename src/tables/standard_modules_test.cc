/*
 * Checks StandardModuleSource against a table of names. Known IETF and IANA modules must map to
 * their defining document. Vendor and IEEE modules, names in another case, names with trailing
 * padding and the empty name must give nullptr.
 */
#include "tables/standard_modules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StandardModules, EachWithTheDocumentThatDefinesIt) {
  struct Case {
    const char* name;
    const char* source;  // nullptr: none
  } cases[] = {
      {"ATM-MIB", "RFC 2515"},
      {"IF-MIB", "RFC 2863"},
      {"ENTITY-MIB", "RFC 6933"},
      {"BRIDGE-MIB", "RFC 4188"},
      {"RFC1213-MIB", "RFC 1213"},
      {"IANAifType-MIB", "IANA"},
      // Vendor and IEEE modules, other spellings and cases are none.
      {"CISCO-SMI", nullptr},
      {"IEEE8021-BRIDGE-MIB", nullptr},
      {"RTM-MIB", nullptr},
      {"atm-mib", nullptr},
      {"ATM-MIB ", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const char* got = tables::StandardModuleSource(c.name);
    // Comparing as std::string checks the text rather than the pointer. ASSERT_NE ends the test
    // before a null result would be turned into a string.
    if (c.source) {
      ASSERT_NE(got, nullptr) << c.name;
      EXPECT_EQ(std::string(got), c.source) << c.name;
    } else {
      EXPECT_EQ(got, nullptr) << c.name;
    }
  }
}

}  // namespace
