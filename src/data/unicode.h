// Text as the system keeps it: UTF-8, NFC, measured in terminal columns. A letter takes one
// column, a wide (East Asian) character or an emoji two, a combining mark none. A byte that
// starts no well-formed character (text from outside that was never checked) counts as one
// column on its own, so nothing is lost and no layout shifts.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace q {

// Whether every byte is below 0x80.
inline bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The character at s[i], moving i past it. A byte that is not well-formed UTF-8 comes back
// as raw_byte(b) and moves i by one.
char32_t next_char(std::string_view s, size_t& i);
constexpr char32_t raw_byte(unsigned char b) { return 0xDC00 + b; }
constexpr bool is_raw_byte(char32_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// The columns one character takes: 0, 1 or 2.
int char_columns(char32_t c);
// The columns a text takes.
size_t columns(std::string_view s);
// How many bytes of s fit in `cols` columns: whole characters only, with the combining marks
// that follow the last of them. A wide character that does not fit is left out whole.
struct Fit {
  size_t bytes, cols;  // the bytes that fit and the columns they take
};
Fit fit_columns(std::string_view s, size_t cols);
inline size_t bytes_in_columns(std::string_view s, size_t cols) { return fit_columns(s, cols).bytes; }
// The character that starts at s[i], with the marks that follow it: its bytes and columns.
Fit char_at(std::string_view s, size_t i);
// Where the last character of s starts (its marks go with it); 0 for an empty text.
size_t last_char_start(std::string_view s);
// How many bytes the first n characters take (combining marks belong to the character
// before them).
size_t bytes_of_chars(std::string_view s, size_t n);

// A letter as its capital (ß stays, having no single capital); anything else as it is.
char32_t upper_char(char32_t c);

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut short.
bool valid_utf8(std::string_view bytes);
// The text in Normalisation Form C (é as one character, not e and an accent). Bytes that
// are not UTF-8 are kept as they are.
std::string nfc(std::string_view s);

// Case- and accent-blind form for keys and searches: letters in capitals, accents off, Latin
// letters without a decomposition to their base (Å, Ç, É, Ł to A, C, E, L; ß to SS). Plain
// ASCII only has its letters upper-cased, so its keys are byte for byte as they always were.
// A byte that is not UTF-8 stays as it is.
void fold_into(std::string& out, std::string_view s);
std::string folded(std::string_view s);

}  // namespace q
