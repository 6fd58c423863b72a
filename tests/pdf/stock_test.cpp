#include "pdf/stock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "pdf/laser_pages.h"
#include "support/harness.h"

namespace q {
namespace {

struct PaperCase {
  const char* variable;  // PAPERSIZE, or null when not set
  const char* file;      // the papersize file's text, or null when there is none
  const char* paper;
};

void PrintTo(const PaperCase& c, std::ostream* os) {
  *os << "PAPERSIZE " << (c.variable ? c.variable : "(not set)") << ", file "
      << (c.file ? c.file : "(none)");
}

class SystemPaperTest : public testing::TestWithParam<PaperCase> {};

TEST_P(SystemPaperTest, ReadsThePaperTheDebianWay) {
  const PaperCase& c = GetParam();
  test::TempDir dir;
  const auto file = dir.path() / "papersize";
  if (c.file) std::ofstream(file) << c.file;
  EXPECT_EQ(system_paper(c.variable, file).name, c.paper);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemPaperTest,
    testing::Values(PaperCase{"a4", "letter\n", "a4"},          // the variable comes first
                    PaperCase{" A4\n", nullptr, "a4"},          // in any case, blanks around
                    PaperCase{nullptr, "# written by debconf\n\n  a4\n", "a4"},
                    PaperCase{"", "legal\n", "legal"},          // empty is not set
                    PaperCase{"bogus", "a5\n", "a5"},           // nor is a name we don't know
                    PaperCase{nullptr, "bogus\n", "letter"},
                    PaperCase{nullptr, nullptr, "letter"}));

TEST(PaperNamed, KnowsA4AndLetterToTheUnit) {
  EXPECT_EQ(paper_named("a4")->width, 59528);  // 210 mm
  EXPECT_EQ(paper_named("a4")->height, 84189);  // 297 mm
  EXPECT_EQ(paper_named("Letter")->width, 61200);  // 8 1/2 inches
  EXPECT_EQ(paper_named("LETTER")->height, 79200);  // 11 inches
  EXPECT_FALSE(paper_named("a44"));
}

// How the job's own lines fall on each stock: the pages, their sizes in inches, and on which
// line of its page each printed line stands (1/6 inch lines from the grid's top).
std::vector<Page> pages_of(const Stock& stock, const std::string& bytes) {
  std::vector<Page> pages;
  LaserPages reader(stock, [&](const Page& p) { pages.push_back(p); });
  reader.feed(bytes);
  reader.finish();
  return pages;
}

// Labels, envelopes and custom labels frame a line as LF, CR, text, CR.
std::string label_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "\n\r" + l + "\r";
  return out;
}

// A row of labels: five lines and the blank line after them.
std::string label_row(const std::string& text) {
  return label_lines({text, text, text, text, text, ""});
}

double inches(int units) { return double(units) / kInch; }

TEST(Stocks, ContinuousLabelsPrintOneRowAPageTheSizeOfTheRow) {
  struct Row {
    int format;
    double width;
  };
  for (const Row r : {Row{1, 3.0}, Row{2, 3.5}, Row{3, 7.1}, Row{4, 8.1}, Row{6, 8.63}}) {
    const Stock stock = label_roll_stock(r.format);
    const auto pages = pages_of(stock, label_row("X") + label_row("Y") + label_row("Z"));
    ASSERT_EQ(pages.size(), 3u) << "format " << r.format;
    EXPECT_NEAR(inches(pages[0].width), r.width, 0.001) << "format " << r.format;
    EXPECT_EQ(inches(pages[0].height), 1.0);
    // Five lines of a sixth of an inch, centred on the 1-inch page.
    EXPECT_EQ(pages[2].glyphs.front().y, kLine / 2);
    EXPECT_EQ(pages[2].glyphs.back().y + kLine, kInch - kLine / 2);
    EXPECT_EQ(pages[2].glyphs.front().c, U'Z');
  }
}

TEST(Stocks, FormatSixTakesItsThreeLabelsAtTheCompressedPitch) {
  const std::string line = "A" + std::string(48, ' ') + "B" + std::string(48, ' ') + "C";
  const auto pages = pages_of(label_roll_stock(6), "\x1b(s16.66H" + label_row(line));
  ASSERT_EQ(pages.size(), 1u);
  // Each label's text stands a tenth of an inch inside the label, 2 15/16 inches apart.
  const std::vector<Glyph>& g = pages[0].glyphs;
  EXPECT_EQ(g[0].x, 720);
  EXPECT_EQ(g[1].x, 720 + 49 * 432);
  EXPECT_EQ(g[2].x, 720 + 98 * 432);
  EXPECT_LT(g[2].x + 33 * 432, pages[0].width);
}

TEST(Stocks, LaserLabelSheetsHoldTenRowsOnLetterAndOnA4) {
  std::string rows;
  for (int i = 0; i < 11; ++i) rows += label_row(std::string(1, char('A' + i)));
  for (const char* paper : {"letter", "a4"}) {
    const auto pages = pages_of(label_sheet_stock(*paper_named(paper)), rows);
    ASSERT_EQ(pages.size(), 2u) << paper;
    EXPECT_EQ(pages[0].glyphs.size(), 50u) << paper;  // rows A to J, five lines each
    // The next sheet starts its first row where the first sheet did: the line after the
    // row's leading line feed, half an inch and a line from the top.
    EXPECT_EQ(pages[1].glyphs.front().c, U'K');
    EXPECT_EQ(pages[1].glyphs.front().y, kInch / 2 + kLine) << paper;
    EXPECT_EQ(pages[1].glyphs.front().y, pages[0].glyphs.front().y);
  }
}

TEST(Stocks, ReportsOnTheSystemPaperStartHalfAnInchDownAQuarterInchIn) {
  const auto pages = pages_of(sheet_stock(*paper_named("a4")), "TITLE\n\rBODY\n\r\n\r\f");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].width, paper_named("a4")->width);
  EXPECT_EQ(pages[0].glyphs.front().x, kInch / 4);
  EXPECT_EQ(pages[0].glyphs.front().y, kInch / 2);
}

