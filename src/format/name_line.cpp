// The name line, the work number, the salutation and the printer-code decoder.
#include <optional>

#include "data/records.h"
#include "data/text.h"
#include "format/compose.h"

namespace q {

namespace {

// Title, first part and last name must leave room for the two blanks between them.
constexpr size_t kCoupleRoom = 32;

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

// The first of a couple's names: "John and Mary" gives John, "Ann, Bob & Sue" gives Ann. A
// comma alone ("Mary, Jr.") does not make a couple, so the whole field stays.
std::string first_of_couple(const std::string& first) {
  const std::string folded = lower(first);
  size_t cut = folded.find(" and ");
  if (cut == std::string::npos) cut = folded.find(" & ");
  if (cut == std::string::npos) return first;
  cut = std::min(cut, first.find(','));
  return first.substr(0, cut);
}

// Label order for a title and first names: "Mr. & Mrs. John Smith", or the initial when the
// whole would crowd the line: "Dr. A. Worthington-Smythe".
std::string couple_line(const NameRec& n) {
  const std::string title = clip(n.NAM_TITLE);
  const std::string part = clip(first_of_couple(n.NAM_FRST));
  if (columns(clip(n.NAM_LAST)) + columns(part) + columns(title) < kCoupleRoom)
    return title + " " + part + " " + n.NAM_LAST;
  return title + " " + n.NAM_FRST.substr(0, bytes_of_chars(n.NAM_FRST, 1)) + ". " + n.NAM_LAST;
}

// The byte a bracketed number stands for. Anything but one to three digits making at most
// 255 (empty brackets, letters, <300>) stands for nothing, so a mistyped code sends no byte
// rather than a wrong one.
std::optional<char> bracket_byte(const std::string& number) {
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  int value = std::stoi(number);
  if (value > 255) return std::nullopt;
  return char(value);
}

}  // namespace

void NAM_LINE(const NameRec& n, NameStyle style, std::string& out) {
  const bool list_order = style == NameStyle::List;
  std::string line;
  if (blank(n.NAM_TITLE) && blank(n.NAM_FRST))  // a business
    line = n.NAM_LAST;
  else if (blank(n.NAM_FRST))
    line = list_order ? clip(n.NAM_LAST) + ", " + n.NAM_TITLE : clip(n.NAM_TITLE) + " " + n.NAM_LAST;
  else if (list_order)  // the title is left out
    line = clip(n.NAM_LAST) + ", " + n.NAM_FRST;
  else if (blank(n.NAM_TITLE))  // without a title the couple rule does not apply
    line = clip(n.NAM_FRST) + " " + n.NAM_LAST;
  else
    line = couple_line(n);
  pad_into(out, line, kNameLineWidth);
}

std::string NAM_LINE(const NameRec& n, NameStyle style) {
  std::string line;
  NAM_LINE(n, style, line);
  return line;
}

std::string work_phone(const NameRec& n, std::string_view mark) {
  if (blank(n.NAM_EXT)) return clip(n.NAM_WKPH);
  return clip(n.NAM_WKPH) + std::string(mark) + clip(n.NAM_EXT);
}

std::string SLTN_SUB(const NameRec& n, const SetupRec& set) {
  if (set.SET_SALNALL == "Y" && !blank(set.SET_SALN)) return clip(set.SET_SALN);
  if (!blank(n.NAM_SALN)) return clip(n.NAM_SALN);
  if (!blank(n.NAM_TITLE)) return clip(n.NAM_TITLE) + " " + clip(n.NAM_LAST) + ":";
  if (!blank(set.SET_SALN)) return clip(set.SET_SALN);
  return "Sir or Madam:";
}

// Typed blanks are never sent: they only space the code out for reading. A blank byte written
// as <32> is sent when something follows it; at the very end it is dropped like the padding
// of the setup field. A bracket left open swallows the rest; a number keeps only its first
// three characters.
std::string PRSE_SUB(std::string_view code) {
  std::string result, number;
  bool in_brackets = false;
  for (char c : pad(code, 20)) {
    if (c == ' ') continue;
    if (c == '<') {
      number.clear();
      in_brackets = true;
    } else if (c == '>' && in_brackets) {
      in_brackets = false;
      if (auto b = bracket_byte(number)) result += *b;
    } else if (in_brackets) {
      if (number.size() < 3) number += c;
    } else {
      result += c;
    }
  }
  return cut(clip(result), 20);
}

}  // namespace q
