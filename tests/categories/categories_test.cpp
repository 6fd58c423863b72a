/*
 * Drives the category list, its entry form, the code checks, the category file and the Initialize
 * screen through a Rig. The screen tests queue keys and checks in r.kb first and then call the
 * procedure, which works through the queue; a check sees the screen as the keys queued before it
 * left it. Once the procedure returns, the tests compare the file, the tables in memory and the
 * working variables. Beep counts add up over the life of a Rig, so a later check expects the
 * earlier beeps too.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "categories/categories.h"
#include "data/text.h"
#include "store/store.h"
#include "categories/parms.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Rig;

// The list window stands centred: 21 x 37 from row 3, column 22.
constexpr int kTop = 3, kLeft = 22;
// Entry n counts from 1 and the first stands three rows below the top of the frame: n = 1 reads
// screen row 3 + 3 + 1 - 1 = 6. The 35 columns are the 37 of the window less its two sides.
std::string list_row(const Rig& r, int n) { return r.at(kTop + 3 + n - 1, kLeft + 1, 35); }
// Finds the bar by the colour of the cell that holds the code letter, the second inside the frame.
// 0 means that none of the 14 rows is highlighted.
int bar_row(const Rig& r) {
  for (int n = 1; n <= 14; ++n)
    if (r.scr.at(kTop + 3 + n - 1, kLeft + 2).attr == attr(kBlack, kLightGray)) return n;
  return 0;
}
// Adds up to the 35 columns list_row reads: a blank, the code, two blanks, 30 of description and a
// blank.
std::string row_text(char code, const std::string& desc) {
  return std::string(" ") + code + "  " + pad(desc, 30) + " ";
}
// Loads from the store rather than from the table in memory, so it shows what was really saved.
std::vector<CatRec> on_file(Rig& r) {
  std::vector<CatRec> v;
  EXPECT_TRUE(r.files->cats->load(v));
  return v;
}
// Codes run from A without gaps: 15 ends at O, 20 at T. More than 26 would go past the capitals.
void add_letters(Rig& r, int n) {
  for (int i = 0; i < n; ++i) r.add_category(char('A' + i), std::string("Group ") + char('A' + i));
}

TEST(CategoryList, EmptyTableOpensTheFormAndQuittingClosesTheList) {
  Rig r;
  // An arbitrary value that the list has to hand back unchanged, although the form it opens has an
  // action of its own.
  r.s->ACTION = 7;
  r.kb.check([&] {
        EXPECT_NE(r.dump().find("Update Categories"), std::string::npos);
        EXPECT_NE(r.dump().find("Record will be Added"), std::string::npos);
      })
      .press(K::Esc);  // unchanged code: back to the first stop, which quits
  SHOW_CAT(*r.s);
  EXPECT_EQ(r.s->ACTION, 7);
  // One Esc has to close both the form and the list, with no key left over or lacking.
  EXPECT_TRUE(r.kb.finished());
}

TEST(CategoryList, ShowsTheFrameAndEntries) {
  Rig r;
  r.add_category('F', "Family");
  r.add_category('X', "Christmas cards");
  r.kb.check([&] {
        EXPECT_EQ(r.at(kTop + 1, kLeft + 14, 10), "Categories");
        EXPECT_EQ(list_row(r, 1), row_text('F', "Family"));
        EXPECT_EQ(list_row(r, 2), row_text('X', "Christmas cards"));
        EXPECT_EQ(list_row(r, 3), std::string(35, ' '));
        EXPECT_EQ(r.at(kTop + 18, kLeft + 2, 32),
                  std::string("Ins Add    ↓↑ Select   ◄┘ Change"));
        EXPECT_EQ(r.at(kTop + 19, kLeft + 2, 33), "Esc Quit   PgDn More   Del Delete");
        EXPECT_EQ(bar_row(r), 1);
      })
      .press(K::Esc);
  SHOW_CAT(*r.s);
}

TEST(CategoryList, AddingACodeThatSortsFirstPutsTheBarOnIt) {
  Rig r;
  for (char c : {'B', 'C', 'D'}) r.add_category(c, std::string("Group ") + c);
  // End takes the bar to D before the insertion, so finding it on row 1 afterwards proves that it
  // followed the new record.
  r.kb.press(K::End).press(K::Ins)
      .type("a")  // lower case becomes its capital; completes at once
      .type("Aunts").press(K::Enter)
      .check([&] {
        EXPECT_EQ(list_row(r, 1), row_text('A', "Aunts"));
        EXPECT_EQ(bar_row(r), 1);
      })
      .press(K::Esc);
  SHOW_CAT(*r.s);
  ASSERT_EQ(on_file(r).size(), 4u);
  EXPECT_EQ(on_file(r)[0].CAT_CODE, "A");
}

// The duplicate check has to leave out the record being changed, or A could not be saved under its
// own code. After the refusal the cursor is still on the code, so the next letter typed replaces
// the B.
TEST(CategoryForm, DuplicateCodeRefusedOwnCodeKept) {
  Rig r;
  r.add_category('A', "Alpha");
  r.add_category('B', "Beta");
  r.kb.press(K::Enter)  // change A
      .check([&] { EXPECT_NE(r.dump().find("Record will be Changed"), std::string::npos); })
      .type("B")
      .check([&] {
        EXPECT_NE(r.dump().find("CREATES DUPLICATE KEY"), std::string::npos);
        EXPECT_EQ(r.scr.beeps(), 1);
      })
      .type("A")  // its own code is fine
      .press(K::ShiftEnter)
      .press(K::Esc);
  SHOW_CAT(*r.s);
  EXPECT_EQ(on_file(r)[0], (CatRec{"A", pad("Alpha", 30)}));

  Rig r2;
  r2.add_category('A', "Alpha");
  // The first Enter opens the form, the second accepts the code, and Home makes sure the typing
  // starts at the left of the description. Since the thirtieth z completes the field, no Enter
  // follows; the Esc is for the list.
  r2.kb.press(K::Enter).press(K::Enter).press(K::Home)
      .type(std::string(30, 'z'))  // a description of 30 fills the field exactly and completes
      .press(K::Esc);
  SHOW_CAT(*r2.s);
  EXPECT_EQ(on_file(r2)[0].CAT_DESC, std::string(30, 'z'));
}

TEST(CategoryForm, BlankFieldsBeepAndEscWalksBack) {
  Rig r;
  r.add_category('A', "Alpha");
  r.kb.press(K::Ins)
      .press(K::Enter)  // blank code
      .check([&] { EXPECT_EQ(r.scr.beeps(), 1); })
      .type("Q").press(K::Enter)  // blank description
      .check([&] { EXPECT_EQ(r.scr.beeps(), 2); })
      .press(K::Esc)   // back to the code
      .press(K::Esc)   // back to the first stop: the form is left
      .press(K::Esc);  // and the list
  SHOW_CAT(*r.s);
  // Q was accepted as a code but the record was never completed, so only Alpha is on file.
  EXPECT_EQ(on_file(r).size(), 1u);
}

TEST(CategoryForm, DeletePromptEnterDeletesEscKeepsOthersBeep) {
  Rig r;
  r.add_category('A', "Alpha");
  r.add_category('B', "Beta");
  // The bar stays on A throughout: the stray x leaves the prompt open, Esc leaves the record
  // alone, and the second Del meets the same entry again.
  r.kb.press(K::Del)
      .check([&] { EXPECT_NE(r.dump().find("Press Enter to Delete"), std::string::npos); })
      .type("x")
      .check([&] { EXPECT_EQ(r.scr.beeps(), 1); })
      .press(K::Esc)  // leaves without deleting
      .press(K::Del).press(K::Enter)
      .check([&] { EXPECT_EQ(list_row(r, 1), row_text('B', "Beta")); })
      .press(K::Esc);
  SHOW_CAT(*r.s);
  ASSERT_EQ(on_file(r).size(), 1u);
  EXPECT_EQ(on_file(r)[0].CAT_CODE, "B");
}

// With 15 entries the last page shows B to O. Once O is gone, the page has to slide back by one to
// A to N instead of leaving row 14 empty.
TEST(CategoryList, DeletingTheLastOfFifteenKeepsFourteenRows) {
  Rig r;
  add_letters(r, 15);
  r.kb.press(K::CtrlPgDn)
      .check([&] {
        EXPECT_EQ(list_row(r, 14), row_text('O', "Group O"));
        EXPECT_EQ(bar_row(r), 14);
      })
      .press(K::Del).press(K::Enter)
      .check([&] {
        EXPECT_EQ(list_row(r, 1), row_text('A', "Group A"));
        EXPECT_EQ(list_row(r, 14), row_text('N', "Group N"));
        EXPECT_EQ(bar_row(r), 14);
      })
      .press(K::Esc);
  SHOW_CAT(*r.s);
}

// The page holds 14 of 20 entries. Down on row 14 moves it from A-N to B-O; PgDn stops at G-T,
// because the last full page starts at entry 20 - 14 + 1 = 7. Up on the first row then gives F-S,
// and PgUp stops at A-N.
TEST(CategoryList, MovingThroughPages) {
  Rig r;
  add_letters(r, 20);
  r.kb.press(K::End).press(K::Down)  // scrolls one
      .check([&] { EXPECT_EQ(list_row(r, 14), row_text('O', "Group O")); EXPECT_EQ(bar_row(r), 14); })
      .press(K::PgDn)  // the page is pulled back to end with the last entry
      .check([&] { EXPECT_EQ(list_row(r, 1), row_text('G', "Group G")); EXPECT_EQ(list_row(r, 14), row_text('T', "Group T")); })
      .press(K::PgDn)  // nothing follows: bar to the last row
      .check([&] { EXPECT_EQ(bar_row(r), 14); })
      .press(K::Home).press(K::Up)  // scrolls back one
      .check([&] { EXPECT_EQ(list_row(r, 1), row_text('F', "Group F")); })
      .press(K::PgUp)
      .check([&] { EXPECT_EQ(list_row(r, 1), row_text('A', "Group A")); })
      .press(K::F5)  // not a key of the list
      .check([&] { EXPECT_EQ(r.scr.beeps(), 1); })
      .type("q").press(K::ShiftEnter)  // ignored, no beep
      .check([&] { EXPECT_EQ(r.scr.beeps(), 1); })
      .press(K::Esc);
  SHOW_CAT(*r.s);
}

// On a page that is not full the bar goes 1, 2, 3 and back to 1.
TEST(CategoryList, DownOnTheLastEntryOfAShortPageWrapsToTheTop) {
  Rig r;
  add_letters(r, 3);
  r.kb.press(K::Down).press(K::Down).press(K::Down)
      .check([&] { EXPECT_EQ(bar_row(r), 1); })
      .press(K::Esc);
  SHOW_CAT(*r.s);
}

TEST(CategoryCheck, EditAndLookup) {
  Rig r;
  r.add_category('A', "Alpha");
  r.add_category('B', "Beta");
  r.add_category('D', "Delta");
  struct Case { const char* cats; int ok; };
  // Blanks between codes are skipped and a repeated code passes, but one unknown letter refuses
  // the whole text. Small letters are not converted here, so "ab" fails even though A and B exist.
  for (const Case& c : {Case{"AB D    ", 1}, Case{"        ", 1}, Case{"AZ      ", 0},
                        Case{"ab      ", 0}, Case{"AAAA    ", 1}}) {
    // Cleared for each case, so that a message from a refused one cannot pass for the result of
    // the next.
    r.s->MEM_MESSAGE = "";
    EXPECT_EQ(CAT_EDIT(*r.s, c.cats), c.ok == 1) << c.cats;
    EXPECT_EQ(r.s->MEM_MESSAGE, c.ok ? "" : "** Invalid Category **") << c.cats;
  }
  // A blank code is not looked up but stands for all names; an undefined one gives the error text
  // as its description. Each result is filled to 30 columns.
  r.s->set.SET_CAT = " ";
  EXPECT_EQ(CAT_LKUP(*r.s), pad("** All Names **", 30));
  r.s->set.SET_CAT = "D";
  EXPECT_EQ(CAT_LKUP(*r.s), pad("Delta", 30));
  r.s->set.SET_CAT = "Q";
  EXPECT_EQ(CAT_LKUP(*r.s), pad("** Invalid Category **", 30));
}

// Loading has to sort by code, keep both records of a duplicate and leave these in file order:
// "Cee" comes before "Cee again".
TEST(CategoryFile, ForeignOrderAndDuplicatesStillLoadSorted) {
  Rig r;
  ASSERT_TRUE(r.files->cats->rewrite({{"C", pad("Cee", 30)}, {"A", pad("Ay", 30)},
                                     {"C", pad("Cee again", 30)}, {"B", pad("Bee", 30)}}));
  DataFiles again;
  // The rig lets go of its files before the same directory is opened again, so `again` starts from
  // what is on disk.
  r.files.reset();
  // The optional holds an error; an empty one means that the files were opened.
  ASSERT_FALSE(open_data(again, r.dir.path()).has_value());
  ASSERT_EQ(again.cattbl.size(), 4u);
  EXPECT_EQ(again.cattbl[0].CAT_CODE, "A");
  EXPECT_EQ(again.cattbl[1].CAT_CODE, "B");
  EXPECT_EQ(again.cattbl[2].CAT_DESC, pad("Cee", 30));
}

// Makes every later write of a category with this code fail, as a full disk would.
void break_writes_of(const std::filesystem::path& file, char code) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The trigger is stored in the database file, so it also acts on connections opened later.
  // SQLite never finds a text equal to a blob, hence the cast. RAISE(ABORT) fails the insert and
  // passes its text on as the error message, which the test looks for on the screen.
  std::string sql = std::string("CREATE TRIGGER fail BEFORE INSERT ON cats WHEN NEW.CAT_CODE = CAST('") +
                    code + "' AS BLOB) BEGIN SELECT RAISE(ABORT, 'disk full'); END;";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST(CategoryFile, FailedRewriteKeepsTheOldTableOnFileAndInMemory) {
  Rig r;
  r.add_category('A', "Alpha");
  r.add_category('C', "Gamma");
  // The table is closed before a second connection changes the database's schema.
  r.files->cats->close();
  break_writes_of(r.dir.path() / "CATS.DAT", 'B');
  // B sorts between the two codes on file, so a rewrite in order fails halfway, with A already
  // written and C still to come. Neither may be lost.
  r.kb.press(K::Ins).type("B").type("Beta").press(K::Enter)
      .check([&] {
        EXPECT_NE(r.dump().find("disk full"), std::string::npos) << r.dump();
        EXPECT_NE(r.dump().find("Press Esc to quit program, Enter to continue"), std::string::npos);
      })
      .press(K::Enter)
      .check([&] { EXPECT_EQ(list_row(r, 2), row_text('C', "Gamma")); })
      .press(K::Esc);
  SHOW_CAT(*r.s);
  EXPECT_EQ(r.s->CATTBL.size(), 2u);
  auto kept = on_file(r);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].CAT_CODE, "A");
  EXPECT_EQ(kept[1].CAT_CODE, "C");
}

TEST(Initialize, SpaceMeansAllNamesAndLowerCaseIsTakenAsCapital) {
  Rig r;
  r.add_category('F', "Family");
  constexpr int top = 8, left = 9;  // the 10 x 64 window stands centred
  r.kb.check([&] {
        EXPECT_EQ(r.at(top, left + 3, 10), "Initialize");
        EXPECT_EQ(r.at(top + 2, left + 3, 24), "Category (Print, Views):");
        EXPECT_EQ(r.at(top + 2, left + 32, 30), pad("** All Names **", 30));
        EXPECT_EQ(r.at(top + 3, left + 26, 31), "(use space to select all names)");
        EXPECT_EQ(r.at(top + 8, left + 2, 61), "F6 Categories" + std::string(6, ' ') +
                                                   "Shift<Enter> Update" + std::string(7, ' ') +
                                                   "Shift<Esc> Quit ");
      })
      .type("f")
      .check([&] { EXPECT_EQ(r.at(top + 2, left + 32, 30), pad("Family", 30)); })
      .type("Christmas").press(K::Enter);
  PARMS(*r.s);
  SetupRec on_disk;
  ASSERT_TRUE(r.files->setup.read(on_disk));
  EXPECT_EQ(on_disk.SET_CAT, "F");
  EXPECT_EQ(on_disk.SET_TITL, pad("Christmas", 30));
  EXPECT_EQ(r.s->ACTION, 0);
}

TEST(Initialize, ShiftEscWritesNothingAndShiftEnterChecksTheCode) {
  Rig r;
  r.add_category('F', "Family");
  // Both fields are filled in before the screen is abandoned, so a blank title on file proves that
  // neither was saved along the way.
  r.kb.type(" ").type("New title").press(K::ShiftEsc);
  PARMS(*r.s);
  SetupRec on_disk;
  ASSERT_TRUE(r.files->setup.read(on_disk));
  EXPECT_EQ(on_disk.SET_TITL, std::string(30, ' '));
  EXPECT_EQ(r.s->ACTION, 2);

  // The second run uses the same rig. Shift-Enter has to check the code just as completing the
  // field does, so z is refused twice, with a beep each time.
  r.kb.press(K::Home).type("z")  // undefined: refused, cursor stays on the code
      .check([&] { EXPECT_NE(r.dump().find("** Invalid Category **"), std::string::npos); })
      .press(K::ShiftEnter)  // still refused
      .check([&] { EXPECT_EQ(r.scr.beeps(), 2); })
      .type("F").press(K::ShiftEnter);
  PARMS(*r.s);
  ASSERT_TRUE(r.files->setup.read(on_disk));
  EXPECT_EQ(on_disk.SET_CAT, "F");
}

}  // namespace
}  // namespace q
