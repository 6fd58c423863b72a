// Pages of characters drawn into a PDF document, one page at a time: cairo's PDF surface,
// with a monospace font found through fontconfig that has every code page 437 character
// (DejaVu Sans Mono), and for each character it lacks the first font fontconfig offers that
// has it (a CJK font for Chinese and Japanese), each embedded as a subset, every character's
// text extractable. A character no font has prints as the first font's empty box.
//
// The document is made in memory a page at a time and taken out by the caller after each
// page (take()), so memory stays flat however many pages a job has, and nothing the caller
// does with the bytes (a device fault, a prompt) runs inside cairo.
#pragma once
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/label_templates.h"
#include "pdf/laser_pages.h"

namespace q {

// The PDF could not be made: no suitable font, or cairo failed. The message says which.
struct PdfError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Moves every page's print for a printer that does not print where the PDF says: the page
// is scaled about its top-left corner, then shifted right and down (negative: left and up).
struct Nudge {
  double right_mm = 0;
  double down_mm = 0;
  int scale_percent = 100;
};

// The creation date a document carries: SOURCE_DATE_EPOCH when it holds a number of seconds,
// so the same job makes the same bytes, else `now`.
std::time_t creation_time(const char* source_date_epoch, std::time_t now);
// The same from this process's environment and the system clock.
std::time_t creation_time();

// Frees what cairo and fontconfig keep for the life of the process (fonts, the font
// configuration), so that a leak checker finds nothing left. Once, at the end, when no PDF
// is being made.
void release_pdf_caches();

// The width of a character of the PDF font at 1 point, in points: what a page's pitch gives
// as the font's size. Throws PdfError when there is no such font.
double character_width();

class PdfDocument {
 public:
  // Throws PdfError when no font has every code page 437 character, or the scale is not
  // above 0.
  PdfDocument(const Nudge& nudge, std::time_t created);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // Draws one page, the size the page gives. Ink the nudge moves wholly off the page is left
  // out. Throws PdfError when cairo fails.
  void add(const Page& page);
  // The same over a grid of lines `step` apart across and down from the page's top-left
  // corner, every fifth one heavier, the page's characters on white: a page to measure the
  // nudge on.
  void add_with_grid(const Page& page, int step);
  // The same with the outline of each box, its corners rounded to `round`: a sheet of labels
  // to hold against the stock.
  void add_with_outlines(const Page& page, const std::vector<Box>& boxes, int round);
  // Completes the document; add() no more. Throws PdfError when cairo fails.
  void finish();
  // The bytes of the document made since the last take().
  std::string take();
  int pages() const { return pages_; }

 private:
  struct Cairo;
  void start(const Page& page);
  void draw_grid(const Page& page, int step);
  void draw_outlines(const std::vector<Box>& boxes, int round);
  void draw_glyphs(const Page& page);
  void end();
  void check() const;

  std::string out_;  // before cairo_: cairo writes into it to the end
  std::unique_ptr<Cairo> cairo_;
  double scale_;             // page units to points, the nudge's scale included
  double right_, down_;      // the nudge's shift, in points
  int pages_ = 0;
  bool finished_ = false;
};

}  // namespace q
