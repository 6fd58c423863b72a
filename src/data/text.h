// Fixed-width text helpers. Every field of the system is UTF-8 text padded on the right with
// spaces to its width in terminal columns (see data/unicode.h for what a column is); these
// are the only rules for handling such text. A cut never splits a character: a wide
// character that does not fit leaves a blank column instead.
#pragma once
#include <string>
#include <string_view>

namespace q {

// Cut to width columns, or pad with spaces up to width columns.
std::string pad(std::string_view s, size_t width);
// The same written over `out`, whose room is kept: no allocation once it is large enough.
void pad_into(std::string& out, std::string_view s, size_t width);
// Without trailing spaces.
std::string clip(std::string_view s);
// The same, as a view of s.
inline std::string_view clipped(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
// The first n columns (fewer when s is shorter).
std::string cut(std::string_view s, size_t n);
// Which side of a centred text takes the odd spare column.
enum class OddColumn { Right, Left };
// Centred in width columns, the spare columns split evenly and the odd one on the given side; cut
// when longer. The screens' message and status lines and the report titles put it on the
// right, the address book's page numbers on the left.
std::string centre(std::string_view s, size_t width, OddColumn odd);
// Right-aligned in width, cut from the left when longer keeps the start (cut, then align).
std::string right(std::string_view s, size_t width);
// ASCII letters to capitals; other bytes unchanged (keys compare this way).
std::string upper(std::string_view s);
char upper(char c);
// Nothing but spaces (an empty text is blank too).
bool blank(std::string_view s);

}  // namespace q
