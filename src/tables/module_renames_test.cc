#include "tables/module_renames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ModuleRenames, OldAndMisspelledNamesHaveTheirReplacement) {
  struct Case {
    const char* written;
    const char* replacement;  // nullptr: none
  } cases[] = {
      {"RFC-1213", "RFC1213-MIB"},
      {"RFC1213", "RFC1213-MIB"},
      {"RFC1212", "RFC-1212"},
      {"RFC1215", "RFC-1215"},
      {"RFC1315-MIB", "FRAME-RELAY-DTE-MIB"},
      {"RFC1316-MIB", "CHARACTER-MIB"},
      {"RFC1493-MIB", "BRIDGE-MIB"},
      {"RFC1643-MIB", "EtherLike-MIB"},
      // The right names, other spellings and other cases have none.
      {"RFC1213-MIB", nullptr},
      {"rfc1213", nullptr},
      {"RFC-1213 ", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const char* got = tables::ModuleReplacement(c.written);
    if (c.replacement) {
      ASSERT_NE(got, nullptr) << c.written;
      EXPECT_EQ(std::string(got), c.replacement) << c.written;
      // One look-up ends on a module name that is no old name itself.
      EXPECT_EQ(tables::ModuleReplacement(got), nullptr) << c.written;
    } else {
      EXPECT_EQ(got, nullptr) << c.written;
    }
  }
}

}  // namespace
