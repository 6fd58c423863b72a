#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace q {
namespace {

TEST(Cp437, EveryByteButZeroMapsBackToItself) {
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
  for (char32_t c : {U'A', U'é', U'═', U'😀'}) append_utf8(s, c);
  EXPECT_EQ(s, "A\xC3\xA9\xE2\x95\x90\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace q
