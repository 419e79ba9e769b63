/*
 * Tests the scanner's token reader, its skip helpers, the module-header search, the module-name
 * collector and the path helpers by feeding them bytes through real stdio streams. Stream writes
 * the bytes to a binary file in a shared temporary folder and rewinds it, so each call reads
 * exactly the bytes given, NUL and 0xFF included, and the test can check the stream position
 * afterwards. Tokens drains ReadToken until it returns 0, and most token cases compare its list.
 * CollectTest resets the run state before each test, because CollectModuleNames reports an open
 * failure through the globals RunState, ResultDetail and DiagText. A seeded random test checks
 * that ReadNextModule and ReadToken reach end of file within a bounded number of calls.
 */
#include "scan/scanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "testing/test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// A real stdio stream over the given bytes, in a binary file of its own (so NUL and 0xFF
// bytes pass as they are). Not tmpfile: the Windows C runtime names its files by a count
// kept in each process, so test programs running side by side take each other's names.
class Stream {
 public:
  // Each Stream takes the next counter value for its file name, so streams alive at the same time
  // in one test never share a file.
  explicit Stream(const std::string& bytes)
      : path_(Folder().Sub("stream-" + std::to_string(next_++))) {
    // "w+b" truncates, allows reading back what was written, and uses binary mode, so CR and LF
    // bytes stay as given and ftell offsets equal byte counts into the input.
    fp_ = std::fopen(path_.c_str(), "w+b");
    // Throwing here means a test never goes on with a null FILE*.
    if (fp_ == nullptr) throw std::runtime_error("cannot create " + path_);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), fp_);
    // Puts the position back to byte 0 after the write, so every read starts at the first input
    // byte and pos() counts from there.
    std::rewind(fp_);
  }
  // The file is closed before it is removed, so it is no longer held open when it is deleted.
  ~Stream() {
    std::fclose(fp_);
    std::remove(path_.c_str());
  }
  // A copy would close the same FILE* and remove the same file a second time, so copying is
  // deleted.
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  FILE* get() const { return fp_; }
  // In binary mode this is the number of bytes consumed so far, which the position tests compare
  // with offsets counted in the input string.
  long pos() const { return std::ftell(fp_); }

 private:
  // One folder for the streams of this test program, removed at its exit.
  static TempDir& Folder() {
    // Built on first use by the first Stream and destroyed at program exit.
    static TempDir folder;
    return folder;
  }
  // Shared by all Streams and never reset, so names keep growing through the run.
  static inline int next_ = 0;
  std::string path_;
  FILE* fp_;
};

// The tokens up to the first 0 result of ReadToken.
std::vector<std::string> Tokens(FILE* fp) {
  std::vector<std::string> out;
  // The buffer size ReadToken is given; the token_128 cases show a 128-byte token fits whole.
  char token[kTokenBufferSize];
  std::memset(token, 'Z', sizeof token);  // earlier content must not matter
  // A 0 result may come from a 0xFF byte rather than true end of file; this helper stops there
  // either way.
  while (ReadToken(fp, token) == 1) {
    // A length below the buffer size proves the terminating NUL lies inside the buffer after every
    // read.
    EXPECT_LT(std::strlen(token), kTokenBufferSize);
    // Building a std::string from the char array stops at the first NUL, so a token holding a NUL
    // byte shows only its prefix, as the nul_byte case expects.
    out.emplace_back(token);
  }
  return out;
}

// The Stream and its file live only for this call, so each case starts from a fresh file.
std::vector<std::string> Tokens(const std::string& bytes) {
  Stream s(bytes);
  return Tokens(s.get());
}

using V = std::vector<std::string>;

// ---- ReadToken ---------------------------------------------------------------------------

struct TokenCase {
  // Shown as the test's name by PrintTo and printed on failure.
  const char* name;
  std::string input;
  V tokens;
};

// Named by the case alone, so that test names stay the same from run to run.
void PrintTo(const TokenCase& c, std::ostream* os) {
  *os << c.name;
}

// Each TokenCase below becomes one test of the whole token list for its input.
class ReadTokenTable : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ReadTokenTable, GivesTheTokens) {
  EXPECT_EQ(Tokens(GetParam().input), GetParam().tokens) << GetParam().name;
}

// 128 and 129 bytes bracket the longest token kept: 128 is returned whole, 129 is dropped together
// with the rest of the token up to its delimiter.
const std::string k128(128, 'a');
const std::string k129(129, 'b');

