/*
 * Draws text, frames and fills into one grid of cells, and lays windows over it. A Window shifts
 * its coordinates to screen positions and draws through Screen, where put() decodes text and set()
 * repairs any wide character it cuts. Write access raises the generation number that the redraw
 * watches. Overlapping windows must close in reverse order of opening, because each puts back the
 * cells it found.
 */
#include "platform/screen.h"

#include <algorithm>

#include "data/unicode.h"
#include "platform/cp437.h"

namespace q {

namespace {
struct BoxChars {
  char32_t tl, tr, bl, br, h, v, lt, rt;  // lt/rt: a separator meeting the frame
};
constexpr BoxChars kSingle{U'┌', U'┐', U'└', U'┘', U'─', U'│', U'├', U'┤'};
// The joints have a single-line arm even here, since hline() draws a single line inside either
// frame.
constexpr BoxChars kDouble{U'╔', U'╗', U'╚', U'╝', U'═', U'║', U'╟', U'╢'};
const BoxChars& chars(Border b) { return b == Border::Double ? kDouble : kSingle; }
}  // namespace

Screen::Screen() { cells_.fill(Cell{' ', attr(kWhite, kBlue)}); }

Cell& Screen::at(int row, int col) {
  // Counts on access, before the caller writes, so reading through this overload also looks like a
  // change. Nothing checks the position: rows must be 1 to 25 and columns 1 to 80.
  ++gen_;
  return cells_[size_t((row - 1) * kScreenCols + (col - 1))];
}
const Cell& Screen::at(int row, int col) const {
  return cells_[size_t((row - 1) * kScreenCols + (col - 1))];
}

// A cell written over half of a wide character blanks its other half.
void Screen::set(int row, int col, Cell cell) {
  Cell* line = &at(row, 1);
  Cell& here = line[col - 1];
  // Looks at the old cell, so it must precede the write. With a wide character in columns 10 and
  // 11, writing 11 blanks 10, and writing 10 blanks 11.
  if (here.ch == kWideTail && col > 1)
    line[col - 2].ch = ' ';
  else if (col < kScreenCols && line[col].ch == kWideTail && char_columns(here.ch) == 2)
    line[col].ch = ' ';
  here = cell;
}

Cell* Screen::line(int row) {
  ++gen_;
  return &cells_[size_t((row - 1) * kScreenCols)];
}

// Only the two ends of a run can meet half of a wide character: the cells between are
// written over whole.
void Screen::put_ascii(int row, int col, std::string_view text, uint8_t a) {
  if (text.empty()) return;
  set(row, col, Cell{static_cast<unsigned char>(text.front()), a});
  if (text.size() == 1) return;
  // The ends go before the middle: if the last cell held an old tail, set() blanks the cell before
  // it, which would erase a letter already written there.
  const int last = col + int(text.size()) - 1;
  set(row, last, Cell{static_cast<unsigned char>(text.back()), a});
  Cell* cells = line(row) + (col - 1);
  for (size_t k = 1; k + 1 < text.size(); ++k) cells[k] = Cell{static_cast<unsigned char>(text[k]), a};
}

void Screen::put(int row, int col, std::string_view text, uint8_t a) {
  if (row < 1 || row > kScreenRows) return;
  int c = col;
  for (size_t i = 0; i < text.size() && c <= kScreenCols;) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) {  // plain ASCII, most of every screen
      size_t end = i + 1;  // the run of them, up to the right edge
      while (end < text.size() && c + int(end - i) <= kScreenCols && text[end] >= 0x20 && text[end] < 0x7F) ++end;
      // A run of 5 starting at column -1 loses 2 characters and shows 3 from column 1. A run
      // wholly off the left becomes empty, which put_ascii() ignores.
      const size_t off = c < 1 ? std::min(end - i, size_t(1 - c)) : 0;  // left of the screen
      put_ascii(row, c + int(off), text.substr(i + off, end - i - off), a);
      c += int(end - i);
      i = end;
      continue;
    }
    char32_t ch = next_char(text, i);
    if (is_raw_byte(ch)) ch = cp437_to_unicode(uint8_t(ch & 0xFF));
    else if (ch < 0x20 || ch == 0x7F) ch = cp437_to_unicode(uint8_t(ch));  // the DOS pictures
    const int w = char_columns(ch);
    if (w == 0) continue;  // a mark NFC could not join to its letter
    if (c >= 1) {
      if (w == 2 && c == kScreenCols) ch = ' ';
      set(row, c, Cell{ch, a});
      // The tail must follow its lead: the first set() has cleared any old tail here, which would
      // otherwise make this one blank the new lead.
      if (w == 2 && c < kScreenCols) set(row, c + 1, Cell{kWideTail, a});
    } else if (w == 2 && c == 0) {
      set(row, 1, Cell{' ', a});  // the left half is off the screen
    }
    c += w;
  }
}

