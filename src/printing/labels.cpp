#include "printing/labels.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/cattbl.h"
#include "data/session.h"
#include "data/text.h"
#include "format/compose.h"
#include "pdf/stock_choice.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "printing/layout.h"
#include "printing/print_job.h"
#include "printing/stock_labels.h"
#include "store/selection.h"
#include "ui/form.h"

namespace q {

namespace {

constexpr size_t kLabelWidth = 33;
constexpr size_t kLabelLines = 5;
constexpr int kSheetRows = 10;  // rows of labels on one laser sheet
constexpr int kControlWidth = 20;

// Where the labels of a format stand in a printed line (columns from 0), and the line's
// width. The one-across formats use the two-across line with its second place left blank.
struct Layout {
  int across;
  std::array<size_t, 3> cols;
  size_t width;
  bool laser;  // sheets of 10 rows, ejected when the job ends part-way through one
};

constexpr std::array<Layout, 7> kLayouts{{
    {1, {0, 36, 0}, 69, false},    // 1: compressed, 2 to 3 inches
    {1, {0, 36, 0}, 69, false},    // 2: normal, 3 1/2 inches
    {2, {0, 36, 0}, 69, false},    // 3: normal, 3 1/2 inches
    {2, {3, 44, 0}, 77, false},    // 4: normal, 4 inches
    {2, {3, 44, 0}, 77, true},     // 5: laser, 4 inches
    {3, {0, 49, 98}, 131, false},  // 6: compressed, 2 3/4 inches
    {3, {6, 51, 96}, 129, true},   // 7: laser, 2 5/8 inches
}};

// A format outside 1 to 7 (a setup file written by something else) prints as format 2,
// which, like such a format, sends no control codes.
const Layout& layout_of(int format) {
  return kLayouts[size_t(format >= 1 && format <= 7 ? format - 1 : 1)];
}

// Laser labels come in sheets of the system's paper; the others on a continuous roll.
Stock label_stock(int format) {
  return layout_of(format).laser ? label_sheet_stock(system_paper()) : label_roll_stock(format);
}

using Label = std::array<std::string, kLabelLines>;
using Row = std::array<Label, 3>;

// Blanks every place of the row, keeping its strings (no allocation per row).
void blank_row(Row& row) {
  for (Label& label : row)
    for (std::string& line : label) line.assign(kLabelWidth, ' ');
}

// The first label of a batch says what the batch is: title, category and date.
Label identification(Session& s) {
  const std::string none(kLabelWidth, ' ');
  const std::string title = centre(clip(s.set.SET_TITL), 30, OddColumn::Right);
  return {pad(title, kLabelWidth), pad(category_description(s.CATTBL, s.set.SET_CAT[0]), kLabelWidth), none,
          pad(long_date(s.clock.now()), kLabelWidth), none};
}

// The five printed lines of a row in the format's layout, then a blank line as wide as
// the narrowest layout's, made in `lines` (kept from row to row).
const std::vector<std::string>& row_lines(const Row& row, const Layout& layout, std::vector<std::string>& lines) {
  lines.resize(kLabelLines + 1);
  for (size_t i = 0; i < kLabelLines; ++i) {
    std::string& line = lines[i];
    line.assign(layout.width, ' ');
    for (int k = 0; k < layout.across; ++k)
      put(line, layout.cols[size_t(k)], row[size_t(k)][i]);
  }
  lines[kLabelLines].assign(kLayouts[0].width, ' ');
  return lines;
}

// Fills the places of a fresh row from the left with the next labels, each the address
// block of the name `take` left in the buffer; returns how many places were filled.
int fill_row(const NameRec& n, AddressBlock& block, Row& row, int across,
             const std::function<bool()>& take) {
  blank_row(row);
  int filled = 0;
  while (filled < across && take()) {
    FMT_LABL(n, NameStyle::Label, block);
    std::copy_n(block.begin(), kLabelLines, row[size_t(filled)].begin());
    ++filled;
  }
  return filled;
}

// "How many copies?" in the window of single-name labels: the number typed (digits only),
// or 0 when the window is left with Esc, so that nothing is printed.
int ask_copies(Session& s, Window& w) {
  w.put(2, 12, "Label");
  w.put(4, 5, "How many copies?");
  std::string copies = number_text(1, 3);
  Form f(s, w, "PRT_LBLS");
  f.add_stop();
  f.add({.row = 4, .col = 22, .width = 3, .value = &copies, .numeric = true});
  const int done = f.add_stop();
  bool taken = false;
  f.rule = [&](int n, Key) -> Step {
    if (n != done) return {};
    taken = true;
    return leave();
  };
  f.run();
  s.scr.show_cursor(false);
  return taken ? int(number_value(copies).value_or(0)) : 0;
}

// The job itself: start codes, the identification row of a batch on continuous stock,
// rows until the labels run out or the user stops, a partly printed laser sheet ejected,
// end codes. A stop still ejects the sheet and sends the end codes.
void print_labels(Session& s, bool batch, const std::function<bool()>& take) {
  const Layout& layout = layout_of(s.set.SET_LABL);
  PrintJob job(s, Framing::Label, kControlWidth, label_stock(s.set.SET_LABL));
  for (const std::string& code : label_start_codes(s.set)) job.control(code);
  Row row;
  blank_row(row);
  std::vector<std::string> lines;
  AddressBlock block;
  if (batch && !layout.laser) {
    row[0] = identification(s);
    job.block(row_lines(row, layout, lines));
  }
  int sheet_rows = 0;
  while (!job.stopped()) {
    const int filled = fill_row(s.nam, block, row, layout.across, take);
    if (filled == 0) break;
    job.block(row_lines(row, layout, lines));
    if (layout.laser) sheet_rows = (sheet_rows + 1) % kSheetRows;
    if (filled < layout.across) break;
  }
  if (sheet_rows > 0) job.form_feed();
  for (const std::string& code : label_end_codes(s.set)) job.control(code);
  job.close();
}

}  // namespace

void PRT_LBLS(Session& s, PrtMode mode) {
  if (s.set.SET_LABL == kSheetFormat && pdf_printer(s.set)) return SHEET_LBLS(s, mode);
  if (mode == PrtMode::OneName) {
    // The window stays up, over the browse, until the labels are printed.
    Window w(s.scr, centred_top(6), centred_left(28), 6, 28, attr(kWhite, kBlue), Border::Double);
    int copies = ask_copies(s, w);
    if (no_copies_for_pdf(s, copies)) return;
    print_labels(s, false, [&] { return copies-- > 0; });
    return;
  }
  Selection names(s, label_order(s.set));
  print_labels(s, true, [&] { return names.next(); });
}

}  // namespace q
