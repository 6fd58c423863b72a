// Text from other programs into code page 437 and back: UTF-8, or the Windows code page that
// old mail programs write. A character CP437 has stays itself (é is é); one it lacks becomes its
// nearest CP437 letters (ł is l, Œ is OE, Ж is Zh, typographic quotes and dashes are ASCII)
// or, when it has none, a question mark. Both count as replaced. Invisible marks (a
// byte-order mark, zero-width spaces, a soft hyphen) are dropped without counting; a
// combining accent joins the letter before it when CP437 has the pair (e and U+0301 is é).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "data/unicode.h"

namespace q {

// Each appends the text in CP437 to out and returns how many characters it replaced.
size_t utf8_to_cp437(std::string_view utf8, std::string& out);
size_t windows1252_to_cp437(std::string_view text, std::string& out);
// Text that does not say its character set: UTF-8 when it is valid UTF-8, otherwise the
// Windows code page (a valid UTF-8 text with accents practically never is anything else).
size_t undeclared_to_cp437(std::string_view text, std::string& out);

// UTF-8 arriving in pieces (a file read a chunk at a time): a character split between two
// pieces, or an accent arriving in the next piece, is completed there.
class Utf8ToCp437 {
 public:
  // Appends the CP437 form of the next bytes. The last letter of a piece may be held back
  // until the next piece shows whether an accent follows it.
  void feed(std::string_view bytes, std::string& out);
  // At the end: appends what was held back; a character cut short becomes "?".
  void finish(std::string& out);
  size_t replaced() const { return replaced_; }

 private:
  void flush_pending(std::string& out);
  std::string partial_;  // the first bytes of a character split between pieces
  char held_ = 0;        // a letter held back, 0 for none
  size_t replaced_ = 0;
};

// Appends CP437 text as UTF-8, each byte by its glyph (byte 0 as a blank).
void append_utf8_of(std::string& out, std::string_view cp437);

}  // namespace q
