#include "platform/cp437.h"

#include <array>

namespace q {

namespace {

// Glyphs of bytes 0..31 and 128..255; bytes 32..127 are ASCII, apart from 127 (a house).
constexpr std::array<char32_t, 32> kLow = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};
constexpr char32_t kHouse = U'⌂';
constexpr std::array<char32_t, 128> kHigh = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// Characters that keyboards produce for a few CP437 glyphs under another code point
// (a Greek beta for the sharp s, the micro sign's Greek twin, the ohm sign).
struct Alias {
  char32_t c;
  uint8_t b;
};
constexpr std::array<Alias, 7> kAliases = {{
    {U'β', 225}, {U'μ', 230}, {U'Ω', 234}, {U'ϕ', 237}, {U'∅', 237}, {U'∈', 238}, {U'∑', 228},
}};

}  // namespace

char32_t cp437_to_unicode(uint8_t b) {
  if (b < 32) return kLow[b];
  if (b < 127) return b;
  if (b == 127) return kHouse;
  return kHigh[b - 128];
}

int unicode_to_cp437(char32_t c) {
  if (c < 128) return int(c);
  for (size_t i = 1; i < kLow.size(); ++i)
    if (kLow[i] == c) return int(i);
  if (c == kHouse) return 127;
  for (size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == c) return int(128 + i);
  for (const Alias& a : kAliases)
    if (a.c == c) return a.b;
  return -1;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::string cp437_to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) append_utf8(out, cp437_to_unicode(uint8_t(ch)));
  return out;
}

}  // namespace q
