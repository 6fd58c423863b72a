/*
 * Checks how label stocks are read, looked up and laid out, and how text is sized to a label.
 * Template folders are read into a TemplateDatabase, which is then searched by words, name or
 * size, and a stock found there is turned into the boxes of its labels. The last stock tests start
 * from a sheet built in code: they spoil one number at a time to see the problem named, then write
 * the sheet to a user folder and read it back. Lengths are whole units of 1/7200 inch, so they can
 * be compared exactly until they have been through a file.
 */
#include "pdf/label_templates.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pdf/label_sheet.h"
#include "pdf/stock.h"
#include "support/harness.h"

namespace q {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(QUILLORY_TEST_DIR) / "pdf" / "templates";

// Keeps the order of the list it is given, so comparing its result checks the order of the stocks
// as well as which were found.
std::vector<std::string> names(const std::vector<const LabelTemplate*>& stocks) {
  std::vector<std::string> out;
  for (const LabelTemplate* t : stocks) out.push_back(t->name());
  return out;
}

TEST(LabelTemplates, ReadsRectangularStocksFollowsAliasesAndSkipsWhatCantBeRead) {
  // A folder that doesn't exist is passed over silently: both entries expected in skipped come
  // from files in the first folder.
  const TemplateDatabase db = read_templates({kFixtures, kFixtures / "no such folder"});
  EXPECT_EQ(names(matching_stocks(db, {})),
            (std::vector<std::string>{"Test 3475", "Test 5160", "Test J8160", "Test L7160", "Test L7163"}));
  ASSERT_EQ(db.skipped.size(), 2u);
  // Only the start is compared, which leaves the line number and the reason after it free to
  // change.
  EXPECT_TRUE(db.skipped[0].starts_with((kFixtures / "broken-templates.xml").string() + " skipped: line "))
      << db.skipped[0];
  EXPECT_EQ(db.skipped[1], (kFixtures / "sheets-templates.xml").string() + ": Test B99 skipped: unknown paper B99");

  std::string error;
  // The lookup ignores case. An alias keeps its own name but takes its measurements from the stock
  // in equiv, here 3 x 7 labels with a pitch 2.5 mm wider than the label.
  const LabelTemplate* alias = stock_named(db, "test j8160", error);
  ASSERT_TRUE(alias);
  EXPECT_EQ(alias->equiv, "L7160");
  EXPECT_EQ(alias->labels_per_sheet(), 21);
  EXPECT_EQ(alias->label_width, from_mm(63.5));
  EXPECT_EQ(alias->grids[0].pitch_x, from_mm(66));

  const LabelTemplate* letter = stock_named(db, "5160", error);  // the part alone: one brand has it
  ASSERT_TRUE(letter);
  EXPECT_EQ(letter->page_width, 8 * kInch + kInch / 2);
  EXPECT_EQ(letter->round, kInch / 16);
  // A wrong brand is not dropped to fall back on the part, though the part alone was found just
  // above.
  EXPECT_EQ(stock_named(db, "Avery 5160", error), nullptr);
  EXPECT_EQ(error, "no stock Avery 5160");
}

TEST(LabelTemplates, LengthsInEveryUnit) {
  struct Case {
    const char* text;
    // Empty means the text is refused, which is different from a length of 0.
    std::optional<int> units;
  };
  // A bare number counts as points, so 72 is an inch, as are 6 picas of 12 points. Text with no
  // digits reads as 0, while an unknown unit or a negative length is refused.
  for (const Case& c : {Case{"72", kInch}, Case{"72pt", kInch}, Case{"1in", kInch}, Case{"25.4mm", kInch},
                        Case{"2.54cm", kInch}, Case{"6pc", kInch}, Case{"", 0}, Case{"in", 0},
                        Case{"3furlongs", std::nullopt}, Case{"-1mm", std::nullopt}})
    EXPECT_EQ(parse_length(c.text), c.units) << c.text;
}

TEST(LabelTemplates, WordsNarrowTheListWhereTheyBeginAWord) {
  const TemplateDatabase db = read_templates({kFixtures});
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> found;
  };
  // Every word must match, in any case, but each may match a different part of the stock: its
  // name, its paper, the labels on a sheet, the label's size or the grid, as in 3 x 10.
  for (const Case& c : {Case{{"l7160"}, {"Test L7160"}},
                        Case{{"TEST", "5160"}, {"Test 5160"}},
                        Case{{"a4", "21"}, {"Test J8160", "Test L7160"}},  // 21 a sheet
                        Case{{"63.5"}, {"Test J8160", "Test L7160"}},
                        Case{{"160"}, {}},  // inside a part, not at its start
                        Case{{"us-letter", "3", "x", "10"}, {"Test 5160"}}})
    EXPECT_EQ(names(matching_stocks(db, c.words)), c.found) << c.words[0];
  std::string error;
  EXPECT_EQ(stock_line(*stock_named(db, "Test L7160", error)),
            "Test L7160           A4        63.5 x 38.1 mm   3 x 7 (21)   Mailing labels");
}