// The table pins down the edge cases. Dash runs alone on a line vanish in groups of four: 4 dashes
// leave nothing, while 5 and 9 leave one "-". A comment ended by CR LF ends the token, but one
// ended by a lone LF or CR joins the two halves ("abc-- note\nxyz" gives "abcxyz"). A DESCRIPTION
// with no quoted text to skip gives one empty token.
INSTANTIATE_TEST_SUITE_P(
    Scanner, ReadTokenTable,
    ::testing::Values(
        TokenCase{"empty", "", {}}, TokenCase{"only_delimiters", " \t,\n\r ,,\r\n", {}},
        TokenCase{"leading_delimiters", " \t,\r\n abc", {"abc"}},
        TokenCase{"five_delimiters", "a b\tc,d\ne\rf", {"a", "b", "c", "d", "e", "f"}},
        TokenCase{"comma_only_between", "IpAddress,Counter", {"IpAddress", "Counter"}},
        TokenCase{"semicolon_is_token_byte", "X FROM A;", {"X", "FROM", "A;"}},
        TokenCase{"quotes_are_token_bytes",
                  "ORGANIZATION \"IETF WG\"",
                  {"ORGANIZATION", "\"IETF", "WG\""}},
        TokenCase{"no_final_line_end", "a b", {"a", "b"}},
        // Runs of dashes on a line of their own: eaten in groups of four.
        TokenCase{"dashes_2", "--\nX\n", {"X"}}, TokenCase{"dashes_3", "---\nX\n", {"X"}},
        TokenCase{"dashes_4", "----\nX\n", {"X"}}, TokenCase{"dashes_5", "-----\nX\n", {"-", "X"}},
        TokenCase{"dashes_6", "------\nX\n", {"X"}}, TokenCase{"dashes_7", "-------\nX\n", {"X"}},
        TokenCase{"dashes_8", "--------\nX\n", {"X"}},
        TokenCase{"dashes_9", "---------\nX\n", {"-", "X"}},
        TokenCase{"dashes_4_crlf", "----\r\nX\r\n", {"X"}},
        TokenCase{"dashes_5_crlf", "-----\r\nX\r\n", {"-", "X"}},
        TokenCase{"dashes_6_crlf", "------\r\nX\r\n", {"X"}},
        TokenCase{"dashes_7_crlf", "-------\r\nX\r\n", {"X"}},
        TokenCase{"single_dash_is_token", "a - b", {"a", "-", "b"}},
        // Comments.
        TokenCase{"comment_line", "-- IMPORTS x FROM Y\nZ", {"Z"}},
        TokenCase{"comment_line_crlf", "-- IMPORTS x FROM Y;\r\nZ", {"Z"}},
        TokenCase{"comment_closed_on_line", "a -- note -- b", {"a", "b"}},
        TokenCase{"comment_inside_token", "abc--x--def\r\n", {"abcdef"}},
        TokenCase{"comment_inside_token_then_delimiter", "ab--c--d e", {"abd", "e"}},
        TokenCase{"comment_to_crlf_ends_token", "abc-- note\r\nxyz\r\n", {"abc", "xyz"}},
        TokenCase{"comment_to_lf_joins_tokens", "abc-- note\nxyz\n", {"abcxyz"}},
        TokenCase{"comment_to_cr_only", "abc-- note\rxyz\r", {"abcxyz"}},
        TokenCase{"comment_right_after_token_crlf", "abc--\r\nxyz", {"abc", "xyz"}},
        TokenCase{"comment_right_after_token_lf", "abc--\nxyz", {"abcxyz"}},
        TokenCase{"comment_to_end_of_input", "abc -- no end", {"abc"}},
        TokenCase{"comment_in_token_to_end_of_input", "abc--no end", {"abc"}},
        TokenCase{"dash_before_comment_close", "a -- x --- b", {"a", "-", "b"}},
        TokenCase{"triple_dash_in_token", "a---b\nc", {"ac"}},
        // DESCRIPTION and REFERENCE: the quoted text is skipped.
        TokenCase{"description_skipped", "DESCRIPTION \"text\" NEXT", {"NEXT"}},
        TokenCase{"reference_skipped", "REFERENCE \"RFC 1213\"\r\nNEXT", {"NEXT"}},
        TokenCase{"description_with_end", "DESCRIPTION \"the END of\r\nit\" X", {"X"}},
        TokenCase{"description_with_dashes", "DESCRIPTION \"a -- b\nc --\" X", {"X"}},
        TokenCase{"description_with_definitions",
                  "DESCRIPTION \"M DEFINITIONS ::= BEGIN, more\" X",
                  {"X"}},
        // A quote glued to the keyword makes one token that is no keyword.
        TokenCase{"description_glued_quote", "DESCRIPTION\"abc\"X Y", {"DESCRIPTION\"abc\"X", "Y"}},
        TokenCase{"description_then_description",
                  "DESCRIPTION \"a\" DESCRIPTION \"b\" REFERENCE \"c\" X",
                  {"X"}},
        TokenCase{"description_at_end", "DESCRIPTION", {""}},
        TokenCase{"description_at_end_lf", "DESCRIPTION\n", {""}},
        TokenCase{"description_unclosed", "DESCRIPTION \"never closed X Y", {""}},
        TokenCase{"description_nothing_after", "DESCRIPTION \"t\"", {""}},
        TokenCase{"description_is_case_sensitive", "Description \"t\"", {"Description", "\"t\""}},
        TokenCase{
            "description_prefix_is_no_keyword", "DESCRIPTIONS \"t\"", {"DESCRIPTIONS", "\"t\""}},
        // Token length.
        TokenCase{"token_128_whole", k128 + " next", {k128, "next"}},
        TokenCase{"token_129_dropped", k129 + " next", {"next"}},
        TokenCase{"token_129_dropped_to_delimiter", k129 + "more,next", {"next"}},
        TokenCase{"token_300_dropped", std::string(300, 'c') + "\r\nnext", {"next"}},
        TokenCase{"token_129_at_end", k129, {}},
        TokenCase{"token_129_after_token", "first " + k129, {"first"}},
        TokenCase{"token_128_at_end", k128, {k128}},
        // A 128-byte token ending in "-" followed by "-": the comment test comes first.
        TokenCase{"comment_at_byte_129",
                  std::string(127, 'd') + "--c--e f",
                  {std::string(127, 'd') + "e", "f"}},
        // Dashes inside a too-long token open no comment once it is dropped.
        TokenCase{"overflow_skip_ignores_dashes", k129 + "--x y\nz", {"y", "z"}},
        // NUL bytes are token bytes; the token reads as a C string.
        TokenCase{"nul_byte", std::string("a\0b c", 5), {"a", "c"}}));

