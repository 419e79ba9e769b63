// POSIX only: the message language follows the POSIX locale variables.
#include "compile/error_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "res/messages.h"

namespace {

// Sets the locale variables for one test and puts them back afterwards.
class LocaleTest : public ::testing::Test {
 protected:
  // Saves each variable, present or not, then unsets it, so each test starts with no locale and
  // sets only what it needs.
  void SetUp() override {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(name);
    }
  }
  // Restores by index, which matches kNames because SetUp pushed one entry per name in the same
  // order.
  void TearDown() override {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  static ConvertErrorInfo Info(int code, const char* msg) {
    ConvertErrorInfo info;
    // Zeroing first keeps msg terminated, since strncpy copies at most sizeof(msg) - 1 bytes.
    std::memset(&info, 0, sizeof(info));
    info.code = code;
    std::strncpy(info.msg, msg, sizeof(info.msg) - 1);
    return info;
  }

  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(LocaleTest, AllocErrorLineInEnglish) {
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(ConvertErrorLine(Info(2003, "")), "2003: Alloc Error");
}

// With no locale variable set, and with a German locale, LoadMessage gives the English text.
TEST_F(LocaleTest, EnglishWithoutAnyLocaleAndForOtherLanguages) {
  EXPECT_EQ(LoadMessage(2002), "File Open Error");
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(LoadMessage(2002), "File Open Error");
}

TEST_F(LocaleTest, WarningsThenUndefinedTypeLine) {
  setenv("LANG", "en_US.UTF-8", 1);
  std::vector<char> text(kErrorTextSize);
  SetErrorText(text.data(), "IF-MIB.my: 12: warning\r\nIF-MIB.my: 30: warning");
  // The detail carries its own leading break and indent, so it lands on the line after the id and
  // message.
  AppendErrorText(text.data(), ConvertErrorLine(Info(2013, "\r\n      ( TYPE=FooType )")));
  EXPECT_STREQ(text.data(),
               "IF-MIB.my: 12: warning\r\nIF-MIB.my: 30: warning\r\n"
               "2013: There is undefined type. \r\n      ( TYPE=FooType )");
}

TEST_F(LocaleTest, FirstLineGetsNoLeadingBreak) {
  std::vector<char> text(kErrorTextSize);
  AppendErrorText(text.data(), ConvertErrorLine(Info(2012, "\r\n      ( MIB-FILE=X-MIB )")));
  EXPECT_EQ(std::string(text.data()),
            "2012: The error occurred when MIB was enhanced. \r\n"
            "      The file necessary for the analysis of this file doesn't exist. \r\n"
            "      Please execute the MIB enhancing again after correcting the error\r\n"
            "      that occurs by enhancing MIB file described in following error\r\n"
            "      details information. \r\n      ( MIB-FILE=X-MIB )");
}

// Ids 2000 and 2014 lie just outside the range checked below and give empty text; id 0 still
// formats as "0: ".
TEST_F(LocaleTest, IdWithoutTextGivesEmptyText) {
  EXPECT_EQ(LoadMessage(2000), "");
  EXPECT_EQ(LoadMessage(2014), "");
  EXPECT_EQ(ConvertErrorLine(Info(0, "")), "0: ");
}

TEST_F(LocaleTest, DetailWithoutTerminatorIsReadOnlyToItsEnd) {
  ConvertErrorInfo info = Info(2010, "");
  // Filling msg to its last byte leaves no terminator; the expected line holds exactly sizeof(msg)
  // 'y' characters, so the read stops at the array's end.
  std::memset(info.msg, 'y', sizeof(info.msg));
  EXPECT_EQ(ConvertErrorLine(info), "2010: Parameter Error" + std::string(sizeof(info.msg), 'y'));
}

TEST_F(LocaleTest, JapaneseInUtf8) {
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  EXPECT_EQ(ConvertErrorLine(Info(2003, "")),
            "2003: \xe3\x83\xa1\xe3\x83\xa2\xe3\x83\xaa\xe3\x81\xae\xe7\x8d\xb2\xe5\xbe\x97"
            "\xe3\x81\xab\xe5\xa4\xb1\xe6\x95\x97\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x97\xe3\x81"
            "\x9f\xe3\x80\x82");
}

TEST_F(LocaleTest, JapaneseInShiftJis) {
  // LC_MESSAGES outranks LANG, so the Shift JIS text is expected even though LANG is C.
  setenv("LANG", "C", 1);
  setenv("LC_MESSAGES", "ja_JP.SJIS", 1);
  EXPECT_EQ(ConvertErrorLine(Info(2003, "")),
            "2003: \x83\x81\x83\x82\x83\x8a\x82\xcc\x8a\x6c\x93\xbe\x82\xc9\x8e\xb8\x94\x73"
            "\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42");
}

TEST_F(LocaleTest, SameEnglishTextForTheMakeMibFailureInJapanese) {
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  // Id 2001 returns its English format string, placeholders unfilled, even under a Japanese
  // locale; the table check below exempts it from needing Japanese text.
  EXPECT_EQ(LoadMessage(2001), "Fail to make the MIB file. code = %d detail = %d line = %d msg=%s");
}

TEST_F(LocaleTest, EveryIdOfTheTableHasBothTexts) {
  // Every id from 2001 to 2013 must be in the table with English text, and all but 2001 must also
  // have UTF-8 Japanese text.
  for (int id = 2001; id <= 2013; ++id) {
    const MessageEntry* entry = FindMessage(id);
    ASSERT_NE(entry, nullptr) << id;
    EXPECT_STRNE(entry->english, "") << id;
    if (id != 2001) {
      EXPECT_NE(entry->japanese_utf8, nullptr) << id;
    }
  }
}

// A guard area behind the buffer shows any write past its end.
struct GuardedText {
  static constexpr std::size_t kGuard = 64;
  // kErrorTextSize bytes followed by 64 guard bytes of '#'; index 0 is set to NUL so the text
  // starts empty.
  std::vector<char> bytes = std::vector<char>(kErrorTextSize + kGuard, '#');
  GuardedText() { bytes[0] = '\0'; }
  char* data() { return bytes.data(); }
  bool GuardIntact() const {
    for (std::size_t i = kErrorTextSize; i < bytes.size(); ++i) {
      if (bytes[i] != '#') return false;
    }
    return true;
  }
};

TEST(ErrorTextTest, FullTextTakesNothingMore) {
  GuardedText text;
  SetErrorText(text.data(), std::string(200000, 'x'));
  // 200,000 characters are cut to kErrorTextMax, leaving the NUL in the buffer's last byte.
  EXPECT_EQ(std::strlen(text.data()), kErrorTextMax);
  // Appending to a full text must change nothing: the last character stays 'x' and no break is
  // added.
  AppendErrorText(text.data(), "rename(/w/X.MIB) error (13)");
  EXPECT_EQ(std::strlen(text.data()), kErrorTextMax);
  EXPECT_EQ(text.data()[kErrorTextMax - 1], 'x');
  EXPECT_TRUE(text.GuardIntact());
}

TEST(ErrorTextTest, AppendIsCutAtTheLimit) {
  GuardedText text;
  // Four free characters take the two-byte break and the first two characters of the line, "20".
  SetErrorText(text.data(), std::string(kErrorTextMax - 4, 'x'));
  AppendErrorText(text.data(), "2003: Alloc Error");
  EXPECT_EQ(std::string(text.data()).substr(kErrorTextMax - 4), "\r\n20");
  EXPECT_TRUE(text.GuardIntact());
}

TEST(ErrorTextTest, SetReplacesEarlierText) {
  GuardedText text;
  SetErrorText(text.data(), "first reason");
  SetErrorText(text.data(), "mosy.exe Other Error");
  EXPECT_STREQ(text.data(), "mosy.exe Other Error");
}

}  // namespace
