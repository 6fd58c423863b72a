/*
 * Checks the conversions between code page 437 and Unicode, first for single characters, then for
 * whole strings. Each byte has a character, but not the reverse: a single character without a byte
 * gives -1, while a string gets a substitute that is counted. The tests share no state.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace q {
namespace {

TEST(Cp437, EveryByteButZeroMapsBackToItself) {
  // Byte 0 is left out because it reads as a space, and a space goes back to 32. The counter is an
  // int, as a uint8_t would wrap before reaching 256.
  for (int b = 1; b < 256; ++b)
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(uint8_t(b))), b) << "byte " << b;
}

TEST(Cp437, GlyphsOfControlsBoxesAndLetters) {
  struct Case {
    uint8_t b;
    char32_t c;
  };
  const Case cases[] = {
      {0, U' '},     {1, U'☺'},   {3, U'♥'},   {7, U'•'},    {17, U'◄'},  {24, U'↑'},
      {25, U'↓'},    {26, U'→'},  {27, U'←'},  {31, U'▼'},   {'A', U'A'}, {127, U'⌂'},
      {128, U'Ç'},   {130, U'é'}, {156, U'£'}, {179, U'│'},  {196, U'─'}, {201, U'╔'},
      {205, U'═'},   {217, U'┘'}, {219, U'█'}, {225, U'ß'},  {227, U'π'}, {248, U'°'},
      {255, U'\u00A0'},
  };
  for (const Case& k : cases) EXPECT_EQ(cp437_to_unicode(k.b), k.c) << "byte " << int(k.b);
}

TEST(Cp437, CharactersOutsideTheCodePage) {
  EXPECT_EQ(unicode_to_cp437(U'€'), -1);
  EXPECT_EQ(unicode_to_cp437(U'ł'), -1);
  EXPECT_EQ(unicode_to_cp437(U'😀'), -1);
  EXPECT_EQ(unicode_to_cp437(U'β'), 225);  // typed on a Greek keyboard, shown as the sharp s
}

TEST(Cp437, Utf8Encoding) {
  EXPECT_EQ(cp437_to_utf8("\xC9\xCD\xBB A\x11\xD9"), "╔═╗ A◄┘");
  EXPECT_EQ(cp437_to_utf8(std::string_view("\0", 1)), " ");
  std::string s;
  // One character for each UTF-8 length, from 1 byte to 4.
  for (char32_t c : {U'A', U'é', U'═', U'😀'}) append_utf8(s, c);
  EXPECT_EQ(s, "A\xC3\xA9\xE2\x95\x90\xF0\x9F\x98\x80");
}

TEST(Cp437, OneByteForEachColumnOut) {
  struct Case {
    const char* utf8;
    const char* cp437;
    size_t replaced;
  };
  // A wide character becomes two question marks but counts once: four in the Japanese name give
  // eight marks and a count of 4.
  const Case cases[] = {
      {"Smith", "Smith", 0},
      {"Müller, Café ½ ╔═╗", "M\x81ller, Caf\x82 \xAB \xC9\xCD\xBB", 0},
      {"Łukasz", "Lukasz", 1},
      {"Nguyễn", "Nguyen", 1},
      {"Œuvre", "?uvre", 1},  // two letters would shift the columns after it
      {"山田 太郎", "???? ????", 4},
      {"Sam 😀", "Sam ??", 1},
      {"Ёлка", "????", 4},
      {"Ame\u0301lie", "Am\x82lie", 0},  // NFC or not, the accented letter is one byte
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(append_cp437(out, c.utf8), c.replaced) << c.utf8;
    EXPECT_EQ(out, c.cp437) << c.utf8;
  }
}

}  // namespace
}  // namespace q
