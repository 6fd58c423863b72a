#include "pdf/laser_pages.h"

#include <unicode/uchar.h>

#include <charconv>
#include <cmath>
#include <utility>

namespace q {

namespace {

constexpr uint8_t LF = 10, FF = 12, CR = 13, ESC = 27, DEL = 127;
constexpr char32_t kReplacement = U'\uFFFD';

// The cells a character takes across: two for the wide and full-width characters of East
// Asian text (and emoji), none for a mark that combines with the character before.
int cells_of(char32_t c) {
  const int8_t kind = u_charType(UChar32(c));
  if (kind == U_NON_SPACING_MARK || kind == U_ENCLOSING_MARK) return 0;
  const int width = u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

// Characters that neither print nor move: controls, and those a text may hold but nobody
// sees (joiners, variation selectors, the byte order mark).
bool invisible(char32_t c) {
  return u_charType(UChar32(c)) == U_CONTROL_CHAR || u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// A decoded UTF-8 sequence of `length` bytes, when it is one: not longer than the character
// needs, not a surrogate, not beyond Unicode.
char32_t checked(char32_t c, int length) {
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  return c;
}

// The number of an escape sequence; a missing one is 0, as the printer takes it.
double number(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// A length from so many per inch (characters, lines), when the count is one a printer
// could take.
void set_per_inch(double per_inch, int& length) {
  if (per_inch >= 0.1 && per_inch <= kInch) length = int(std::lround(kInch / per_inch));
}

}  // namespace

LaserPages::LaserPages(const Stock& stock, PageDone done)
    : stock_(stock), done_(std::move(done)), pitch_(kInch / 10), spacing_(kLine) {
  size_page();
}

void LaserPages::feed(std::string_view bytes) {
  for (const char c : bytes) {
    const uint8_t b = uint8_t(c);
    switch (state_) {
      case State::Text: text(b); break;
      case State::Escape: escape(b); break;
      case State::Parameters: parameter(b); break;
      case State::Data:
        if (--data_left_ == 0) state_ = State::Text;
        break;
    }
  }
}

void LaserPages::finish() {
  cut_partial();
  if (!page_.glyphs.empty() || pages_given_ == 0) give_page();
}

void LaserPages::text(uint8_t b) {
  if (partial_left_ > 0 && (b & 0xC0) == 0x80) {
    partial_ = partial_ << 6 | (b & 0x3F);
    if (--partial_left_ == 0) character(checked(partial_, partial_length_));
    return;
  }
  // The byte that cuts a sequence short is read on its own.
  cut_partial();
  switch (b) {
    case ESC: state_ = State::Escape; return;
    case CR: x_ = 0; return;
    case LF: line_feed(); return;
    case FF: next_page(); return;
    default: break;
  }
  if (b < 32 || b == DEL) return;
  if (b < 0x80)
    character(b);
  else
    start_character(b);
}

// A character whose sequence was cut short prints as the replacement character.
void LaserPages::cut_partial() {
  if (partial_left_ == 0) return;
  partial_left_ = 0;
  character(kReplacement);
}

// The first byte of a character of two to four bytes.
void LaserPages::start_character(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) {
    partial_left_ = 1, partial_ = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    partial_left_ = 2, partial_ = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    partial_left_ = 3, partial_ = b & 0x07;
  } else {
    character(kReplacement);
    return;
  }
  partial_length_ = partial_left_ + 1;
}

// A blank (any width of blank, the no-break one too) takes its place without ink; a mark
// stands over the cell before, or where it is when nothing is before it. Plain ASCII, most
// of any job, needs no look-up.
void LaserPages::character(char32_t c) {
  const bool ascii = c < 0x80;
  if (!ascii && invisible(c)) return;
  const int cells = ascii ? 1 : cells_of(c);
  const int x = cells == 0 && x_ >= pitch_ ? x_ - pitch_ : x_;
  if (ascii ? c != ' ' : u_charType(UChar32(c)) != U_SPACE_SEPARATOR)
    page_.glyphs.push_back({stock_.left + scaled(x), stock_.top + scaled(y_), scaled(pitch_), scaled(spacing_), c, cells});
  x_ += cells * pitch_;
}

// After ESC: a parameterized sequence starts with one of ! to /; a two-character sequence
// is any of 0 to ~ and does nothing here. Anything else was no sequence at all.
void LaserPages::escape(uint8_t b) {
  if (b >= '!' && b <= '/') {
    parameterized_ = b;
    group_ = 0;
    group_open_ = true;
    value_.clear();
    state_ = State::Parameters;
  } else if (b >= '0' && b <= '~') {
    state_ = State::Text;
  } else {
    state_ = State::Text;
    text(b);
  }
}

// ESC "&l1o8D": a group letter, then values each ended by a parameter letter, lower case
// when another value follows, upper case for the last.
void LaserPages::parameter(uint8_t b) {
  if (group_open_) {
    group_open_ = false;
    if (b >= '`' && b <= '~') {
      group_ = b;
      return;
    }
  }
  if ((b >= '0' && b <= '9') || b == '.' || b == '+' || b == '-') {
    if (value_.size() < 32) value_ += char(b);
  } else if (b >= '`' && b <= '~') {
    run(uint8_t(b - 32));
    value_.clear();
  } else if (b >= '@' && b <= '^') {
    state_ = State::Text;
    run(b);
  } else {
    state_ = State::Text;
    text(b);
  }
}

void LaserPages::run(uint8_t letter) {
  const double v = number(value_);
  if (letter == 'W') {  // binary data follows (a font, a raster): skipped whole
    if (v >= 1 && v <= 1e9) {
      data_left_ = std::lround(v);
      state_ = State::Data;
    }
    return;
  }
  if (parameterized_ == '(' && group_ == 's' && letter == 'H') set_per_inch(v, pitch_);
  if (parameterized_ == '&' && group_ == 'l' && letter == 'D') set_per_inch(v, spacing_);
  // The cursor to a place in decipoints (1/720 inch) from column 0 and the first line: across
  // to the character's left edge, down to its baseline.
  if (parameterized_ == '&' && group_ == 'a' && letter == 'H' && std::fabs(v) < 1e6) {
    x_ = int(std::lround(v * 10));
    page_.placed = true;
  }
  if (parameterized_ == '&' && group_ == 'a' && letter == 'V' && std::fabs(v) < 1e6) {
    y_ = int(std::lround(v * 10 - 0.75 * spacing_));
    page_.placed = true;
  }
  if (parameterized_ == '&' && group_ == 'l' && letter == 'O' && (v == 0 || v == 1 || v == 2 || v == 3))
    turn(v == 1 || v == 3);
}

// A line that would reach into the bottom margin starts the next page instead.
void LaserPages::line_feed() {
  y_ += spacing_;
  if (stock_.top + scaled(y_ + spacing_) > page_.height - stock_.bottom) next_page();
}

// The cursor keeps its column, as a LaserJet's form feed does.
void LaserPages::next_page() {
  if (!page_.glyphs.empty()) give_page();
  y_ = 0;
}

// Turning the page ejects what is printed and starts again at the top-left.
void LaserPages::turn(bool landscape) {
  if (landscape == landscape_) return;
  if (!page_.glyphs.empty()) give_page();
  landscape_ = landscape;
  size_page();
  x_ = y_ = 0;
}

void LaserPages::give_page() {
  done_(page_);
  ++pages_given_;
  page_.glyphs.clear();
  page_.placed = false;
}

void LaserPages::size_page() {
  page_.width = landscape_ ? stock_.height : stock_.width;
  page_.height = landscape_ ? stock_.width : stock_.height;
}

}  // namespace q