TEST(LabelTemplates, EnvelopesByNameOrSize) {
  const TemplateDatabase db = read_templates({kFixtures});
  EXPECT_EQ(paper_by_name(db, "dl")->width, from_mm(110));
  // The same paper is found by its name with or without the closing word, and the answer carries
  // the id, not the name that was asked for.
  EXPECT_EQ(paper_by_name(db, "#10")->id, "number10");
  EXPECT_EQ(paper_by_name(db, "#10 envelope")->id, "number10");
  // A size is read as width x height in millimetres.
  EXPECT_EQ(paper_by_name(db, "162x229")->height, from_mm(229));
  EXPECT_FALSE(paper_by_name(db, "C99"));
  EXPECT_FALSE(paper_by_name(db, "10x10"));  // too small to address
  std::vector<std::string> envelopes;
  for (const PaperEntry* p : envelope_papers(db)) envelopes.push_back(paper_line(*p));
  EXPECT_EQ(envelopes, (std::vector<std::string>{"#10 Envelope         104.8 x 241.3 mm",
                                                 "DL                   110 x 220 mm"}));
}

// The labels of a sheet, across then down: the fourth label of a 3-across sheet starts row 2.
TEST(LabelTemplates, BoxesGoAcrossThenDown) {
  const TemplateDatabase db = read_templates({kFixtures});
  std::string error;
  const std::vector<Box> boxes = label_boxes(*stock_named(db, "Test L7160", error));
  ASSERT_EQ(boxes.size(), 21u);
  // The second label starts one pitch after the left margin: 7.2 + 66 = 73.2 mm.
  EXPECT_EQ(boxes[1].x, from_mm(7.2 + 66));
  EXPECT_EQ(boxes[1].y, boxes[0].y);
  EXPECT_EQ(boxes[3].x, boxes[0].x);
  EXPECT_EQ(boxes[3].y, boxes[0].y + from_mm(38.1));
}

LabelTemplate a4_sheet() {
  LabelTemplate t;
  t.brand = "Acme";
  t.part = "42 & <more>";  // written so that XML takes it
  t.paper = "A4";
  t.page_width = from_mm(210);
  t.page_height = from_mm(297);
  t.label_width = from_mm(63.5);
  t.label_height = from_mm(38.1);
  t.grids = {{3, 7, from_mm(7.2), from_mm(15.15), from_mm(66), from_mm(38.1)}};
  return t;
}

