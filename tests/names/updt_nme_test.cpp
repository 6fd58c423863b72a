/*
 * Drives the name entry form, UPDT_NME, from a scripted keyboard against a simulated screen and a
 * real name store. Each test fills a Rig, puts a record in nam and a mode in ACTION (1 adds, 2
 * changes, 3 deletes), then queues keys and checks on kb. Nothing queued runs until UPDT_NME is
 * called; the form then consumes the script in order, so a check sees the screen as the keys
 * before it left it. After the call the tests read ACTION, where 0 means the work was done and an
 * unchanged value means nothing was stored or deleted, and compare the stored records.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "data/dates.h"
#include "data/text.h"
#include "names/names.h"
#include "store/store.h"
#include "names/screen_text.h"
#include "support/harness.h"

namespace q {
namespace {

using test::layout;
using test::Rig;

// The form's message line: 30 columns from row 3, column 26. Expected texts must fill all 30, so
// "Record will be Changed" (22 characters) needs 4 spaces on each side.
std::string message(const Rig& r) { return r.at(3, 26, 30); }
std::pair<int, int> cursor(const Rig& r) { return {r.scr.cursor_row(), r.scr.cursor_col()}; }

// Fields are padded to their full width because the tests compare whole strings, trailing spaces
// included. "IL" already fills its two characters.
NameRec sample() {
  NameRec n = test::name("Smith", "John");
  n.NAM_TITLE = pad("Mr.", 12);
  n.NAM_WKPH = pad("555-1234", 15);
  n.NAM_EXT = pad("12", 4);
  n.NAM_HMPH = pad("555-9876", 15);
  n.NAM_ADDR1 = pad("1 Elm St", 33);
  n.NAM_ADDR2 = pad("Apt 2", 33);
  n.NAM_CITY = pad("Springfield", 18);
  n.NAM_ST = "IL";
  n.NAM_ZIP = pad("62701", 10);
  n.NAM_CATS = pad("A", 8);
  n.NAM_SALN = pad("Dear John:", 20);
  n.NAM_CMTS = pad("Met at the fair", 128);
  return n;
}

// A failed read marks the test as failed but does not stop it: the caller then goes on with a
// default record, so later mismatches may only be consequences of this one.
NameRec stored(Rig& r, int64_t ptr) {
  NameRec n;
  EXPECT_TRUE(r.files->names->get(ptr, n));
  return n;
}

TEST(NameForm, ScreenInChangeMode) {
  Rig r;
  r.add_category('A', "Group A");
  r.add_name(sample());
  r.s->nam = stored(r, 1);
  // Changed only in the form's copy, and to a day other than the one expected after storing, so
  // the date on screen and the stamp written later can be told apart.
  r.s->nam.NAM_UPDT = day_number(2025, 7, 4);
  r.s->ACTION = 2;
  const std::string arrows = "↓↑";
  // One mark is 1 + 9 + 11 + 10 + 1 = 32 columns. Two of them make 64, running from column 15
  // through 78, which is half the 128 characters of the notes.
  const std::string mark = "<" + std::string(9, '-') + " Book size " + std::string(10, '-') + ">";
  // The check holds references to r, arrows and mark and runs later, inside UPDT_NME, so these
  // locals have to outlive that call. The numbers given to layout are screen columns, not offsets
  // into the 78 columns read.
  r.kb.check([&] {
        EXPECT_EQ(r.at(2, 2, 78), layout({{35, "Update Name"}, {58, "Last Update:"}, {71, "07/04/25"}}));
        EXPECT_EQ(message(r), "    Record will be Changed    ");
        EXPECT_EQ(r.at(5, 2, 78), layout({{6, "Title (Mr., etc):"}, {24, "Mr."}, {39, "First Name(s):"}, {54, "John"}}));
        EXPECT_EQ(r.at(6, 2, 78), layout({{13, "(Note: Leave Title and First Name blank for a business)"}}));
        EXPECT_EQ(r.at(8, 2, 78), layout({{4, "Last or Business Name:"}, {27, "Smith"}}));
        EXPECT_EQ(r.at(10, 2, 78), layout({{4, "Work Phone:"}, {16, "555-1234"}, {33, "Ext:"}, {38, "12"},
                                           {49, "Home Phone:"}, {61, "555-9876"}}));
        EXPECT_EQ(r.at(12, 2, 78), layout({{7, "Address:"}, {16, "1 Elm St"}}));
        EXPECT_EQ(r.at(13, 2, 78), layout({{16, "Apt 2"}}));
        EXPECT_EQ(r.at(15, 2, 78), layout({{10, "City:"}, {16, "Springfield"}, {36, "State/Province:"},
                                           {52, "IL"}, {56, "ZIP/Country:"}, {69, "62701"}}));
        EXPECT_EQ(r.at(17, 2, 78), layout({{4, "Categories:"}, {16, "A"}, {40, "Salutation:"}, {52, "Dear John:"}}));
        EXPECT_EQ(r.at(19, 2, 78), layout({{8, "Notes:"}, {15, "Met at the fair"}}));
        EXPECT_EQ(r.at(21, 2, 78), layout({{15, mark + mark}}));
        EXPECT_EQ(r.at(23, 2, 78), layout({{6, arrows}, {9, "Select"}, {37, "Shift<Enter>"}, {50, "Update"},
                                           {61, "Shift<Esc>"}, {72, "Quit"}}));
        EXPECT_EQ(r.at(24, 2, 78), layout({{6, "F5"}, {9, "Skip"}, {19, "F6"}, {22, "Categories"}, {37, "F7"},
                                           {40, "Show Formats"}, {61, "F10"}, {65, "Dial"}}));
        EXPECT_EQ(cursor(r), std::make_pair(5, 24));  // on the title
      })
      .press(K::ShiftEnter);
  UPDT_NME(*r.s);
  EXPECT_EQ(r.s->ACTION, 0);
  // Storing stamps today's date.
  EXPECT_EQ(stored(r, 1).NAM_UPDT, day_number(2026, 12, 13));
}

TEST(NameForm, AddingWithThePriorNamesData) {
  SetupRec set = default_setup();
  // With this set, a stored name leaves its home phone, address and later fields on the form for
  // the next one, while title, names, work phone and extension are cleared.
  set.SET_PRIOR = "Y";
  Rig r(set);
  // The category has to exist before the form runs, or the "a" typed below would be refused. It is
  // typed in lower case and expected back as "A", as "il" is expected back as "IL".
  r.add_category('A', "Group A");
  r.s->ACTION = 1;
  // Enter completes a field and moves on. After "1 Elm St" the first Enter ends that line and the
  // next two pass over empty address stops to reach the city. Enter on the notes, the last field,
  // stores the name and returns to the title.
  r.kb.check([&] { EXPECT_EQ(message(r), "     Record will be Added     "); })
      .type("Mr.").press(K::Enter).type("John").press(K::Enter).type("Smith").press(K::Enter)
      .type("555-1234").press(K::Enter).type("12").press(K::Enter).type("555-9876").press(K::Enter)
      .type("1 Elm St").press(K::Enter).press(K::Enter).press(K::Enter)
      .type("Springfield").press(K::Enter).type("il")  // two characters complete the state
      .type("62701").press(K::Enter).type("a").press(K::Enter).type("Dear John:").press(K::Enter)
      .type("Met at the fair").press(K::Enter)
      .check([&] {
        EXPECT_EQ(r.at(2, 3, 15), pad("# Added: 1", 15));
        EXPECT_EQ(cursor(r), std::make_pair(5, 24));
        const NameRec& n = r.s->nam;
        EXPECT_EQ(n.NAM_TITLE, std::string(12, ' '));
        EXPECT_EQ(n.NAM_FRST, std::string(20, ' '));
        EXPECT_EQ(n.NAM_LAST, std::string(33, ' '));
        EXPECT_EQ(n.NAM_WKPH, std::string(15, ' '));
        EXPECT_EQ(n.NAM_EXT, std::string(4, ' '));
        NameRec kept = sample();
        EXPECT_EQ(n.NAM_HMPH, kept.NAM_HMPH);
        EXPECT_EQ(n.NAM_ADDR1, kept.NAM_ADDR1);
        EXPECT_EQ(n.NAM_CITY, kept.NAM_CITY);
        EXPECT_EQ(n.NAM_ST, "IL");
        EXPECT_EQ(n.NAM_ZIP, kept.NAM_ZIP);
        EXPECT_EQ(n.NAM_CATS, kept.NAM_CATS);
        EXPECT_EQ(n.NAM_SALN, kept.NAM_SALN);
        EXPECT_EQ(n.NAM_CMTS, kept.NAM_CMTS);
        EXPECT_EQ(r.at(12, 16, 8), "1 Elm St");  // shown for the next name
        EXPECT_EQ(r.at(8, 27, 5), "     ");
      })
      .press(K::Enter).press(K::Enter).type("Jones").press(K::ShiftEnter)
      .check([&] { EXPECT_EQ(r.at(2, 3, 15), pad("# Added: 2", 15)); })
      .press(K::Enter).type("Ann").press(K::Enter).type("Brown").press(K::Enter)
      .press(K::Up).press(K::Up)  // back to the title, then leave
      .press(K::Esc).press(K::Esc);
  UPDT_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(r.files->names->count(), 2);
  NameRec first = stored(r, 1);
  NameRec expect = sample();
  expect.NAM_ADDR2 = std::string(33, ' ');  // skipped over
  expect.NAM_UPDT = day_number(2026, 12, 13);
  EXPECT_EQ(first, expect);
  // The address was not typed for the second name, so this shows that the carried-over data
  // reaches the store and not just the screen.
  EXPECT_EQ(stored(r, 2).NAM_ADDR1, pad("1 Elm St", 33));
  // Leaving after adds: done, with the key fields of the last name added and the store on it.
  EXPECT_EQ(r.s->ACTION, 0);
  // Jones, not Brown: the third name was abandoned before it was stored. The first name is blank
  // because Jones was entered without one, and the ZIP is the one carried over from Smith.
  EXPECT_EQ(r.s->nam.NAM_LAST17(), pad("Jones", 17));
  EXPECT_EQ(r.s->nam.NAM_FRST5(), std::string(5, ' '));
  EXPECT_EQ(r.s->nam.NAM_ZIP, pad("62701", 10));
  EXPECT_EQ(r.files->names->pointer(), 2);
}

TEST(NameForm, AddingWithoutPriorStartsBlankAndLeavingUnaddedKeepsTheAction) {
  Rig r;
  r.s->ACTION = 1;
  r.kb.press(K::Enter).press(K::Enter).type("Smith").press(K::Enter).type("555").press(K::ShiftEnter)
      .check([&] {
        // Without the prior setting, a stored name leaves the whole record equal to a new one, and
        // the date area is blank as well.
        EXPECT_EQ(r.s->nam, NameRec{});
        EXPECT_EQ(r.at(2, 71, 8), "        ");
      })
      .press(K::ShiftEsc);
  UPDT_NME(*r.s);
  EXPECT_EQ(r.s->ACTION, 0);
  EXPECT_EQ(r.s->nam.NAM_LAST17(), pad("Smith", 17));

  // The first run left Smith's key fields in nam and 0 in ACTION, so both are reset before the
  // form is opened again.
  r.s->nam.clear();
  r.s->ACTION = 1;
  r.kb.type("Dr.").press(K::ShiftEsc);
  UPDT_NME(*r.s);
  // A typed title alone stores nothing: ACTION stays at 1 and the count stays at the one name from
  // the first run.
  EXPECT_EQ(r.s->ACTION, 1);
  EXPECT_EQ(r.files->names->count(), 1);
}

TEST(NameForm, LastNameRulesAndSkips) {
  Rig r;
  r.add_category('A', "Group A");
  r.s->ACTION = 1;
  // The three Enters pass the title and the first name, which may be blank, and then try to leave
  // the last name, which may not. The beep counts checked in this test are running totals, so each
  // refusal adds one to the previous figure.
  r.kb.press(K::Enter).press(K::Enter).press(K::Enter)  // blank last name
      .check([&] {
        EXPECT_EQ(message(r), centre("NAME required", 30, OddColumn::Right));
        EXPECT_EQ(r.scr.beeps(), 1);
        EXPECT_EQ(cursor(r), std::make_pair(8, 27));
      })
      .type(" Smith").press(K::Enter)
      .check([&] {
        EXPECT_EQ(message(r), centre("No spaces in front of NAME", 30, OddColumn::Right));
        EXPECT_EQ(r.scr.beeps(), 2);
        EXPECT_EQ(cursor(r), std::make_pair(8, 27));
      })
      .press(K::Up).press(K::Up)
      .check([&] { EXPECT_EQ(cursor(r), std::make_pair(5, 24)); })
      .press(K::F5)  // title: over the first name to the last name, which is still checked
      .check([&] { EXPECT_EQ(cursor(r), std::make_pair(8, 27)); })
      .press(K::F5)
      .check([&] { EXPECT_EQ(r.scr.beeps(), 3); EXPECT_EQ(cursor(r), std::make_pair(8, 27)); })
      .press(K::Del).press(K::F5)  // "Smith " now: on to the address
      .check([&] {
        EXPECT_EQ(message(r), centre("Record will be Added", 30, OddColumn::Right));
        EXPECT_EQ(cursor(r), std::make_pair(12, 16));
      })
      .press(K::F5)
      .check([&] { EXPECT_EQ(cursor(r), std::make_pair(15, 16)); })
      .press(K::F5)
      .check([&] { EXPECT_EQ(cursor(r), std::make_pair(17, 16)); })
      .type("Z").press(K::F5)
      .check([&] {
        // A refusal puts the cursor back at the start of the field, so the "A B" typed next
        // overwrites the Z.
        EXPECT_EQ(message(r), centre("** Invalid Category **", 30, OddColumn::Right));
        EXPECT_EQ(r.scr.beeps(), 4);
        EXPECT_EQ(cursor(r), std::make_pair(17, 16));
      })
      .type("A B").press(K::F5)  // spaces are skipped: accepted, on to the notes
      .check([&] { EXPECT_EQ(cursor(r), std::make_pair(19, 15)); })
      .press(K::F5)  // a field without a rule: F5 just completes it, and the name is stored
      .check([&] { EXPECT_EQ(r.at(2, 3, 15), pad("# Added: 1", 15)); })
      .press(K::ShiftEsc);
  // Added after the script is queued but before the form runs it, so B is already known when "A B"
  // is checked.
  r.add_category('B', "Group B");
  UPDT_NME(*r.s);
  EXPECT_EQ(stored(r, 1).NAM_LAST, pad("Smith", 33));
  EXPECT_EQ(stored(r, 1).NAM_CATS, pad("A B", 8));
}

TEST(NameForm, DeletePrompt) {
  Rig r;
  r.add_name(sample());
  // Reloads the record and the mode before each run, so the second starts from the same state as
  // the first.
  auto open_delete = [&] {
    r.s->nam = stored(r, 1);
    r.s->ACTION = 3;
  };
  open_delete();
  r.kb.check([&] {
        EXPECT_EQ(message(r), centre("Press Enter to Delete", 30, OddColumn::Right));
        EXPECT_EQ(r.at(8, 27, 5), "Smith");
        EXPECT_FALSE(r.scr.cursor_on());
      })
      .type("x").press(K::F5).press(K::Up)
      .check([&] { EXPECT_EQ(r.scr.beeps(), 3); })
      .press(K::Esc);
  UPDT_NME(*r.s);
  EXPECT_EQ(r.s->ACTION, 3);
  EXPECT_EQ(r.files->names->count(), 1);

  open_delete();
  r.kb.press(K::Enter);
  UPDT_NME(*r.s);
  EXPECT_EQ(r.s->ACTION, 0);
  EXPECT_EQ(r.files->names->count(), 0);
}

TEST(NameForm, HotKeysKeepWhatWasTyped) {
  Rig r;
  r.add_category('A', "Group A");
  r.s->ACTION = 1;
  // The formats window stands centred: 16 x 37 from row 5, column 22.
  r.kb.type("Dr.").press(K::Enter).type("Ann").press(K::Enter).type("Lee").press(K::Enter)
      .press(K::F7)
      .check([&] {
        // The name has not been stored yet, so the window must be working from what was typed: the
        // full form uses all three parts, the greeting only the title and last name.
        EXPECT_EQ(r.at(5 + 4, 22 + 2, 33), pad("Dr. Ann Lee", 33));
        EXPECT_EQ(r.at(5 + 11, 22 + 2, 33), pad("Dr. Lee:", 33));
      })
      .press(K::Enter)
      .check([&] {
        EXPECT_EQ(cursor(r), std::make_pair(10, 16));  // back on the work phone
        // The window covered this spot (row 5, columns 22 to 58), so finding the title here shows
        // the form was redrawn after it closed.
        EXPECT_EQ(r.at(5, 24, 3), "Dr.");
      })
      .press(K::F6)
      .check([&] { EXPECT_NE(r.dump().find("Categories"), std::string::npos); })
      .press(K::Esc)
      .check([&] {
        EXPECT_EQ(cursor(r), std::make_pair(10, 16));
        EXPECT_EQ(message(r), centre("Record will be Added", 30, OddColumn::Right));
      })
      .press(K::ShiftEnter)
      .press(K::ShiftEsc);
  UPDT_NME(*r.s);
  EXPECT_EQ(stored(r, 1).NAM_LAST, pad("Lee", 33));
}

TEST(NameForm, InsertingIntoAFullFieldBeepsInsteadOfDroppingItsEnd) {
  Rig r;
  r.add_category('A', "Group A");
  r.add_name(sample());
  r.s->nam = stored(r, 1);
  // Four characters fill the extension completely. Only the form's copy has them; the stored
  // record still holds "12" until the change is written.
  r.s->nam.NAM_EXT = "1234";
  r.s->ACTION = 2;
  r.kb.press(K::Enter).press(K::Enter).press(K::Enter).press(K::Enter)  // to the extension
      .press(K::Ins).type("9")
      .check([&] {
        EXPECT_EQ(r.scr.beeps(), 1);
        EXPECT_EQ(r.at(10, 38, 4), "1234");
      })
      .press(K::Del).type("9")  // with room it inserts
      .check([&] { EXPECT_EQ(r.at(10, 38, 4), "9234"); })
      .press(K::Ins).press(K::ShiftEnter);
  UPDT_NME(*r.s);
  EXPECT_EQ(stored(r, 1).NAM_EXT, "9234");
}

// Makes every later write of the given kind fail, as a full disk would.
void break_names_writes(Rig& r, const char* kind) {
  // The store lets go of the file first, because the trigger is added through a separate
  // connection. It is kept in the database file itself, so it also applies when the store next
  // opens it.
  r.files->names->close();
  sqlite3* db = nullptr;
  // A failure here leaves only this helper, not the calling test, which would carry on with writes
  // that still work.
  ASSERT_EQ(sqlite3_open((r.dir.path() / "NAMES.DAT").c_str(), &db), SQLITE_OK);
  // The kind is pasted in as an SQL verb, such as UPDATE or INSERT. The trigger fires before the
  // row is touched and aborts the statement, so the old data stays as it was; reads are
  // unaffected.
  std::string sql = std::string("CREATE TRIGGER fail BEFORE ") + kind +
                    " ON names BEGIN SELECT RAISE(ABORT, 'disk full'); END;";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST(NameForm, StoreErrorsGoToTheFatalErrorWindowAndNothingIsLost) {
  Rig r;
  r.add_category('A', "Group A");
  r.add_name(sample());
  break_names_writes(r, "UPDATE");
  r.s->nam = stored(r, 1);
  r.s->ACTION = 2;
  r.kb.press(K::ShiftEnter)
      .check([&] {
        // The store's own error text has to reach the window. The whole screen is searched, so the
        // window's position does not matter, and the dump is printed if the text is absent.
        EXPECT_NE(r.dump().find("'disk full'"), std::string::npos) << r.dump();
        EXPECT_NE(r.dump().find("Press Esc to quit program, Enter to continue"), std::string::npos);
      })
      .press(K::Enter)  // continue: the change stays on the form, to store again or leave
      .check([&] { EXPECT_EQ(r.at(8, 27, 5), "Smith"); })
      .press(K::ShiftEsc);
  UPDT_NME(*r.s);
  EXPECT_EQ(r.s->ACTION, 2);  // not stored: the browse keeps its page
  EXPECT_TRUE(r.kb.finished());

  Rig a;
  // The same failure while adding: the typed name must survive and the "# Added" counter must not
  // appear, since nothing was stored.
  break_names_writes(a, "INSERT");
  a.s->ACTION = 1;
  a.kb.press(K::Enter).press(K::Enter).type("Lee").press(K::ShiftEnter)
      .press(K::Enter)  // continue: the name stays on the form
      .check([&] {
        EXPECT_EQ(a.at(8, 27, 3), "Lee");
        EXPECT_EQ(a.at(2, 3, 15), std::string(15, ' '));
      })
      .press(K::ShiftEnter)
      .press(K::Esc);  // Esc this time ends the program
  // The second attempt fails too, and Esc in the error window leaves through an exception, so
  // UPDT_NME does not return normally here.
  EXPECT_THROW(UPDT_NME(*a.s), EndProgram);
}

}  // namespace
}  // namespace q