void Screen::fill(int top, int left, int bottom, int right, char32_t ch, uint8_t a) {
  top = std::max(top, 1); left = std::max(left, 1);
  bottom = std::min(bottom, kScreenRows); right = std::min(right, kScreenCols);
  // A span wholly off one side ends up reversed after clamping: column 81 alone becomes 81 to 80.
  // Rows need no such test, as the loop then does not run.
  if (left > right) return;
  const Cell cell{ch, a};
  for (int r = top; r <= bottom; ++r) {  // as put_ascii(): only the ends can split a wide character
    set(r, left, cell);
    set(r, right, cell);
    // Columns left + 1 to right - 1: for 5 to 8 this writes 6 and 7.
    if (right - left > 1) std::fill(line(r) + left, line(r) + right - 1, cell);
  }
}

void Screen::box(int top, int left, int bottom, int right, Border b, uint8_t a) {
  if (b == Border::None) return;
  const BoxChars& k = chars(b);
  fill(top, left + 1, top, right - 1, k.h, a);
  fill(bottom, left + 1, bottom, right - 1, k.h, a);
  fill(top + 1, left, bottom - 1, left, k.v, a);
  fill(top + 1, right, bottom - 1, right, k.v, a);
  // Corners are one-cell fills so that one off the screen is dropped by the clamping.
  fill(top, left, top, left, k.tl, a);
  fill(top, right, top, right, k.tr, a);
  fill(bottom, left, bottom, left, k.bl, a);
  fill(bottom, right, bottom, right, k.br, a);
}

void Screen::hline(int row, int left, int right, uint8_t a) { fill(row, left, row, right, kSingle.h, a); }

void Screen::scroll(int top, int left, int bottom, int right, int n, uint8_t a) {
  int h = bottom - top + 1;
  if (n == 0 || h <= 0) return;
  // No row survives such a shift. Smaller shifts copy cells without clamping, so the rectangle
  // must lie on the screen.
  if (std::abs(n) >= h) {
    fill(top, left, bottom, right, ' ', a);
    return;
  }
  const auto move_row = [&](int from, int to) {
    std::copy(line(from) + left - 1, line(from) + right, line(to) + left - 1);
  };
  // Copying runs in the direction that reads each row before it is overwritten. For rows 1 to 5
  // and n = 2, rows 3, 4, 5 move to 1, 2, 3, then 4 and 5 are blanked; n = -2 starts from the
  // bottom.
  if (n > 0) {
    for (int r = top; r <= bottom - n; ++r) move_row(r + n, r);
    fill(bottom - n + 1, left, bottom, right, ' ', a);
  } else {
    int m = -n;
    for (int r = bottom; r >= top + m; --r) move_row(r - m, r);
    fill(top, left, top + m - 1, right, ' ', a);
  }
}

void Screen::beep() {
  ++beeps_;
  if (!cursor_on_)
    refused_ = Area{};
  else if (field_)
    refused_ = *field_;
  else
    refused_ = Area{cur_row_, 1, 1, kScreenCols};
  // A second beep before take_refusal() replaces the area still waiting.
  pending_ = refused_;
}

std::string Screen::text(int row, int col, int width) const {
  std::string s;
  for (int c = col; c < col + width && c <= kScreenCols; ++c)
    if (at(row, c).ch != kWideTail) append_utf8(s, at(row, c).ch);
  return s;
}