// After the end, each further call keeps returning 0 and writes an empty string, so a caller may
// call ReadToken again without first checking feof.
TEST(ReadToken, EndOfFileAgainAndAgain) {
  Stream s("a");
  char token[kTokenBufferSize];
  EXPECT_EQ(ReadToken(s.get(), token), 1);
  EXPECT_STREQ(token, "a");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ReadToken(s.get(), token), 0);
    EXPECT_STREQ(token, "");
  }
}

// The "garbage" prefill shows the empty token is actually written, not left over from before; only
// then does the reader return 0.
TEST(ReadToken, DescriptionAtEndGivesEmptyTokenThenZero) {
  Stream s("DESCRIPTION");
  char token[kTokenBufferSize];
  std::strcpy(token, "garbage");
  EXPECT_EQ(ReadToken(s.get(), token), 1);
  EXPECT_STREQ(token, "");
  EXPECT_EQ(ReadToken(s.get(), token), 0);
}

// The byte that ends a token is consumed with it: "abc" plus one blank gives position 4, and the
// second blank is left for the next call.
TEST(ReadToken, DelimiterIsConsumedWithTheToken) {
  Stream s("abc  def");
  char token[kTokenBufferSize];
  ASSERT_EQ(ReadToken(s.get(), token), 1);
  EXPECT_EQ(s.pos(), 4);  // after "abc" and the one blank that ended it
}

// 0xFF makes ReadToken return 0 as at end of file, but the stream is not at end, so reading again
// goes on after that byte.
TEST(ReadToken, ByteFFBetweenTokensIsEndOfInputThenReadingGoesOn) {
  Stream s("abc \xFF def\xFFghi");
  char token[kTokenBufferSize];
  EXPECT_EQ(Tokens(s.get()), V({"abc"}));
  // A later read goes on after the 0xFF byte; 0xFF also ends a token.
  ASSERT_EQ(ReadToken(s.get(), token), 1);
  EXPECT_STREQ(token, "def");
  ASSERT_EQ(ReadToken(s.get(), token), 1);
  EXPECT_STREQ(token, "ghi");
  EXPECT_EQ(ReadToken(s.get(), token), 0);
}