// A list report's page on Letter: a header of 4 lines, 54 body lines and the footer's line
// feed make 59 lines, and the LaserJet page holds 60.
TEST(Stocks, AReportPageFitsTheLetterPageWhole) {
  std::string page;
  for (int i = 0; i < 58; ++i) page += "X\n\r";
  page += "\n\r\f\r\r";
  const auto pages = pages_of(sheet_stock(*paper_named("letter")), page + page);
  EXPECT_EQ(pages.size(), 2u);
}

// Lines of a sheet kept 5 mm from both edges of the paper: where a LaserJet puts them
// when they fit so, else centred and, when they must be, drawn smaller.
TEST(Stocks, SheetLinesKeepFiveMillimetresFromBothEdges) {
  struct Case {
    const char* paper;
    int columns, pitch;  // the job's line
    double left_mm;      // where column 0 stands
    double scale;
  };
  const double a4_scale = 200 / (80 * 2.54), letter_book = (215.9 - 10) / (102 * 2.54);
  for (const Case& c : std::vector<Case>{
           {"letter", 80, kInch / 10, 6.35, 1},          // a quarter inch in, as ever
           {"letter", 132, kCompressedColumn, 6.35, 1},  // 7.92 inches compressed
           {"a4", 80, kInch / 10, 5, a4_scale},          // 203.2 mm of 210
           {"a4", 78, kInch / 10, 6.35, 1},              // 198.1 mm ends 5.5 mm from the edge
           {"a4", 131, kCompressedColumn, (210 - 131 * 1.524) / 2, 1},  // centred, at its size
           {"a5", 80, kInch / 10, 5, 138 / (80 * 2.54)},
           {"letter", 102, kInch / 10, 5, letter_book}}) {  // the book's default sheet line
    SCOPED_TRACE(testing::Message() << c.columns << " columns on " << c.paper);
    const PaperSize paper = *paper_named(c.paper);
    const Stock stock = sheet_stock(paper, c.columns * c.pitch);
    EXPECT_NEAR(stock.scale, c.scale, 1e-4);  // the paper's size is had to 1/7200 inch
    EXPECT_NEAR(stock.left * 25.4 / kInch, c.left_mm, 0.01);
    const std::string pitch = c.pitch == kCompressedColumn ? "\x1b(s16.66H" : "";
    const auto pages = pages_of(stock, pitch + std::string(size_t(c.columns), 'X') + "\n\rX\n\r");
    ASSERT_EQ(pages.size(), 1u);
    const Glyph& last = pages[0].glyphs[size_t(c.columns - 1)];
    EXPECT_LE(last.x + last.width, paper.width - from_mm(5) + 1);
    EXPECT_EQ(pages[0].glyphs.back().y - pages[0].glyphs.front().y, std::lround(kLine * c.scale));
  }
}

