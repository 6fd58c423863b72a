// Text from other programs into code page 437: nearest letters, counts, pieces.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "exchange/charsets.h"

namespace q {
namespace {

struct Folded {
  std::string text;  // shown as UTF-8, each CP437 byte by its glyph
  size_t replaced;
};

Folded from_utf8(std::string_view utf8) {
  std::string out;
  size_t n = utf8_to_cp437(utf8, out);
  return {cp437_to_utf8(out), n};
}

TEST(Charsets, Utf8BecomesItsNearestCp437Letters) {
  struct Case {
    const char* in;
    const char* out;
    size_t replaced;
  };
  const Case cases[] = {
      {"Smith", "Smith", 0},
      {"Zoë Müller, Straße, José, Ñandú", "Zoë Müller, Straße, José, Ñandú", 0},
      {"Łukasz Wałęsa", "Lukasz Walesa", 3},
      {"Œuvre œil", "OEuvre oeil", 2},
      {"Dvořák, Škoda, Ørsted", "Dvorák, Skoda, Orsted", 3},
      {"Erdős Gyűrű", "Erdös Gyürü", 3},  // Hungarian double accents to the CP437 umlauts
      {"“quoted” ‘single’ – dash — long…", "\"quoted\" 'single' - dash - long...", 7},
      {"Иван Жуков", "Ivan Zhukov", 9},
      {"Nguyễn Đức", "Nguyen Duc", 3},
      {"price €5 ™", "price EUR5 TM", 2},
      {"smile 😀 ☺", "smile ? ☺", 1},  // a CP437 picture stays itself
      {"e\u0301te\u0301 n\u0303", "été ñ", 0},  // accents that CP437 joins to their letter
      {"s\u030C", "s", 1},                      // one it cannot: the letter stays
      {"\xEF\xBB\xBFzero\u200Bwidth\u00ADsoft", "zerowidthsoft", 0},  // invisible marks
      {"Ａｂｃ１", "Abc1", 4},  // full-width letters
      {"bad \xC3 byte \xFF", "bad ? byte ?", 2},
      {"overlong \xC0\xAF", "overlong ??", 2},
  };
  for (const Case& c : cases) {
    Folded f = from_utf8(c.in);
    EXPECT_EQ(f.text, c.out) << c.in;
    EXPECT_EQ(f.replaced, c.replaced) << c.in;
  }
}

TEST(Charsets, UndeclaredTextIsUtf8WhenValidElseWindows1252) {
  std::string out;
  EXPECT_EQ(undeclared_to_cp437("M\xC3\xBCller", out), 0u);  // UTF-8
  EXPECT_EQ(cp437_to_utf8(out), "Müller");
  out.clear();
  EXPECT_EQ(undeclared_to_cp437("M\xFCller \x93hi\x94 \x80", out), 3u);  // Windows-1252
  EXPECT_EQ(cp437_to_utf8(out), "Müller \"hi\" EUR");
  EXPECT_FALSE(valid_utf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_FALSE(valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_TRUE(valid_utf8("\xF0\x9F\x98\x80"));
}

TEST(Charsets, PiecesConvertAsTheWhole) {
  const std::string text = "Zoë e\u0301 Łódź “x” 😀 end";
  std::string whole;
  const size_t replaced = utf8_to_cp437(text, whole);
  for (size_t piece = 1; piece <= 5; ++piece) {
    Utf8ToCp437 c;
    std::string out;
    for (size_t at = 0; at < text.size(); at += piece)
      c.feed(std::string_view(text).substr(at, piece), out);
    c.finish(out);
    EXPECT_EQ(out, whole) << "pieces of " << piece;
    EXPECT_EQ(c.replaced(), replaced) << "pieces of " << piece;
  }
  Utf8ToCp437 cut_short;
  std::string out;
  cut_short.feed("ab\xC3", out);
  cut_short.finish(out);
  EXPECT_EQ(out, "ab?");
}

TEST(Charsets, Cp437GoesOutAsUtf8ByItsGlyphs) {
  std::string out;
  append_utf8_of(out, std::string_view("M\x81ller \x01\x7F\0", 10));
  EXPECT_EQ(out, "Müller ☺⌂ ");
}

}  // namespace
}  // namespace q