// Inside both kinds of skip, 0xFF ends the skip instead of the whole read, so scanning resumes
// right after it.
TEST(ReadToken, ByteFFEndsSkips) {
  // 0xFF inside a comment ends the comment; the token goes on after it.
  EXPECT_EQ(Tokens("ab--x\xFFyz w"), V({"abyz", "w"}));
  // 0xFF inside a DESCRIPTION text ends the skip; the next token is read after it.
  EXPECT_EQ(Tokens("DESCRIPTION \"a\xFF b\" c"), V({"b\"", "c"}));
}

// A million DESCRIPTION pairs must be skipped one after another rather than one inside the next,
// leaving only LAST.
TEST(ReadToken, ManyDescriptionsInARowDoNotNest) {
  std::string text;
  // Each piece is 15 bytes, so the input is about 15 MB.
  for (int i = 0; i < 1000000; ++i) text += "DESCRIPTION \"\" ";
  text += "LAST";
  EXPECT_EQ(Tokens(text), V({"LAST"}));
}

// 100001 dashes leave one "-" after groups of four are eaten, while 100000 leave none. A comment
// opened inside "x" runs to end of input, and a 100000-byte token is dropped whole.
TEST(ReadToken, LongDashRunsAndQuotesEndAtEndOfInput) {
  EXPECT_EQ(Tokens(std::string(100001, '-')), V({"-"}));
  EXPECT_EQ(Tokens(std::string(100000, '-')), V({}));
  EXPECT_EQ(Tokens("x--" + std::string(100000, 'y')), V({"x"}));
  EXPECT_EQ(Tokens(std::string(100000, 'q')), V({}));
}

// ---- SkipComment, SkipQuotedText, SkipPastChar ---------------------------------------------

struct SkipCase {
  const char* name;
  std::string input;
  long end_pos;  // stream position after the skip
};

class SkipCommentTable : public ::testing::TestWithParam<SkipCase> {};
// The stream starts just after an opening "--". SkipComment stops after the closing "--", after a
// LF, after a CR (leaving any LF that follows), after a 0xFF byte, or at end of input.
TEST_P(SkipCommentTable, StopsWhereTheSpecSays) {
  Stream s(GetParam().input);
  SkipComment(s.get());
  EXPECT_EQ(s.pos(), GetParam().end_pos) << GetParam().name;
}
// In "-\nx" a single dash closes nothing, so the skip runs on past the LF to position 2.
INSTANTIATE_TEST_SUITE_P(
    Scanner, SkipCommentTable,
    ::testing::Values(SkipCase{"closing_dashes", " x -- y", 5},
                      SkipCase{"immediate_close", "--y", 2}, SkipCase{"lf_first", "\nabc", 1},
                      SkipCase{"cr_first", "\r\nabc", 1}, SkipCase{"lf_later", "abc\ndef", 4},
                      SkipCase{"crlf_later", "abc\r\ndef", 4}, SkipCase{"dash_then_lf", "-\nx", 2},
                      SkipCase{"end", "abc", 3}, SkipCase{"empty", "", 0},
                      SkipCase{"ff_first",
                               "\xFF"
                               "abc",
                               1},
                      SkipCase{"ff_later",
                               "a\xFF"
                               "bc",
                               2}));

// SkipQuotedText skips to the first quote and then past the next one, whatever lies between. In
// the first stream that quote is byte 8, giving position 9.
TEST(SkipQuotedText, StopsAfterTheSecondQuote) {
  Stream s(" \"a\nb--,\" rest");
  SkipQuotedText(s.get());
  // With no quote at all, the skip runs to the end, which is 9 bytes here.
  EXPECT_EQ(s.pos(), 9);
  Stream t("no quotes");
  SkipQuotedText(t.get());
  EXPECT_EQ(t.pos(), 9);
  Stream u("\"\"x");
  SkipQuotedText(u.get());
  EXPECT_EQ(u.pos(), 2);
}

