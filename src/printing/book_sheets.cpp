// The address book's sheets: two book pages side by side in each row, framed by cut lines
// and dotted cut marks with the page number under each page, rows ordered so that the cut
// or folded sheets bind into a book; the front sides, and the back sides on re-loaded paper.
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

#include "data/session.h"
#include "data/text.h"
#include "format/book_line.h"
#include "format/compose.h"
#include "platform/keys.h"
#include "printing/book.h"
#include "printing/control_codes.h"
#include "printing/print_job.h"
#include "ui/help_window.h"

namespace q {

namespace {

constexpr int kControlWidth = 20;

// Where each page of a row takes the binding margin: before its text or after it. With left
// binding it lies on the left of each front page and on the right of each back page, so a
// leaf's margin is on the same edge on both sides; with centre binding each row is a spread
// folded in the middle, and the margin lies on both sides of the fold.
struct Layout {
  bool left_before, left_after, right_before, right_after;
};
constexpr Layout kLeftFront{true, false, true, false};
constexpr Layout kLeftBack{false, true, false, true};
constexpr Layout kCentre{false, true, true, false};

// A page number of a side's first row, counted from 0 or from the last page of the book
// rounded up to a whole number of leaves.
struct PageNo {
  bool from_last;
  int plus;
};

enum class SideEnd { RightPastLast, LeftPastLast, LeftPastRight, RightPastLeft };

// One side of the paper: its first row, the step after every row, the test (after the step)
// that ends it, and the line layout.
struct Side {
  PageNo left, right;
  int left_step, right_step;
  SideEnd end;
  Layout layout;
};

struct Mode {
  Side front;
  std::optional<Side> back;
  int leaf_pages;  // a leaf carries 2 pages; a spread folded in the middle and printed on
                   // both sides, 4, so that the spreads nest into a book with no blank pages
                   // but those after the last
};

// The page orders: left binding one-sided and two-sided, centre binding one-sided and
// two-sided. Turned over about their vertical edge, the back rows land behind the right
// front pages: with left binding page 1 backs page 2 and page 3 backs page 4.
const Mode kModes[4] = {
    {{{false, 1}, {false, 2}, 2, 2, SideEnd::RightPastLast, kLeftFront}, std::nullopt, 2},
    {{{false, 1}, {false, 3}, 4, 4, SideEnd::LeftPastLast, kLeftFront},
     Side{{false, 4}, {false, 2}, 4, 4, SideEnd::RightPastLast, kLeftBack}, 2},
    {{{false, 1}, {true, 0}, 1, -1, SideEnd::LeftPastRight, kCentre}, std::nullopt, 2},
    {{{true, 0}, {false, 1}, -2, 2, SideEnd::RightPastLeft, kCentre},
     Side{{false, 2}, {true, -1}, 2, -2, SideEnd::LeftPastRight, kCentre}, 4},
};

struct Code {
  bool wanted;
  std::string bytes;
};

// The wanted codes in their order; a custom code left blank sends nothing.
std::vector<std::string> wanted(std::initializer_list<Code> codes) {
  std::vector<std::string> out;
  for (const Code& c : codes)
    if (c.wanted && !c.bytes.empty()) out.push_back(c.bytes);
  return out;
}

bool eight_lpi(const SetupRec& set) { return set.SET_BKLPI == 8; }

// Sent at the start of each side.
std::vector<std::string> setup_codes(const SetupRec& set) {
  const bool comp = book_compressed(set), lpi8 = eight_lpi(set);
  switch (printer_type(set)) {
    case 2: return wanted({{comp, esc("(s16.66H")}, {lpi8, esc("&l8D")}});
    case 4: return wanted({{comp, PRSE_SUB(set.SET_CODECOMP)}, {lpi8, PRSE_SUB(set.SET_CODE8LPI)}});
    case 1: return wanted({{lpi8, esc("0")}, {comp, std::string{kEsc, kSi}}});
    default: return wanted({{lpi8, esc("0")}, {comp, std::string{kSi}}});
  }
}

// Sent at the end of the run, also when it was stopped. A LaserJet is always put back to 10
// characters and 6 lines per inch; a printer of type 4 has no codes to undo its own.
std::vector<std::string> reset_codes(const SetupRec& set) {
  const bool comp = book_compressed(set), lpi8 = eight_lpi(set);
  switch (printer_type(set)) {
    case 2: return {esc("(s10H"), esc("&l6D")};
    case 4: return {};
    case 1: return wanted({{lpi8, esc("2")}, {comp, std::string{kEsc, kDc2}}});
    default: return wanted({{lpi8, esc("2")}, {comp, std::string{kDc2}}});
  }
}

// A hyphen every fifth column, for the cut lines across the pages.
std::string cut_marks(int width) {
  std::string marks;
  for (int col = 0; col < width; ++col) marks += col % 5 == 0 ? '-' : ' ';
  return marks;
}

// Where a side has got to: the next row's pages, and whether the side has ended.
struct SideRun {
  const Side& side;
  int left, right;
  bool ended = false;
};

class Sheets {
 public:
  Sheets(Session& s, BookPages& pages, PrintJob& job, BookWindow& window, int leaf_pages);
  // Prints one side; false when the user stopped it or a page could not be read back.
  bool print_side(const Side& side);
  // Prints both sides, each back sheet right after its front, as a printer that prints
  // both sides of the paper takes them; false as print_side().
  bool print_both_sides(const Side& front, const Side& back);

