// The paper a PDF page stands for: its size, where the printer's character grid starts on
// it, and where a page ends when the job sends no form feed. Also the system's paper size,
// and the stock of each kind of job printed as PDF.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace q {

// Lengths on paper are in 1/7200 inch, the LaserJet's own unit: 10 and 16.66 characters per
// inch and 6 and 8 lines per inch are whole numbers of it, so a grid never drifts.
inline constexpr int kInch = 7200;
inline constexpr int kLine = kInch / 6;  // a line at 6 lines per inch
inline constexpr int kCompressedColumn = 432;  // a column at 16.66 characters per inch: 0.06 inch
int from_mm(double mm);

struct Stock {
  int width = 0, height = 0;  // the page as it is fed; a job that turns to landscape swaps them
  int left = 0, top = 0;      // the top-left corner of column 0 of the first line
  int bottom = 0;  // no line comes closer to the bottom edge: the line feed that would starts a
                   // new page, as a LaserJet ejects at the end of its text length
  double scale = 1;  // the printer's grid drawn this much smaller, from `left` and `top`
};

struct PaperSize {
  std::string name;  // as PAPERSIZE spells it: "a4", "letter"
  int width = 0, height = 0;
};

// A paper by its libpaper name, in any case; nothing for a name we don't know.
std::optional<PaperSize> paper_named(std::string_view name);
// The system's paper as Debian configures it: the PAPERSIZE variable, else the first word of
// the papersize file (blank lines and # comments skipped), else Letter. A name we don't
// know counts as not set.
PaperSize system_paper(const char* papersize_variable, const std::filesystem::path& papersize_file);
// The same from this process's environment: PAPERSIZE, then the file PAPERCONF names, or
// /etc/papersize.
PaperSize system_paper();

// The stocks of the jobs, for the grid a LaserJet would print on it. Reports and the address
// book: the LaserJet's page on the system paper, column 0 a quarter inch from the left edge,
// the first line half an inch from the top, half an inch kept free at the bottom.
Stock sheet_stock(const PaperSize& paper);
// The same for a job whose lines are `line_width` long (in 1/7200 inch, from column 0),
// kept 5 mm from both edges: where a LaserJet puts them when they fit so, else centred
// across, and drawn smaller (lines and all) when even then they would not fit.
Stock sheet_stock(const PaperSize& paper, int line_width);
// Laser label sheets (formats 5 and 7): the sheet's ten rows of 1 inch end a page after 60
// lines at 6 lines per inch, whatever the paper's length.
Stock label_sheet_stock(const PaperSize& paper);
// Continuous labels (formats 1 to 4 and 6): one row of labels a page, 1 inch high, as wide
// as the labels of the row. Formats 1 and 6 are taken at the compressed pitch.
Stock label_roll_stock(int format);
// Custom labels: one label a page, `lines_high` lines high, wide enough for the address at
// its indent and never narrower than a 4-inch label.
Stock custom_label_stock(int lines_high, int indent);
// Envelopes, fed landscape on a LaserJet: an envelope `lines_high` lines high (2 inches at
// least, the least the job's lines need) and as wide as a No. 10 envelope or the address's
// widest line. `top_gap` is the job's count of blank lines above the return address, which
// starts a quarter inch below the top edge. Given as fed, narrow side first.
Stock envelope_stock(int lines_high, int top_gap, int widest_column);
// Rotary-file cards: 2 1/6 by 4 inches, or 3 by 5 inches.
Stock card_stock(bool large);

}  // namespace q