// SkipPastChar stops right after the first byte found in the set, here the ";" at offset 3.
TEST(SkipPastChar, StopsAfterTheFirstByteOfTheSet) {
  Stream s("abc;def");
  SkipPastChar(s.get(), ";,");
  EXPECT_EQ(s.pos(), 4);
  // A NUL byte is no member of the set.
  Stream t(std::string("ab\0cd,e", 7));
  // The NUL at offset 2 ends nothing; the "," at offset 5 does, giving position 6.
  SkipPastChar(t.get(), ";,");
  EXPECT_EQ(t.pos(), 6);
  Stream u("abc");
  SkipPastChar(u.get(), ";");
  EXPECT_EQ(u.pos(), 3);
}

// ---- FindToken -------------------------------------------------------------------------------

TEST(FindToken, FindsTheWordAndStandsAfterItsDelimiter) {
  // FindToken reads tokens until one equals the word exactly.
  Stream s("a END\tb");
  EXPECT_EQ(FindToken(s.get(), "END"), 1);
  // Offset 6 is just past the tab that ended "END", so the next read starts at "b".
  EXPECT_EQ(s.pos(), 6);
  EXPECT_EQ(Tokens(s.get()), V({"b"}));
}

// Lower case, mixed case, a longer token, a commented END and a quoted "END" token all fail to
// match, so the search reaches end of input and returns 0.
TEST(FindToken, CaseSensitiveAndEndOfInput) {
  Stream s("end End ENDS -- END\n\"END\"");
  EXPECT_EQ(FindToken(s.get(), "END"), 0);
}

// The search reads through ReadToken, so the quoted DESCRIPTION text is skipped unseen.
TEST(FindToken, WordInsideDescriptionIsNotFound) {
  Stream s("DESCRIPTION \"x END y\" z");
  EXPECT_EQ(FindToken(s.get(), "END"), 0);
}

// Position 5 is end of input, since no delimiter follows the word.
TEST(FindToken, AtTheEndOfInputWithoutDelimiter) {
  Stream s("x END");
  EXPECT_EQ(FindToken(s.get(), "END"), 1);
  EXPECT_EQ(s.pos(), 5);
}

// The 0xFF byte stops the first search with 0; a second search resumes after it and finds END.
TEST(FindToken, ByteFFStopsTheSearch) {
  Stream s("a \xFF END");
  EXPECT_EQ(FindToken(s.get(), "END"), 0);
  EXPECT_EQ(FindToken(s.get(), "END"), 1);
}

// ---- MatchesDefinitionPhrase, ReadModuleName -------------------------------------------------

TEST(MatchesDefinitionPhrase, ThePhraseWithOrWithoutBlanksAroundTheAssignment) {
  // Only the tokens DEFINITIONS, "::=", BEGIN in this order and case pass, with nothing before or
  // after.
  EXPECT_TRUE(MatchesDefinitionPhrase({"DEFINITIONS", "::=", "BEGIN"}));
  EXPECT_FALSE(MatchesDefinitionPhrase({"DEFINITIONS", "::=", "begin"}));
  EXPECT_FALSE(MatchesDefinitionPhrase({"DEFINITIONS", "::="}));
  EXPECT_FALSE(MatchesDefinitionPhrase({"::=", "BEGIN", "DEFINITIONS"}));
  EXPECT_FALSE(MatchesDefinitionPhrase({"DEFINITIONS", "::=", "BEGIN", "X"}));
  // The "::=" may be glued to either neighbour or to both, but the glued pieces must join into the
  // phrase exactly once.
  EXPECT_TRUE(MatchesDefinitionPhrase({"DEFINITIONS", "::=BEGIN"}));
  EXPECT_TRUE(MatchesDefinitionPhrase({"DEFINITIONS::=", "BEGIN"}));
  EXPECT_TRUE(MatchesDefinitionPhrase({"DEFINITIONS::=BEGIN"}));
  EXPECT_FALSE(MatchesDefinitionPhrase({"DEFINITIONS::=", "::=BEGIN"}));
  EXPECT_FALSE(MatchesDefinitionPhrase({}));
}

