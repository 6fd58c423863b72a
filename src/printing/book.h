// The pocket address book (PRT_BOOK): the selected names laid out on small book pages, two
// pages side by side in each row of a printed sheet, with cut marks, in an order that binds
// into a book when the sheets are cut or folded, optionally on both sides of the paper.
//
// A run reads the names once, in name order. The formatting pass (book_pages.cpp) lays every
// entry out, fills the book pages and keeps them in a scratch file, so that memory stays the
// same however many names there are; it prints nothing. The printing pass (book_sheets.cpp)
// takes the pages back from that file as the sheets need them, in binding order: the book
// prints as it was laid out, whatever changes in the names file meanwhile.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "format/compose.h"
#include "platform/scratch_file.h"
#include "platform/screen.h"
#include "printing/layout.h"
#include "printing/print_job.h"
#include "store/selection.h"

namespace q {

struct Session;

// Prints the address book of the current category to the device named in setup. With back
// sides ("Y"), the run waits for the paper to be re-loaded after the front sides: at the
// printer; unattended, the back sides follow the front sides at once.
void PRT_BOOK(Session& s);
void print_book(Session& s, Attended at);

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

  // The formatting pass: lays out and keeps every page. False when the user stopped it or
  // the pages could not be kept (error() says why).
  bool format();
  // Fills column 1 (left) or 2 (right) of the page buffer with book page `page`; a page
  // number outside 1 to page_count() gives an empty page. False when the page could not be
  // read back (error() says why).
  bool compose_page(int page, int column);
  // Text line n (1-based) of a column, exactly text_width() wide.
  std::string_view line(int column, int n) const;

  int page_count() const { return page_count_; }
  int page_text_lines() const { return page_text_lines_; }
  int text_width() const { return text_width_; }
  // Why the pages could not be kept or read back; empty when they could.
  const std::string& error() const { return error_; }

 private:
  void lay_out();
  void add_phones();
  bool join_phone(std::string_view label, std::string_view phone);
  void own_line(std::string_view label, std::string_view phone);
  bool page_break() const;
  void start_page();
  void add_entry();
  size_t page_bytes() const { return size_t(page_text_lines_) * size_t(text_width_); }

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
  AddressBlock block_;              // the current name's address block, kept from name to name
  int page_used_ = 0;               // text lines of the current page already filled
  char page_letter_ = ' ';          // first letter of the page's first last name
  int page_count_ = 0;
  std::string page_;                // the page being filled: its text lines one after another
  ScratchFile kept_pages_;          // every page, page_bytes() each, in page order
  std::array<std::string, 2> page_buffer_;  // the two pages of a sheet row, as page_
  std::string error_;
};

}  // namespace q
