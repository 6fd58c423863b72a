// Code page 437, the character set of the DOS screen and of our files, to and from Unicode.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace q {

// The glyph a CP437 byte shows on screen. Bytes 1..31 and 127 are the DOS picture
// characters (smileys, arrows, the Enter glyph), not controls; byte 0 shows as a space.
char32_t cp437_to_unicode(uint8_t b);

// The CP437 byte for a character, or -1 when CP437 has no such character.
int unicode_to_cp437(char32_t c);

// Appends CP437 text as files hold it, as UTF-8: bytes below 128 as they are (line ends and
// other controls stay controls), the others by their glyphs (\x82 is é).
void append_cp437_text(std::string& out, std::string_view cp437);

// CP437 text as UTF-8, each byte by its glyph.
std::string cp437_to_utf8(std::string_view cp437);

// Appends UTF-8 text in CP437, one byte per column, so that fixed layouts keep their columns:
// a character CP437 holds is its byte; a Latin letter it lacks is the ASCII letter ICU gives
// for it (L for Ł, e for ễ); anything else is "?" for each column it takes (a Japanese
// character is "??"). A byte that is not UTF-8 stays as it is. Returns how many characters
// were replaced.
size_t append_cp437(std::string& out, std::string_view utf8);
std::string to_cp437(std::string_view utf8);

// Appends one code point to a UTF-8 string.
void append_utf8(std::string& out, char32_t c);

}  // namespace q