struct NameCase {
  const char* name;
  std::string input;
  std::string module;
};
class ReadModuleNameTable : public ::testing::TestWithParam<NameCase> {};
// ReadModuleName gives the token just before the header phrase, or "" when none is found.
TEST_P(ReadModuleNameTable, FindsTheHeader) {
  Stream s(GetParam().input);
  EXPECT_EQ(ReadModuleName(s.get()), GetParam().module) << GetParam().name;
}
// Only the exact phrase counts, so IMPLICIT TAGS and ":=" give "". A header with no token before
// it gives "", and so does one hidden in a comment, in quoted text, or after 0xFF. A comment
// inside "FO--x--O" joins the name into "FOO".
INSTANTIATE_TEST_SUITE_P(
    Scanner, ReadModuleNameTable,
    ::testing::Values(
        NameCase{"plain", "RFC1213-MIB DEFINITIONS ::= BEGIN\r\n", "RFC1213-MIB"},
        NameCase{"after_words", "-- c\nA B C FOO-MIB DEFINITIONS ::= BEGIN", "FOO-MIB"},
        NameCase{"lines_between", "FOO\n  DEFINITIONS\n ::=\n BEGIN\n", "FOO"},
        NameCase{"implicit_tags", "FOO DEFINITIONS IMPLICIT TAGS ::= BEGIN END", ""},
        NameCase{"glued_before", "FOO DEFINITIONS::= BEGIN END", "FOO"},
        NameCase{"glued_after", "FOO DEFINITIONS ::=BEGIN END", "FOO"},
        NameCase{"glued_both", "FOO DEFINITIONS::=BEGIN END", "FOO"},
        NameCase{"glued_other_colons", "FOO DEFINITIONS :=BEGIN END", ""},
        NameCase{"too_few_tokens", "DEFINITIONS ::= BEGIN", ""}, NameCase{"empty", "", ""},
        NameCase{"comment_header", "-- FOO DEFINITIONS ::= BEGIN\nX", ""},
        NameCase{"header_in_description", "DESCRIPTION \"FOO DEFINITIONS ::= BEGIN\" a b c", ""},
        NameCase{"ff_before_header", "x y \xFF FOO DEFINITIONS ::= BEGIN", ""},
        NameCase{"name_with_comment", "FO--x--O DEFINITIONS ::= BEGIN", "FOO"}));

// "FOO DEFINITIONS ::= BEGIN" is 25 bytes, and its LF delimiter is consumed too, giving 26.
TEST(ReadModuleName, StreamStandsAfterBegin) {
  Stream s("FOO DEFINITIONS ::= BEGIN\nIMPORTS");
  EXPECT_EQ(ReadModuleName(s.get()), "FOO");
  // The stream is left at "IMPORTS", where the module body begins.
  EXPECT_EQ(s.pos(), 26);
}

// ---- ReadNextModule, CollectModuleNames ------------------------------------------------------

class CollectTest : public ::testing::Test {
 protected:
  // The run-state globals are reset so a value left by an earlier test cannot satisfy or fail
  // these checks.
  void SetUp() override { ResetRunState(); }
  // Writes the bytes to a file, requires CollectModuleNames to report success with 1, and returns
  // the names it collected.
  V Collect(const std::string& bytes) {
    std::string path = dir_.Sub("m.txt");
    WriteFile(path, bytes);
    V names;
    EXPECT_EQ(CollectModuleNames(path, &names), 1);
    return names;
  }
  TempDir dir_;
};

TEST_F(CollectTest, OneModule) {
  EXPECT_EQ(Collect("A-MIB DEFINITIONS ::= BEGIN\r\nx ::= 1\r\nEND\r\n"), V({"A-MIB"}));
}

TEST_F(CollectTest, TwoModulesInOrder) {
  EXPECT_EQ(Collect("A DEFINITIONS ::= BEGIN\nEND\n\nB DEFINITIONS ::= BEGIN\nEND\n"),
            V({"A", "B"}));
}

// With a cap of 2 the collector stops after B even though C follows; without the argument it
// collects all three.
TEST_F(CollectTest, StopsAtTheCap) {
  const std::string three =
      "A DEFINITIONS ::= BEGIN\nEND\nB DEFINITIONS ::= BEGIN\nEND\n"
      "C DEFINITIONS ::= BEGIN\nEND\n";
  WriteFile(dir_.Sub("m.txt"), three);
  V names;
  // Reaching the cap still counts as success.
  EXPECT_EQ(CollectModuleNames(dir_.Sub("m.txt"), &names, 2), 1);
  EXPECT_EQ(names, V({"A", "B"}));
  EXPECT_EQ(Collect(three), V({"A", "B", "C"}));
}

// A module is listed only once its END is found; B's header has none after it.
TEST_F(CollectTest, LastModuleWithoutEnd) {
  EXPECT_EQ(Collect("A DEFINITIONS ::= BEGIN\nEND\nB DEFINITIONS ::= BEGIN\n"), V({"A"}));
}