 private:
  void start_sides();
  SideRun start(const Side& side) const { return {side, first(side.left), first(side.right)}; }
  bool print_sheet(SideRun& run);
  bool print_row(int left, int right);
  void print_line(std::string_view left, std::string_view right, char mark);
  void cut_line() { print_line(cut_marks_, cut_marks_, '+'); }
  void blank_lines();
  std::string page_number(int page) const;
  int first(PageNo n) const { return (n.from_last ? even_count_ : 0) + n.plus; }
  bool side_ended(SideEnd end, int left, int right) const;

  Session& s_;
  BookPages& pages_;
  PrintJob& job_;
  BookWindow& window_;
  const int left_margin_, binding_margin_, gutter_, text_width_;
  const int row_height_;   // a book page with its frame: cut line, 2 blank, text, number, 2 blank
  const int sheet_lines_;  // lines a sheet takes: 58 at 6 lines per inch, 78 at 8
  const int even_count_;   // the page count rounded up to a whole number of leaves
  const size_t print_width_;  // 80 or 132 columns
  const std::string cut_marks_;
  Layout layout_ = kLeftFront;
  std::vector<std::string> line_{1};  // the block of print_line
};

Sheets::Sheets(Session& s, BookPages& pages, PrintJob& job, BookWindow& window, int leaf_pages)
    : s_(s),
      pages_(pages),
      job_(job),
      window_(window),
      left_margin_(s.set.SET_BKLMARG),
      binding_margin_(s.set.SET_BKPMARG),
      gutter_(book_compressed(s.set) ? 5 : 2),
      text_width_(pages.text_width()),
      row_height_(pages.page_text_lines() + 6),
      sheet_lines_(eight_lpi(s.set) ? 78 : 58),
      even_count_((pages.page_count() + leaf_pages - 1) / leaf_pages * leaf_pages),
      // A sheet line wider than 80 columns goes out as a 132-column line.
      print_width_(book_line_columns(s.set) > 80 ? 132 : 80),
      cut_marks_(cut_marks(text_width_)) {}

void Sheets::start_sides() {
  for (const std::string& code : setup_codes(s_.set)) job_.control(code);
  window_.status("Printing...");
}

bool Sheets::print_side(const Side& side) {
  start_sides();
  SideRun run = start(side);
  while (!run.ended)
    if (!print_sheet(run)) return false;
  return true;
}

// The two sides have as many rows each, so every front sheet has its back.
bool Sheets::print_both_sides(const Side& front, const Side& back) {
  start_sides();
  SideRun front_run = start(front), back_run = start(back);
  while (!front_run.ended || !back_run.ended) {
    if (!front_run.ended && !print_sheet(front_run)) return false;
    if (!back_run.ended && !print_sheet(back_run)) return false;
  }
  return true;
}

// A sheet takes as many rows as fit in its lines, at least one, and ends with a cut line
// and a form feed.
bool Sheets::print_sheet(SideRun& run) {
  const Side& side = run.side;
  layout_ = side.layout;
  int rows_used = 0;
  do {
    if (!print_row(run.left, run.right)) return false;
    rows_used += row_height_;
    run.left += side.left_step;
    run.right += side.right_step;
    run.ended = side_ended(side.end, run.left, run.right);
  } while (!run.ended && rows_used + row_height_ <= sheet_lines_);
  cut_line();
  job_.form_feed();
  return true;
}

bool Sheets::print_row(int left, int right) {
  cut_line();
  if (!pages_.compose_page(left, 1) || !pages_.compose_page(right, 2)) return false;
  blank_lines();
  for (int n = 1; n <= pages_.page_text_lines(); ++n) {
    // A dot on every third line draws the cut lines down the page edges.
    print_line(pages_.line(1, n), pages_.line(2, n), n % 3 == 1 ? '.' : ' ');
    if (job_.stopped()) return false;
  }
  print_line(page_number(left), page_number(right), '.');
  blank_lines();
  return true;
}

// Made in the one line kept for it: millions of lines, none allocated.
void Sheets::print_line(std::string_view left, std::string_view right, char mark) {
  std::string& line = line_[0];
  auto gap = [&](bool binding) { line.append(size_t(gutter_ + (binding ? binding_margin_ : 0)), ' '); };
  auto text = [&](std::string_view t) {
    const size_t width = size_t(text_width_);
    line.append(t.substr(0, width));
    line.append(width - std::min(width, t.size()), ' ');
  };
  line.assign(size_t(left_margin_), ' ');
  line += mark;
  gap(layout_.left_before);
  text(left);
  gap(layout_.left_after);
  line += mark;
  gap(layout_.right_before);
  text(right);
  gap(layout_.right_after);
  line += mark;
  line.resize(print_width_, ' ');
  job_.block(line_);
}

void Sheets::blank_lines() {
  for (int i = 0; i < 2; ++i) job_.control(std::string{kLf, kCr});
}

// "-", the number centred in 5, "-", the whole centred in the text width, the odd spare
// column on the left each time. A number too long for its 5 places (or a text width too
// narrow for the whole) is never cut.
std::string Sheets::page_number(int page) const {
  const std::string number = std::to_string(page);
  const std::string framed =
      "-" + centre(number, std::max<size_t>(5, number.size()), OddColumn::Left) + "-";
  return centre(framed, std::max(framed.size(), size_t(text_width_)), OddColumn::Left);
}

bool Sheets::side_ended(SideEnd end, int left, int right) const {
  switch (end) {
    case SideEnd::RightPastLast: return right > even_count_;
    case SideEnd::LeftPastLast: return left > even_count_;
    case SideEnd::LeftPastRight: return left > right;
    case SideEnd::RightPastLeft: return left < right;
  }
  return true;
}

// The sheets after the formatting pass: the front side and, when asked for, the back side
// on the re-loaded paper, or on the PDF printer each back after its front, with no pause.
// False when the user stopped the run or a page could not be read back.
bool print_sheets(Session& s, BookPages& pages, PrintJob& job, BookWindow& window, Attended at) {
  const bool left_binding = s.set.SET_BKBIND == "L";
  const bool two_sided = s.set.SET_BKBACK != "N";
  const Mode& mode = kModes[(left_binding ? 0 : 2) + (two_sided ? 1 : 0)];
  Sheets sheets(s, pages, job, window, mode.leaf_pages);
  const bool back_sides = s.set.SET_BKBACK == "Y";
  if (back_sides && pdf_printer(s.set)) return sheets.print_both_sides(mode.front, *mode.back);
  if (!sheets.print_side(mode.front)) return false;
  if (!back_sides) return true;
  if (at == Attended::No) return sheets.print_side(*mode.back);  // nobody to turn the paper over
  job.flush();  // the front sides reach the printer before its paper is turned over
  window.status("Re-load paper for back sides");
  window.second("Press ENTER when done");
  s.scr.beep();
  if (read_key(s, "PRT_BOOK").code == K::Esc) {
    job.stop();
    return false;
  }
  window.second("");
  return sheets.print_side(*mode.back);
}

// The system's paper for a sheet line of the book's columns at its pitch: 16.66 characters
// an inch compressed, else 10.
Stock book_sheet_stock(const SetupRec& set) {
  const int pitch = book_compressed(set) ? kCompressedColumn : kInch / 10;
  return sheet_stock(system_paper(), book_line_columns(set) * pitch);
}

}  // namespace

void PRT_BOOK(Session& s) { print_book(s, Attended::Yes); }

void print_book(Session& s, Attended at) {
  BookWindow window(s);
  PrintJob job(s, Framing::List, kControlWidth, book_sheet_stock(s.set));
  BookPages pages(s, job, window);
  const bool finished = pages.format() && print_sheets(s, pages, job, window, at);
  if (!finished) job.form_feed();  // the sheet in progress is left unfinished
  for (const std::string& code : reset_codes(s.set)) job.control(code);
  job.close();
  if (!pages.error().empty()) {
    set_status(s, pages.error());
    s.scr.beep();
  }
}

}  // namespace q
