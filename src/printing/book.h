// The pocket address book (PRT_BOOK): the selected names laid out on small book pages, two
// pages side by side in each row of a printed sheet, with cut marks, in an order that binds
// into a book when the sheets are cut or folded, optionally on both sides of the paper.
//
// A run makes two passes over the names in name order. The formatting pass (book_pages.cpp)
// lays every entry out, decides where each book page begins and keeps a page-start table of
// one small entry per page; it prints nothing. The printing pass (book_sheets.cpp) fills
// each page again from its start as the sheets need it, in binding order.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "printing/layout.h"
#include "printing/selection.h"

namespace q {

struct Session;
class PrintJob;

// Prints the address book of the current category to the device named in setup.
void PRT_BOOK(Session& s);

// The window a run keeps open from start to end: a status line ("Formatting Page: 12",
// "Printing...", the re-load prompt), a second message line and "Press Esc to Stop".
class BookWindow {
 public:
  explicit BookWindow(Session& s);
  void status(std::string_view text);
  void second(std::string_view text);

 private:
  Window w_;
};

// The book pages of one run.
class BookPages {
 public:
  // Reads the book settings and stands at the start of the names in name order.
  BookPages(Session& s, PrintJob& job, BookWindow& window);

  // The formatting pass: finds where every page begins. False when the user stopped it.
  bool format();
  // Fills column 1 (left) or 2 (right) of the page buffer with book page `page`; a page
  // number outside 1 to page_count() gives an empty page.
  void compose_page(int page, int column);
  // Text line n (1-based) of a column, exactly text_width() wide.
  const std::string& line(int column, int n) const;

  int page_count() const { return int(page_starts_.size()); }
  int page_text_lines() const { return page_text_lines_; }
  int text_width() const { return text_width_; }

 private:
  // Where a page begins: its first name's record number and name key. The table holds one
  // of these per page, never one per name.
  struct PageStart {
    int64_t pointer;
    std::array<char, 22> key;
  };

  void lay_out();
  void add_phones();
  bool join_phone(std::string_view label, std::string_view phone);
  void own_line(std::string_view label, std::string_view phone);
  bool page_break() const;
  void start_page();
  bool find_page_start(const PageStart& start);

  Session& s_;
  PrintJob& job_;
  BookWindow& window_;
  Selection names_;

  int page_text_lines_;
  int text_width_;
  bool with_phones_, with_address_, with_notes_, letter_breaks_;
  char leader_;             // fills the gap before a phone joined to a line
  bool separate_entries_;   // each entry ends with a line of hyphens

  KeptLines entry_;                 // the current entry's lines, up to 12
  int page_used_ = 0;               // text lines of the current page already filled
  char page_letter_ = ' ';          // first letter of the page's first last name
  std::vector<PageStart> page_starts_;
  std::array<KeptLines, 2> page_buffer_;
};

}  // namespace q