// The END search for A passes over B's header, so the END that follows closes A and B is never
// seen.
TEST_F(CollectTest, FirstModuleWithoutEnd) {
  EXPECT_EQ(Collect("A DEFINITIONS ::= BEGIN\nB DEFINITIONS ::= BEGIN\nEND\n"), V({"A"}));
}

// A header with no END after it yields no name.
TEST_F(CollectTest, ModuleWithoutEnd) {
  EXPECT_EQ(Collect("A DEFINITIONS ::= BEGIN\nx ::= 1\n"), V({}));
}

TEST_F(CollectTest, NoHeader) {
  EXPECT_EQ(Collect("just some text END\n"), V({}));
}

TEST_F(CollectTest, EmptyFile) {
  EXPECT_EQ(Collect(""), V({}));
}

// The IMPLICIT TAGS form is not recognized as a header, so nothing is collected.
TEST_F(CollectTest, ImplicitTagsHeader) {
  EXPECT_EQ(Collect("A DEFINITIONS IMPLICIT TAGS ::= BEGIN\nEND\n"), V({}));
}

// The quoted DESCRIPTION and REFERENCE texts hold END, DEFINITIONS, "--" and a full header, yet
// none of them end A or start a module.
TEST_F(CollectTest, DescriptionTextsDoNotDisturb) {
  EXPECT_EQ(Collect("A DEFINITIONS ::= BEGIN\n"
                    "x OBJECT-TYPE DESCRIPTION \"END of -- DEFINITIONS\n"
                    "  B DEFINITIONS ::= BEGIN END\" ::= { 1 }\n"
                    "y REFERENCE \"END\"\n"
                    "END\n"
                    "C DEFINITIONS ::= BEGIN\nEND\n"),
            V({"A", "C"}));
}

// The 0xFF byte ends the search, so the valid module B after it is not reached.
TEST_F(CollectTest, ByteFFEndsTheSearch) {
  EXPECT_EQ(Collect("A DEFINITIONS ::= BEGIN\nEND\n\xFF\nB DEFINITIONS ::= BEGIN\nEND\n"),
            V({"A"}));
}

TEST_F(CollectTest, CommentedHeaderIsNoModule) {
  EXPECT_EQ(Collect("-- A DEFINITIONS ::= BEGIN\n-- END\nB DEFINITIONS ::= BEGIN\nEND"), V({"B"}));
}

TEST_F(CollectTest, NoFinalLineEnd) {
  EXPECT_EQ(Collect("A DEFINITIONS ::= BEGIN END"), V({"A"}));
}

// A missing file gives 0, sets RunState to 3 and fills both message globals.
TEST_F(CollectTest, OpenFailureSetsRunState3) {
  std::string path = dir_.Sub("missing.txt");
  V names;
  EXPECT_EQ(CollectModuleNames(path, &names), 0);
  EXPECT_EQ(RunState, 3);
  // errno 2 is ENOENT, and its text is what strerror gives for it.
  EXPECT_EQ(ResultDetail, "file=" + path + ", err=2: No such file or directory");
  std::string prefix = "fopen File = " + path + " errno = 2 FILE = scanner.cc LINE = ";
  // Only the prefix of DiagText is compared; the line number after it is left unchecked.
  EXPECT_EQ(DiagText.compare(0, prefix.size(), prefix), 0) << DiagText;
  EXPECT_TRUE(names.empty());
}

// "A DEFINITIONS ::= BEGIN\n" is 24 bytes and "END" plus its CR delimiter brings it to 28; the LF
// is left.
TEST(ReadNextModule, StreamStandsAfterTheEndDelimiter) {
  Stream s("A DEFINITIONS ::= BEGIN\nEND\r\nrest");
  EXPECT_EQ(ReadNextModule(s.get()), "A");
  EXPECT_EQ(s.pos(), 28);  // after "END" and its CR
  EXPECT_EQ(ReadNextModule(s.get()), "");
}

