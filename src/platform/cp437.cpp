/*
 * Converts text between UTF-8 and the one-byte character set by table lookup. Towards Unicode a
 * byte indexes the glyph tables directly. The way back searches the same tables and then a short
 * list of look-alikes, and what is still not found falls to an ICU transliteration or to question
 * marks. Bytes below 32 have two readings, control or picture, and the functions differ in which
 * one they take.
 */
#include "platform/cp437.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>

#include "data/unicode.h"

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

// The ASCII letter of a Latin letter CP437 lacks, or 0 when there is no single one.
char ascii_letter(char32_t c) {
  // Built once per thread, on first use. If ICU cannot supply it the pointer stays null, and such
  // letters become "?".
  thread_local std::unique_ptr<icu::Transliterator> latin_ascii = [] {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, err));
    return U_SUCCESS(err) ? std::move(t) : nullptr;
  }();
  if (!latin_ascii) return 0;
  icu::UnicodeString u{UChar32(c)};
  latin_ascii->transliterate(u);
  // One character must stay one column, so a longer result is refused: œ gives "oe" and ends as
  // "?".
  if (u.length() != 1 || u.charAt(0) <= u' ' || u.charAt(0) >= 0x7F) return 0;
  return char(u.charAt(0));
}

}  // namespace

size_t append_cp437(std::string& out, std::string_view text) {
  if (is_ascii(text)) {
    out += text;
    return 0;
  }
  const std::string utf8 = nfc(text);  // an accent typed apart joins its letter
  size_t replaced = 0;
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = next_char(utf8, i);
    // A byte that was not valid UTF-8 comes back out of the low eight bits of its marker value,
    // and does not count as replaced.
    if (is_raw_byte(c)) {
      out += char(c & 0xFF);
      continue;
    }
    const int b = unicode_to_cp437(c);
    if (b >= 0) {
      out += char(b);
      continue;
    }
    const int cols = char_columns(c);
    // A mark that takes no column is dropped uncounted, as any output for it would shift the
    // columns after it.
    if (cols == 0) continue;
    ++replaced;
    const char letter = cols == 1 ? ascii_letter(c) : 0;
    if (letter)
      out += letter;
    else
      out.append(size_t(cols), '?');
  }
  return replaced;
}

std::string to_cp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  append_cp437(out, utf8);
  return out;
}

char32_t cp437_to_unicode(uint8_t b) {
  if (b < 32) return kLow[b];
  if (b < 127) return b;
  if (b == 127) return kHouse;
  // Byte 0x82 is 130, so entry 2, é.
  return kHigh[b - 128];
}

int unicode_to_cp437(char32_t c) {
  // Codes below 128 map to themselves, so a line feed stays byte 10 and is not looked up as a
  // picture.
  if (c < 128) return int(c);
  for (size_t i = 1; i < kLow.size(); ++i)
    if (kLow[i] == c) return int(i);
  if (c == kHouse) return 127;
  for (size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == c) return int(128 + i);
  // Searched last, so an exact glyph in the tables wins over a look-alike.
  for (const Alias& a : kAliases)
    if (a.c == c) return a.b;
  return -1;
}

// The first byte tells the length and each later one carries six bits: é, U+00E9, becomes C3 A9.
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

void append_cp437_text(std::string& out, std::string_view cp437) {
  for (char ch : cp437) {
    // char may be signed, so without the cast bytes from 0x80 up could compare as negative and
    // pass for ASCII.
    if (static_cast<unsigned char>(ch) < 0x80)
      out += ch;
    else
      append_utf8(out, cp437_to_unicode(static_cast<unsigned char>(ch)));
  }
}

std::string cp437_to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  // Here a line feed turns into its picture ◙, unlike in append_cp437_text.
  for (char ch : cp437) append_utf8(out, cp437_to_unicode(uint8_t(ch)));
  return out;
}

}  // namespace q
