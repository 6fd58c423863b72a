/*
 * Checks the text helpers on names from several scripts. Widths are terminal columns, not bytes or
 * code points, and a letter keeps its combining marks when a text is cut.
 */
#include "data/unicode.h"

#include <gtest/gtest.h>

#include "data/text.h"

namespace q {
namespace {

TEST(Unicode, ColumnsCountWhatTheTerminalShows) {
  struct Case {
    const char* text;
    size_t cols;
  };
  // A wide character takes two columns, so four of them and a blank make 9. A combining accent
  // adds none, and bytes that are not UTF-8 count one each.
  const Case cases[] = {
      {"", 0},           {"Smith", 5},       {"Łukasz", 6},       {"Nguyễn", 6},
      {"山田 太郎", 9},   {"Sam 😀", 6},       {"e\u0301", 1},        {"Ζωή", 3},
      {"Ёлка", 4},       {"\xC4\xC4", 2},    {"ｱ", 1},             {"Ａ", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(columns(c.text), c.cols) << c.text;
}

TEST(Unicode, CutAndPadCountColumnsAndNeverSplitACharacter) {
  struct Case {
    const char* text;
    size_t width;
    const char* padded;
  };
  const Case cases[] = {
      {"ab", 4, "ab  "},
      {"abcdef", 4, "abcd"},
      {"Müller", 4, "Müll"},
      {"山田太郎", 4, "山田"},
      {"山田太郎", 5, "山田 "},  // the third wide character does not fit: a blank instead
      {"Sam 😀", 5, "Sam  "},
      {"Ame\u0301lie", 3, "Ame\u0301"},  // the accent stays with its letter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pad(c.text, c.width), c.padded) << c.text;
    // Whatever was cut, the result fills the width exactly, which fixed-width fields depend on.
    EXPECT_EQ(columns(pad(c.text, c.width)), c.width) << c.text;
  }
  // cut adds no blank, unlike pad: the result is 2 columns wide, not 3.
  EXPECT_EQ(cut("山田太郎", 3), "山");
  EXPECT_EQ(right("山田", 5), " 山田");
  EXPECT_EQ(centre("山", 5, OddColumn::Right), " 山  ");
}

TEST(Unicode, FirstCharactersTakeTheirMarks) {
  // The count is in characters, the result in bytes; asking for more characters than there are
  // gives the whole length, 2 for "ab".
  EXPECT_EQ(bytes_of_chars("Żółć", 2), std::string("Żó").size());
  EXPECT_EQ(bytes_of_chars("e\u0301x", 1), std::string("e\u0301").size());
  EXPECT_EQ(bytes_of_chars("ab", 5), 2u);
}

TEST(Unicode, NormalFormC) {
  EXPECT_EQ(nfc("Ame\u0301lie"), "Amélie");
  // Two marks in a row have to join their letter as one character.
  EXPECT_EQ(nfc("Nguye\u0302\u0303n"), "Nguyễn");
  EXPECT_EQ(nfc("plain"), "plain");
  EXPECT_EQ(nfc("\xFF\xFE"), "\xFF\xFE");  // not UTF-8: kept as it is
}

TEST(Unicode, FoldingIsCaseAndAccentBlind) {
  struct Case {
    const char* text;
    const char* fold;
  };
  // Ł has no decomposition in Unicode, so removing marks alone would not fold it. ß grows into two
  // letters, so the result can be longer in characters than the text.
  const Case cases[] = {
      {"smith, Jr.", "SMITH, JR."}, {"Ångström", "ANGSTROM"}, {"Çelik", "CELIK"},
      {"Élodie", "ELODIE"},         {"Łukasz", "LUKASZ"},     {"Żółć", "ZOLC"},
      {"Lefèvre", "LEFEVRE"},       {"Straße", "STRASSE"},    {"Ζωή", "ΖΩΗ"},
      {"Ёлка", "ЕЛКА"},             {"山田", "山田"},          {"İstanbul", "ISTANBUL"},
  };
  for (const Case& c : cases) EXPECT_EQ(folded(c.text), c.fold) << c.text;
}

TEST(Unicode, WellFormedUtf8) {
  EXPECT_TRUE(valid_utf8("Łukasz 山田 😀"));
  // In order: an overlong form, a surrogate, a value above U+10FFFF, a sequence cut short and a
  // lone continuation byte.
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x97", "\x82"})
    EXPECT_FALSE(valid_utf8(bad)) << bad;
}

}  // namespace
}  // namespace q