TEST(LabelTemplates, AStockThatOverlapsOrLeavesThePaperIsRefusedNamingTheNumber) {
  struct Case {
    const char* what;
    void (*change)(LabelTemplate&);
    const char* problem;
  };
  // Each change breaks one rule and leaves the others kept, so the message can't come from another
  // check. Too wide is 20 + 2 x 66 + 63.5 = 215.5 mm. Too long is 15.15 + 8 x 38.1 = 319.95 mm,
  // but 15.15 mm is held as 4294 units, which makes the sum 319.948 and prints as 319.9.
  const Case cases[] = {
      {"sound", [](LabelTemplate&) {}, ""},
      {"overlap across", [](LabelTemplate& t) { t.grids[0].pitch_x = from_mm(60); },
       "horizontal pitch 60 mm is less than the label width 63.5 mm: the labels overlap"},
      {"overlap down", [](LabelTemplate& t) { t.grids[0].pitch_y = from_mm(30); },
       "vertical pitch 30 mm is less than the label height 38.1 mm: the labels overlap"},
      {"too wide", [](LabelTemplate& t) { t.grids[0].left = from_mm(20); },
       "the labels end 215.5 mm from the left edge, past the paper's width 210 mm"},
      {"too long", [](LabelTemplate& t) { t.grids[0].down = 8; },
       "the labels end 319.9 mm from the top edge, past the paper's height 297 mm"},
      {"no width", [](LabelTemplate& t) { t.label_width = 0; }, "label width 0 mm is not above 0"},
  };
  for (const Case& c : cases) {
    LabelTemplate t = a4_sheet();
    c.change(t);
    EXPECT_EQ(stock_problem(t), c.problem) << c.what;
  }
}

// A stock made here is a user template gLabels reads, and read back it is the same stock.
TEST(LabelTemplates, AUserStockIsWrittenAsATemplateAndReadBack) {
  test::TempDir dir;
  // These folders are not made here, so writing the template has to create them.
  const fs::path user = dir.path() / "libglabels" / "templates";
  std::string error;
  ASSERT_TRUE(write_user_template(user, a4_sheet(), error)) << error;
  // Blanks in the name become underscores in the file name; the & and the angle brackets stay.
  EXPECT_TRUE(fs::exists(user / "Acme_42_&_<more>.template"));
  const TemplateDatabase db = read_templates({kFixtures, user});
  const LabelTemplate* t = stock_named(db, "Acme 42 & <more>", error);
  ASSERT_TRUE(t) << error;
  const LabelTemplate want = a4_sheet();
  EXPECT_EQ(t->paper, "A4");
  // One unit of slack allows for rounding when a length is written as text and parsed again.
  EXPECT_NEAR(t->label_width, want.label_width, 1);
  EXPECT_NEAR(t->label_height, want.label_height, 1);
  EXPECT_NEAR(t->grids[0].left, want.grids[0].left, 1);
  EXPECT_NEAR(t->grids[0].pitch_y, want.grids[0].pitch_y, 1);
  EXPECT_EQ(t->labels_per_sheet(), 21);
}

// The largest size up to 12 points at which the block fits, and never below 6: there the
// lines are cut to the width and the block to the height.
TEST(LabelSheet, TheBlockTakesTheLargestSizeThatFits) {
  const double cw = 0.6;  // a character's width at 1 point
  // Each line is 33 characters long, which sets the widths in the cases below.
  const std::vector<std::string_view> five(5, std::string_view("123456789012345678901234567890123"));
  struct Case {
    const char* what;
    Box area;
    std::vector<std::string_view> lines;
    double points;  // the size the pitch stands for
    size_t columns, lines_fit;
  };
  const Case cases[] = {
      {"short lines, roomy label", {0, 0, from_mm(100), from_mm(60)}, {"Ann", "Reno"}, 12, 0, 2},
      {"as wide as it can be", {0, 0, 33 * 600, 5 * 1500}, five, 10, 33, 5},
      {"as high as it can be", {0, 0, from_mm(200), 5 * 1000}, five, 8, 0, 5},
      {"cut at 6 points", {0, 0, 20 * 360, 3 * 750}, five, 6, 20, 3},
  };
  for (const Case& c : cases) {
    const BlockFit f = fit_block(c.lines, c.area, cw);
    EXPECT_NEAR(f.pitch, c.points * cw * 100, 1) << c.what;
    EXPECT_LE(int(f.columns) * f.pitch, c.area.width) << c.what;
    // A 0 in the table leaves the column count unchecked.
    if (c.columns) {
      EXPECT_EQ(f.columns, c.columns) << c.what;
    }
    EXPECT_EQ(f.lines, c.lines_fit) << c.what;
    EXPECT_GE(f.top, c.area.y) << c.what;
    // The block may stand lower than the top of the area, but its last line must still end inside
    // it.
    EXPECT_LE(f.top + int(f.lines) * f.spacing, c.area.y + c.area.height) << c.what;
  }
}

}  // namespace
}  // namespace q