Window::Window(Screen& s, int top, int left, int rows, int cols, uint8_t a, Border b,
               std::string_view title, int title_col)
    : scr_(s), top_(top), left_(left), rows_(rows), cols_(cols), attr_(a), border_(b) {
  // Everything is saved before the first drawing call. The cells are read through the const at(),
  // which leaves the generation alone and needs the window wholly on the screen.
  saved_row_ = s.cursor_row();
  saved_col_ = s.cursor_col();
  saved_field_ = s.field_;
  saved_on_ = s.cursor_on();
  saved_ins_ = s.insert_shape();
  saved_.reserve(size_t(rows * cols));
  for (int r = top; r < top + rows; ++r)
    for (int c = left; c < left + cols; ++c) saved_.push_back(std::as_const(s).at(r, c));
  s.fill(top, left, top + rows - 1, left + cols - 1, ' ', a);
  s.box(top, left, top + rows - 1, left + cols - 1, b, a);
  if (!title.empty()) s.put(top, left + title_col - 1, title, a);
}

Window::~Window() {
  size_t i = 0;
  for (int r = top_; r < top_ + rows_; ++r)
    for (int c = left_; c < left_ + cols_; ++c) scr_.at(r, c) = saved_[i++];
  // cursor() clears the field, so the saved field must be put back after it.
  scr_.cursor(saved_row_, saved_col_);
  scr_.field_ = saved_field_;
  scr_.show_cursor(saved_on_);
  scr_.insert_cursor(saved_ins_);
}

void Window::put(int row, int col, std::string_view text) { put(row, col, text, attr_); }

void Window::put(int row, int col, std::string_view text, uint8_t a) {
  // Clip to the window so a long text never writes past its frame.
  int room = cols_ - col + 1;
  if (room <= 0 || row < 1 || row > rows_) return;
  // Room is counted in columns, not bytes: at column 18 of a 20-column window, 3 columns remain,
  // the frame's included.
  scr_.put(top_ + row - 1, left_ + col - 1, text.substr(0, bytes_in_columns(text, size_t(room))), a);
}

void Window::fill(int row, int col, int rows, int cols, uint8_t a) {
  // Sizes become inclusive corners: top_ 5, row 2 and 3 rows give screen rows 6 to 8.
  scr_.fill(top_ + row - 1, left_ + col - 1, top_ + row + rows - 2, left_ + col + cols - 2, ' ', a);
}

void Window::clear_row(int row, int col, int width) { fill(row, col, 1, width, attr_); }

void Window::hline(int row) {
  int r = top_ + row - 1;
  scr_.hline(r, left_ + 1, left_ + cols_ - 2, attr_);
  if (border_ == Border::None) return;
  const BoxChars& k = chars(border_);
  scr_.fill(r, left_, r, left_, k.lt, attr_);
  scr_.fill(r, left_ + cols_ - 1, r, left_ + cols_ - 1, k.rt, attr_);
}

void Window::box(int top, int left, int bottom, int right, Border b) {
  scr_.box(top_ + top - 1, left_ + left - 1, top_ + bottom - 1, left_ + right - 1, b, attr_);
}

void Window::bar(int row, int col, int width, bool on) {
  const uint8_t a = on ? kBarColour : attr_;
  const int last = std::min(col + width - 1, cols_);
  if (row < 1 || row > rows_) return;
  // Only attributes change, so wide characters stay whole and set() is not needed.
  Cell* cells = scr_.line(top_ + row - 1) + (left_ - 2);  // cells[c] is the window's column c
  for (int c = std::max(col, 1); c <= last; ++c) cells[c].attr = a;
}

void Window::scroll(int row, int col, int rows, int cols, int n) {
  scr_.scroll(top_ + row - 1, left_ + col - 1, top_ + row + rows - 2, left_ + col + cols - 2, n,
              attr_);
}

void Window::cursor(int row, int col) { scr_.cursor(top_ + row - 1, left_ + col - 1); }

void Window::cursor_in_field(int row, int col, int top, int left, int rows, int cols) {
  scr_.cursor_in_field(top_ + row - 1, left_ + col - 1,
                       Area{top_ + top - 1, left_ + left - 1, rows, cols});
}

// An odd spare row goes below: 10 rows start at 8, leaving 7 above and 8 under.
int centred_top(int rows) { return (kScreenRows - rows) / 2 + 1; }
int centred_left(int cols) { return (kScreenCols - cols) / 2 + 1; }

}  // namespace q
