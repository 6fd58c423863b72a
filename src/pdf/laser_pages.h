// The bytes a print job sends to a LaserJet, read into pages of characters placed as the
// printer would place them: each character in its cell on the grid of the current pitch
// and line spacing, a page at a time.
//
// What the jobs send is understood: text in UTF-8, each character in a cell, a wide one
// (Chinese, Japanese, Korean, emoji) in two, a combining mark over the cell before, a
// sequence that is not UTF-8 as one replacement character; CR back to column 0, LF down a
// line, FF to the next page, ESC "(s#H" the pitch in characters per inch, ESC "&l#D" the
// lines per inch, ESC "&l#O" portrait (0) or landscape (1), ESC "&a#H" and ESC "&a#V" the
// cursor across and down in decipoints (the character's baseline). Every other control
// character and escape sequence is taken whole and prints nothing.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/stock.h"

namespace q {

// A character with ink: its first cell, in 1/7200 inch from the page's top-left corner, as
// wide as the pitch and as high as the line spacing it was printed at, and how many cells
// across it takes: 1, 2 for a wide character, 0 for a mark over the cell before.
struct Glyph {
  int x = 0, y = 0;
  int width = 0, height = 0;
  char32_t c = 0;
  int cells = 1;
};

struct Page {
  int width = 0, height = 0;
  std::vector<Glyph> glyphs;
  // The job placed its text with the cursor codes (labels on a stock): the order of the
  // glyphs says nothing, and the page is drawn a font size and a baseline at a time.
  bool placed = false;
};

class LaserPages {
 public:
  using PageDone = std::function<void(const Page&)>;
  // Pages start at 10 characters and 6 lines per inch, portrait, at the top-left of the grid.
  LaserPages(const Stock& stock, PageDone done);

  // Bytes in any pieces: an escape sequence may be split between two calls.
  void feed(std::string_view bytes);
  // Ends the last page. A page without ink is never given, like the sheet a LaserJet does
  // not eject, except that a job without any ink gives one blank page: a document has one.
  void finish();

 private:
  enum class State { Text, Escape, Parameters, Data };

  void text(uint8_t b);
  void start_character(uint8_t b);
  void cut_partial();
  void character(char32_t c);
  void escape(uint8_t b);
  void parameter(uint8_t b);
  void run(uint8_t letter);
  void line_feed();
  void next_page();
  void turn(bool landscape);
  void give_page();
  void size_page();
  // A length on the grid as drawn on the stock.
  int scaled(int length) const { return stock_.scale == 1 ? length : int(std::lround(length * stock_.scale)); }

  const Stock stock_;
  PageDone done_;
  Page page_;
  int pages_given_ = 0;
  bool landscape_ = false;
  int x_ = 0, y_ = 0;  // the cursor: column 0 and the first line's top are 0
  int pitch_;          // the width of a character
  int spacing_;        // the height of a line

  State state_ = State::Text;
  uint8_t parameterized_ = 0;  // the character after ESC: '(' or '&'
  uint8_t group_ = 0;          // the lower-case letter after it: 's', 'l'
  bool group_open_ = false;    // the group letter may come next
  std::string value_;
  long data_left_ = 0;  // bytes of binary data an escape announced

  // A character's UTF-8 sequence, when only part of it has come.
  char32_t partial_ = 0;
  int partial_left_ = 0;  // continuation bytes still to come
  int partial_length_ = 0;
};

}  // namespace q