// Drawn smaller, a page holds the lines of the LaserJet's page still: an A5 report page
// is not cut in two.
TEST(Stocks, AReportPageDrawnSmallerStaysOnePage) {
  std::string page;
  for (int i = 0; i < 58; ++i) page += "X\n\r";
  page += "\n\r\f\r\r";
  const auto pages = pages_of(sheet_stock(*paper_named("a5"), 80 * kInch / 10), page + page);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].glyphs.size(), 58u);
}

TEST(Stocks, CardsPrintOneCardAPage) {
  for (const bool large : {false, true}) {
    const int lines = large ? 18 : 13;
    std::string card = "\n";  // every card opens with an empty line
    card += "NAME\n\r";
    for (int i = 2; i < lines; ++i) card += "\n";
    const auto pages = pages_of(card_stock(large), card + card + card);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].height, lines * kLine);
    EXPECT_EQ(pages[0].width, large ? 5 * kInch : 4 * kInch);
    EXPECT_EQ(pages[2].glyphs.front().y, kLine);
  }
}

TEST(Stocks, CustomLabelsPrintOneLabelAPageTheirLinesHigh) {
  const std::string label = label_lines({"A", "B", "C", "D", "E", "", "", "", ""});  // 9 high
  const auto pages = pages_of(custom_label_stock(9, 0), label + label);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].height, 9 * kLine);
  EXPECT_EQ(pages[0].width, 4 * kInch);
  EXPECT_EQ(pages[1].glyphs.front().y, kLine / 2);
  EXPECT_EQ(custom_label_stock(9, 40).width, 720 + 73 * 720 + 720);  // the indented address
}

// One LaserJet envelope: landscape already selected, the top gap's blank lines, the return
// address, the middle gap's blank lines, the address at column 40, a form feed.
std::string envelope(int top_gap, int middle_gap) {
  std::string out = label_lines(std::vector<std::string>(size_t(std::max(top_gap, 0)), ""));
  out += label_lines({"R", "R", "R", "R", "R"});
  out += label_lines(std::vector<std::string>(size_t(std::max(middle_gap, 0)), ""));
  out += label_lines({std::string(40, ' ') + "A", "A", "A", "A", "A"});
  return out + "\f\r\r";
}

TEST(Stocks, EnvelopesPrintOneEnvelopeAPageReturnAddressAQuarterInchDown) {
  const int top_gap = (46 - 24) / 2;  // 24 lines high
  const auto pages = pages_of(envelope_stock(24, top_gap, 73),
                              "\x1b&l1O" + envelope(top_gap, 17 - top_gap) +
                                  envelope(top_gap, 17 - top_gap) + "\x1b&l0O");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].width, 9 * kInch + kInch / 2);  // a No. 10 envelope
  EXPECT_EQ(pages[0].height, 4 * kInch);
  EXPECT_EQ(pages[1].glyphs.front().y, kInch / 4);
  EXPECT_EQ(pages[1].glyphs.front().x, kInch / 4);
  const Glyph& last = pages[1].glyphs.back();
  EXPECT_LE(last.y + last.height, pages[1].height);
}

TEST(Stocks, EnvelopesGrowForAnAddressFurtherRightAndNeverShrinkBelowTheJobsLines) {
  EXPECT_EQ(envelope_stock(40, 3, 99).height, 10 * kInch + 2 * kInch / 5);
  // 6 lines high: the job still sends 20 blank lines, then the two blocks without a gap.
  const Stock small = envelope_stock(6, 20, 73);
  EXPECT_EQ(small.width, 2 * kInch);
  const auto pages = pages_of(small, "\x1b&l1O" + envelope(20, 17 - 20));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].glyphs.size(), 10u);
  EXPECT_LE(pages[0].glyphs.back().y + kLine, pages[0].height);
}

}  // namespace
}  // namespace q
