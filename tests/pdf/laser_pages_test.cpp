/*
 * Feeds printer bytes to LaserPages and compares the pages it hands to its callback with a text
 * description of every glyph's place and size. The reader keeps a column, a line, a pitch and a
 * page orientation between bytes, and escape sequences change these without printing. A page goes
 * to the callback when a form feed, a full page or a turn ends it, and finish() gives out what is
 * left, so it has to come after the last feed(). The table covers single behaviours; the two tests
 * after it cover input cut in pieces and the moment at which pages are given.
 */
#include "pdf/laser_pages.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace q {
namespace {

// A page of 8 by 4 inches with the grid at its corner and no bottom margin.
const Stock kPlain{8 * kInch, 4 * kInch, 0, 0, 0};

// The callback copies each page into the list, and without finish() a last page not ended by a
// form feed would be missing from it.
std::vector<Page> pages_of(const Stock& stock, std::string_view bytes) {
  std::vector<Page> pages;
  LaserPages reader(stock, [&](const Page& p) { pages.push_back(p); });
  reader.feed(bytes);
  reader.finish();
  return pages;
}

// Pages as text: "[width x height]" and each glyph as its character "@x,y/width,height",
// in 1/7200 inch, with "x2" after a wide one's and "x0" after a mark's.
std::string described(const std::vector<Page>& pages) {
  std::string out;
  for (const Page& p : pages) {
    if (!out.empty()) out += " ";
    out += "[" + std::to_string(p.width) + "x" + std::to_string(p.height) + "]";
    for (const Glyph& g : p.glyphs) {
      out += " ";
      append_utf8(out, g.c);
      out += "@" + std::to_string(g.x) + "," + std::to_string(g.y) + "/" + std::to_string(g.width) + "," +
             std::to_string(g.height);
      // Ordinary glyphs get no suffix, which keeps the expected strings short.
      if (g.cells != 1) out += "x" + std::to_string(g.cells);
    }
  }
  return out;
}

struct Case {
  const char* what;
  Stock stock;
  std::string bytes;
  const char* pages;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failing case would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// A std::string, so that literals can be joined to it with +. Keeping it apart also stops a
// following letter such as E from being read as another digit of the hex escape.
const std::string ESC = "\x1b";

class LaserPagesTest : public testing::TestWithParam<Case> {};

TEST_P(LaserPagesTest, PlacesTheBytesOnTheGrid) {
  const Case& c = GetParam();
  EXPECT_EQ(described(pages_of(c.stock, c.bytes)), c.pages) << c.what;
}

// At 7200 units an inch, 10 characters an inch make a cell 720 wide, 16.66 make it 432, and 6 or 8
// lines an inch make it 1200 or 900 high. In the margin case lines end at 1800, 3000 and 4200,
// exactly 600 above the page's end at 4800; a fourth would end at 5400, so D moves on. A form feed
// keeps the column but a turn goes back to column 0. In *b3W the three bytes XYZ are data, so A is
// the first to print. The literal before "A" is closed because \xb1A would be one escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaserPagesTest,
    testing::Values(
        Case{"10 characters and 6 lines per inch; CR back to column 0, LF down a line", kPlain,
             "AB\r\nC", "[57600x28800] A@0,0/720,1200 B@720,0/720,1200 C@0,1200/720,1200"},
        Case{"the grid starts where the stock says", {8 * kInch, 4 * kInch, 1800, 3600, 0},
             "A\r\n B", "[57600x28800] A@1800,3600/720,1200 B@2520,4800/720,1200"},
        Case{"LF alone keeps the column", kPlain, "A\nB", "[57600x28800] A@0,0/720,1200 B@720,1200/720,1200"},
        Case{"compressed pitch 16.66 is 0.06 inch, and back to 10",
             kPlain, ESC + "(s16.66HAB" + ESC + "(s10HC",
             "[57600x28800] A@0,0/432,1200 B@432,0/432,1200 C@864,0/720,1200"},
        Case{"8 lines per inch, then 6", kPlain, ESC + "&l8DA\r\nB\r\n" + ESC + "&l6DC\r\nD",
             "[57600x28800] A@0,0/720,900 B@0,900/720,900 C@0,1800/720,1200 D@0,3000/720,1200"},
        Case{"a blank and the no-break blank take a place without ink", kPlain, "A \u00a0B",
             "[57600x28800] A@0,0/720,1200 B@2160,0/720,1200"},
        Case{"characters are UTF-8; control characters print and move nothing",
             kPlain, "\u2554\x0f\x12\x07\x08\x09\x7f\u0085\u2550",
             "[57600x28800] \u2554@0,0/720,1200 \u2550@720,0/720,1200"},
        Case{"a wide character takes two cells, an ideographic blank two without ink", kPlain,
             "\u5c71\u7530\u3000A\U0001F600B",
             "[57600x28800] \u5c71@0,0/720,1200x2 \u7530@1440,0/720,1200x2 A@4320,0/720,1200 "
             "\U0001F600@5040,0/720,1200x2 B@6480,0/720,1200"},
        Case{"a combining mark stands over the cell before, or in its own at column 0", kPlain,
             "e\u0301x\r\n\u0301y",
             "[57600x28800] e@0,0/720,1200 \u0301@0,0/720,1200x0 x@720,0/720,1200 "
             "\u0301@0,1200/720,1200x0 y@0,1200/720,1200"},
        Case{"joiners, variation selectors and the byte order mark neither print nor move", kPlain,
             "A\u200dB\ufe0fC\ufeffD",
             "[57600x28800] A@0,0/720,1200 B@720,0/720,1200 C@1440,0/720,1200 D@2160,0/720,1200"},
        Case{"bytes that are not UTF-8 print as replacement characters: a stray byte, a cut "
             "sequence, an overlong one (two bytes that start nothing), a surrogate, one cut by "
             "the end",
             kPlain, "\xff\xe5\xb1" "A\xc0\xaf\xed\xa0\x80\xe5",
             "[57600x28800] \ufffd@0,0/720,1200 \ufffd@720,0/720,1200 A@1440,0/720,1200 "
             "\ufffd@2160,0/720,1200 \ufffd@2880,0/720,1200 \ufffd@3600,0/720,1200 "
             "\ufffd@4320,0/720,1200"},
        Case{"FF starts a new page in the same column", kPlain, "A\fB",
             "[57600x28800] A@0,0/720,1200 [57600x28800] B@720,0/720,1200"},
        Case{"no page without ink: form feeds, line feeds and blanks print nothing", kPlain,
             "\f\f   \r\n\fA\f\f\r\n  \f", "[57600x28800] A@0,0/720,1200"},
        Case{"a job without ink still gives one blank page", kPlain, ESC + "&l1O  \r\f",
             "[28800x57600]"},
        Case{"a line that would reach into the bottom margin starts the next page; one that "
             "ends at it does not",
             {8 * kInch, 4 * kLine, 0, 600, 600}, "A\r\nB\r\nC\r\nD",
             "[57600x4800] A@0,600/720,1200 B@0,1800/720,1200 C@0,3000/720,1200 [57600x4800] "
             "D@0,600/720,1200"},
        Case{"landscape swaps the page's sides; a turn ejects what is printed", kPlain,
             "A" + ESC + "&l1OB" + ESC + "&l0O",
             "[57600x28800] A@0,0/720,1200 [28800x57600] B@0,0/720,1200"},
        Case{"values combine: landscape and 8 lines per inch in one sequence", kPlain,
             ESC + "&l1o8DA\r\nB", "[28800x57600] A@0,0/720,900 B@0,900/720,900"},
        Case{"other sequences are taken whole: reset, symbol set, a raster row with its data",
             kPlain, ESC + "E" + ESC + "(10U" + ESC + "*b3WXYZA" + ESC + "&k2G" + "B",
             "[57600x28800] A@0,0/720,1200 B@720,0/720,1200"},
        Case{"values a printer would refuse change nothing", kPlain,
             ESC + "(s0H" + ESC + "&l-6D" + ESC + "&l7O" + ESC + "*b99999999999999999999WA\r\nB",
             "[57600x28800] A@0,0/720,1200 B@0,1200/720,1200"},
        Case{"ESC before a control byte is no sequence: the control byte still acts", kPlain,
             "A" + ESC + "\r" + "B" + ESC + "&l\nC",
             "[57600x28800] A@0,0/720,1200 B@0,0/720,1200 C@720,1200/720,1200"}));

// The device takes the job's output in whatever pieces it is written in.
TEST(LaserPages, ASequenceSplitAnywhereReadsTheSame) {
  // Holds what a cut could break: numbers inside sequences, two data bytes after W, a CR LF pair,
  // two values in one sequence, and characters of two, three and four bytes.
  const std::string bytes = "A" + ESC + "(s16.66H" + ESC + "&l8D" + ESC + "*b2WZZB\r\nC\f" +
                            ESC + "&l1o6DD\u00e9\u5c71\U0001F600";
  const std::string whole = described(pages_of(kPlain, bytes));
  // Starts at 1 and stops before the end, so both pieces always have at least one byte.
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    std::vector<Page> pages;
    // A new reader for each cut, so that no column, pitch or orientation carries over from the one
    // before.
    LaserPages reader(kPlain, [&](const Page& p) { pages.push_back(p); });
    reader.feed(std::string_view(bytes).substr(0, cut));
    reader.feed(std::string_view(bytes).substr(cut));
    reader.finish();
    EXPECT_EQ(described(pages), whole) << "cut at " << cut;
  }
}

// Pages go out as they are finished, so only one is ever held.
TEST(LaserPages, GivesEachPageAsSoonAsItEnds) {
  int given = 0;
  LaserPages reader(kPlain, [&](const Page&) { ++given; });
  // The form feed gives out A's page at once, while B's stays with the reader because nothing has
  // ended it yet.
  reader.feed("A\fB");
  EXPECT_EQ(given, 1);
  reader.feed("\f");
  EXPECT_EQ(given, 2);
  // Nothing is printed after the second form feed, so finish() adds no page. The blank page for a
  // job without ink is given only when no other page was.
  reader.finish();
  EXPECT_EQ(given, 2);
}

}  // namespace
}  // namespace q