// Hostile input: random bytes from the alphabet that drives the scanner must end cleanly.
TEST(ScannerRobustness, RandomInputsEnd) {
  // These are the bytes and words the scanner reacts to, plus a 60-byte run so that joined pieces
  // can exceed the token limit.
  const std::string alphabet[] = {"-",
                                  "\"",
                                  "\n",
                                  "\r",
                                  " ",
                                  ",",
                                  "\xFF",
                                  std::string(1, '\0'),
                                  "a",
                                  "END",
                                  "DESCRIPTION",
                                  "REFERENCE",
                                  "DEFINITIONS",
                                  "::=",
                                  "BEGIN",
                                  "M",
                                  std::string(60, 'x'),
                                  ";",
                                  "FROM"};
  // A fixed seed gives the same 2000 inputs on every run.
  std::mt19937 rng(12345);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    int n = static_cast<int>(rng() % 200);
    for (int i = 0; i < n; ++i) text += alphabet[rng() % std::size(alphabet)];
    {
      Stream s(text);
      // Every call consumes at least one byte until the end of the file.
      for (int guard = 0; guard <= static_cast<int>(text.size()) + 1; ++guard) {
        ReadNextModule(s.get());
        if (std::feof(s.get())) break;
      }
      EXPECT_TRUE(std::feof(s.get()));
    }
    {
      Stream s(text);
      char token[kTokenBufferSize];
      int guard = 0;
      // The loop goes on while tokens come, or while 0 comes before true end of file (as after
      // 0xFF), and the guard bounds it by the input length.
      while (ReadToken(s.get(), token) == 1 || !std::feof(s.get())) {
        ASSERT_LT(std::strlen(token), kTokenBufferSize);
        ASSERT_LE(++guard, static_cast<int>(text.size()) + 1);
      }
    }
  }
}

// ---- Path helpers ----------------------------------------------------------------------------

TEST(PathHelpers, GetBaseName) {
  // The result is the last path part up to its last dot. It is "" when that part has no dot or
  // nothing before it, and a dot in a directory name does not count.
  EXPECT_EQ(GetBaseName("/out/RFC1213-MIB.my"), "RFC1213-MIB");
  EXPECT_EQ(GetBaseName("/out/a.b.my"), "a.b");
  EXPECT_EQ(GetBaseName("/out/README"), "");
  EXPECT_EQ(GetBaseName("README.txt"), "");
  EXPECT_EQ(GetBaseName("/out/.my"), "");
  EXPECT_EQ(GetBaseName("/x.d/README"), "");
  EXPECT_EQ(GetBaseName(""), "");
}

TEST(PathHelpers, GetFileName) {
  // The result is what follows the last slash, so a trailing slash gives "".
  EXPECT_EQ(GetFileName("/in/rfc1213.txt"), "rfc1213.txt");
  EXPECT_EQ(GetFileName("/in/dir/"), "");
  EXPECT_EQ(GetFileName("plain"), "plain");
}

TEST(PathHelpers, CopyFileNamePart) {
  // The path is read byte by byte.
  EXPECT_EQ(CopyFileNamePart("/in/rfc1213.txt"), "rfc1213.txt");
  EXPECT_EQ(CopyFileNamePart("plain"), "plain");
  EXPECT_EQ(CopyFileNamePart(""), "");
  EXPECT_EQ(CopyFileNamePart("/a/b/"), "");
  // Every byte is a character of its own: a byte that is a lead byte in a double-byte code
  // page does not hide the separator after it.
  EXPECT_EQ(CopyFileNamePart("/in/\x83/x.txt"), "x.txt");
}

TEST(PathHelpers, IsUsableModuleName) {
  // Rejected are the empty name, "." and "..", any slash or backslash, NUL, and control bytes
  // including tab, 0x1F and 0x7F. Other dots and high bytes pass.
  EXPECT_TRUE(IsUsableModuleName("RFC1213-MIB"));
  EXPECT_TRUE(IsUsableModuleName("a.b"));
  EXPECT_TRUE(IsUsableModuleName("..."));
  EXPECT_TRUE(IsUsableModuleName("\x83\x80"));
  EXPECT_FALSE(IsUsableModuleName(""));
  EXPECT_FALSE(IsUsableModuleName("."));
  EXPECT_FALSE(IsUsableModuleName(".."));
  EXPECT_FALSE(IsUsableModuleName("a/b"));
  EXPECT_FALSE(IsUsableModuleName("/etc"));
  EXPECT_FALSE(IsUsableModuleName("a\\b"));
  EXPECT_FALSE(IsUsableModuleName(std::string("a\0b", 3)));
  EXPECT_FALSE(IsUsableModuleName("a\tb"));
  EXPECT_FALSE(IsUsableModuleName("a\x1f"));
  EXPECT_FALSE(IsUsableModuleName("a\x7f"));
}

}  // namespace
