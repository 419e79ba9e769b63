// The console texts: both languages for every text, with the same conversions, so that a
// Japanese user gets the same values in the same order; and the long options.
#include "driver/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/ui_texts.h"

namespace {

// The printf conversions of a text, in order ("%%" left out).
std::string Conversions(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (text[i + 1] != '%') out += text[i + 1];
    ++i;
  }
  return out;
}

TEST(UiTextTest, EveryTextInBothLanguagesWithTheSameConversions) {
  for (int i = 0; i <= static_cast<int>(UiText::kHtmlNone); ++i) {
    const UiText id = static_cast<UiText>(i);
    const std::string english = UiTextEnglish(id);
    const char* japanese = UiTextJapanese(id);
    ASSERT_NE(japanese, nullptr) << i;
    EXPECT_FALSE(english.empty()) << i;
    EXPECT_NE(english, japanese) << i << " " << english;
    EXPECT_EQ(Conversions(english), Conversions(japanese)) << english;
    EXPECT_EQ(english.find('\n'), std::string::npos) << english;
  }
  // Ids past the first look up their own entry, not the first one.
  EXPECT_EQ(std::string(UiTextEnglish(UiText::kRejectUnknownOption)), "unknown option %s");
}

TEST(LongOptionsTest, TakenOutOfTheArgumentVectorWhateverTheirCase) {
  struct Case {
    std::vector<const char*> argv;
    std::vector<std::string> rest;  // what is left for the command line, argv[0] first
  } cases[] = {
      {{"KvQoMibchk", "in", "--summary", "-o", "out", "-h", "--version", "-d"},
       {"KvQoMibchk", "in", "-o", "out", "-d"}},
      // Case-insensitive, as every option; only whole words count.
      {{"KvQoMibchk", "--SUMMARY", "-H", "--VerSion", "--helpx", "-summary"},
       {"KvQoMibchk", "--helpx", "-summary"}},
      {{"KvQoMibchk", "--Help", "--Summary", "--VERSION"}, {"KvQoMibchk"}},
  };
  for (const Case& c : cases) {
    LongOptions options;
    std::vector<const char*> rest;
    TakeLongOptions(static_cast<int>(c.argv.size()), c.argv.data(), &options, &rest);
    EXPECT_TRUE(options.summary) << c.argv[1];
    EXPECT_TRUE(options.help) << c.argv[1];
    EXPECT_TRUE(options.version) << c.argv[1];
    EXPECT_EQ(std::vector<std::string>(rest.begin(), rest.end()), c.rest);
  }
}

}  // namespace
