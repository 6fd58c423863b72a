// The print menu on the headless screen. Its 22 x 59 window stands centred: from row 2,
// column 11, so window row r, column c is screen row r + 1, column c + 10.
#include "shell/rpt_menu.h"

#include <gtest/gtest.h>

#include "data/unicode.h"

#include <algorithm>

#include "data/text.h"
#include "store/setup_file.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Rig;

constexpr int kRow = 1, kCol = 10;  // window to screen

std::string at(const Rig& r, int row, int col, int width) {
  return r.at(row + kRow, col + kCol, width);
}
bool highlighted(const Rig& r, int row, int col) {
  return r.scr.at(row + kRow, col + kCol).attr == attr(kBlack, kLightGray);
}

TEST(PrintMenu, LayoutItemsAndLegend) {
  SetupRec set = default_setup();
  set.SET_TITL = pad("Christmas Cards", 30);
  Rig r(set);
  r.add_category('X', "Holiday list");
  r.kb.check([&] {
        struct Text {
          int row, col;
          std::string text;
        };
        const std::string enter = "◄┘";
        for (const Text& t : std::vector<Text>{
                 {1, 4, "Print"},
                 {2, 29, std::string(30, ' ')},
                 {3, 8, "Title:"}, {3, 15, pad("Christmas Cards", 30)},
                 {4, 5, "Category:"}, {4, 15, " "}, {4, 18, pad("** All Names **", 30)},
                 {5, 10, "(change above with"}, {5, 29, "F9"}, {5, 32, "Initialize)"},
                 {8, 7, "Full Page Reports:"}, {8, 34, "Special Forms:"},
                 {10, 8, "Name & Phones"}, {10, 35, "Mail Labels"}, {10, 47, "<F7>"},
                 {11, 9, "Address + above"}, {11, 35, "Envelopes"}, {11, 45, "<F8>"},
                 {12, 9, "Misc. + above"}, {12, 35, "Custom Labels"}, {12, 49, "<F8>"},
                 {13, 9, "Notes + above"}, {14, 35, "Rolodex, 2 1/6\""},
                 {15, 8, "Duplicates"}, {15, 35, "Rolodex, 3\""}, {16, 8, "Find Duplicates"},
                 {17, 8, "Address Book"}, {17, 21, "<F8>"}, {17, 34, "Quit"},
                 {20, 5, std::string("↑↓→←")},
                 {20, 10, "Select"}, {20, 25, enter}, {20, 28, "Begin"},
                 {20, 42, "Esc"}, {20, 46, "Stop Print"},
                 {21, 5, "F6"}, {21, 8, "Categories"}, {21, 25, "F7"}, {21, 27, "/"},
                 {21, 28, "F8"}, {21, 31, "Setup"}, {21, 42, "F9"}, {21, 45, "Initialize"},
             })
          EXPECT_EQ(at(r, t.row, t.col, int(columns(t.text))), t.text)
              << "row " << t.row << " col " << t.col << "\n" << r.dump();
        EXPECT_EQ(r.scr.at(2, 11).ch, U'╔');  // double-line frame
        EXPECT_TRUE(highlighted(r, 10, 8));
        EXPECT_FALSE(r.scr.cursor_on());
      })
      .press(K::Down)  // menu order alternates between the two groups
      .check([&] { EXPECT_TRUE(highlighted(r, 10, 35)); })
      .type("d")
      .check([&] { EXPECT_TRUE(highlighted(r, 15, 8)); })
      .press(K::Esc);
  r.s->MEM_STATUS = pad("Left from before", 30);
  RPT_MENU(*r.s);
  EXPECT_EQ(r.s->MEM_STATUS, std::string(30, ' '));  // emptied when the menu opens
  EXPECT_EQ(r.scr.at(2, 11).ch, U' ');        // closed
}

TEST(PrintMenu, ItemsRunTheirJobsVariantAndQuitLeaves) {
  SetupRec set = default_setup();
  set.SET_DVNM = pad("MENU.PRN", 20);
  Rig r(set);
  NameRec n = test::name("Lee", "Ann");
  n.NAM_CMTS = pad("Likes tulips", 128);
  r.add_name(n);
  const auto printed = [&] { return test::read_file(r.dir.path() / "MENU.PRN"); };
  const auto lines = [&] { const std::string p = printed(); return std::count(p.begin(), p.end(), '\n'); };
  r.kb.press(K::Down, 4).press(K::Enter)  // "Misc. + above": no notes
      .check([&] { EXPECT_EQ(printed().find("Likes tulips"), std::string::npos); })
      .press(K::Down, 2).press(K::Enter)  // "Notes + above"
      .check([&] { EXPECT_NE(printed().find("Likes tulips"), std::string::npos); })
      .press(K::Down).press(K::Enter)  // "Rolodex, 2 1/6": a card of 13 lines, no notes
      .check([&] {
        EXPECT_EQ(lines(), 13);
        EXPECT_EQ(printed().find("Likes tulips"), std::string::npos);
      })
      .press(K::Down, 2).press(K::Enter)  // "Rolodex, 3": 18 lines with the notes
      .check([&] {
        EXPECT_EQ(lines(), 18);
        EXPECT_NE(printed().find("Likes tulips"), std::string::npos);
      })
      .press(K::End).press(K::Enter);  // "Quit"
  RPT_MENU(*r.s);
  EXPECT_TRUE(r.kb.finished());

  r.kb.press(K::ShiftEnter).press(K::F10).press(K::ShiftEsc);  // no effect, no effect, leave
  RPT_MENU(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

// Each pass reads SETUP.DAT again, so what F7 to F9 changed shows at once, and what a quit
// setup screen left in memory is gone.
TEST(PrintMenu, ReadsTheSetupRecordOnEveryPass) {
  Rig r;
  r.add_category('F', "Family");
  r.s->set.SET_TITL = pad("Not on file", 30);
  r.kb.check([&] { EXPECT_EQ(at(r, 3, 15, 30), std::string(30, ' ')); })
      .press(K::F9).type("f").type("Family list").press(K::Enter)  // Initialize writes
      .check([&] {
        EXPECT_EQ(at(r, 3, 15, 30), pad("Family list", 30));
        EXPECT_EQ(at(r, 4, 15, 1), "F");
        EXPECT_EQ(at(r, 4, 18, 30), pad("Family", 30));
      })
      .press(K::F7).press(K::Del, 20).type("LPT1").press(K::ShiftEsc)  // Setup 1, quit
      .check([&] { EXPECT_EQ(r.s->set.SET_DVNM, pad("PRINTER.TXT", 20)); })
      .press(K::F8).type("12").press(K::ShiftEnter)  // Setup 2, completed
      .check([&] { EXPECT_EQ(r.s->set.SET_MARG, 12); })
      .press(K::F6).press(K::Esc)  // the categories
      .check([&] { EXPECT_EQ(at(r, 1, 4, 5), "Print"); })
      .press(K::Esc);
  RPT_MENU(*r.s);
  SetupRec rec;
  ASSERT_TRUE(r.files->setup.read(rec));
  EXPECT_EQ(rec.SET_TITL, pad("Family list", 30));
  EXPECT_EQ(rec.SET_MARG, 12);
}

TEST(PrintMenu, AnUnknownCategoryOnFileIsShownAsInvalid) {
  SetupRec set = default_setup();
  set.SET_CAT = "Q";
  Rig r(set);
  r.kb.check([&] { EXPECT_EQ(at(r, 4, 18, 30), pad("** Invalid Category **", 30)); })
      .press(K::Esc);
  RPT_MENU(*r.s);
}

}  // namespace
}  // namespace q
