/*
 * Plays whole sessions of the names browse through a queue of keys and checks, and compares the
 * screen, the files and the bar with what is expected. Each test fills a Rig, sets MEM_BROWSE,
 * queues its script and then calls SHOW_NME, which works the script off. Nothing in the queue runs
 * before that call, so data has to be added first and what was stored is examined afterwards. The
 * tests go from columns and moving through views, adding and deleting to the search, whose helpers
 * stand in the second half.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "data/text.h"
#include "data/unicode.h"
#include "names/names.h"
#include "store/store.h"
#include "store/setup_file.h"
#include "names/screen_text.h"
#include "support/harness.h"

namespace q {
namespace {

using test::bar_row;
using test::kListTop;
using test::layout;
using test::page;
using test::read_file;
using test::Rig;
using test::shown;

// The ten cells of the Find field, blanks included, so an expected text must be padded to 10.
std::string find_text(const Rig& r) { return r.at(2, 9, 10); }
// Two digits keep text order and number order the same: N09 comes before N10, where N9 would come
// after it. This holds up to 99.
std::vector<std::string> numbered(int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back("N" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  return v;
}

// Takes the parts in the order title, first, last, while test::name wants the last name first.
NameRec full(std::string_view title, std::string_view first, std::string_view last) {
  NameRec n = test::name(last, first);
  n.NAM_TITLE = pad(title, 12);
  return n;
}

// Many names in one transaction: one commit instead of one per name.
void add_all(Rig& r, const std::vector<NameRec>& names) {
  // The batch has to be open before the first add and committed after the last. A failed commit
  // leaves only this helper, as ASSERT_TRUE returns from the function it stands in, and the test
  // goes on with its failure recorded.
  NamesStore::Batch batch(*r.files->names);
  for (const auto& n : names) r.add_name(n);
  ASSERT_TRUE(batch.commit());
}
void add_all(Rig& r, const std::vector<std::string>& lasts) {
  std::vector<NameRec> v;
  for (const auto& l : lasts) v.push_back(test::name(l));
  add_all(r, v);
}

// Reads the setup back from its file, not from the session, to show that a key really stored its
// change.
SetupRec on_file(Rig& r) {
  SetupRec s;
  EXPECT_TRUE(r.files->setup.read(s));
  return s;
}

// F7 switches between address and phone columns and stores the choice each time. Page and bar must
// survive the switch, which is why End is pressed first: a bar sent back to row 1 would show.
TEST(NamesBrowse, ScreenRowFormatsAndF7Twice) {
  Rig r;
  NameRec abc = test::name("ABC Company");
  abc.NAM_ADDR1 = pad("12 Main Street", 33);
  abc.NAM_CITY = pad("Springfield", 18);
  abc.NAM_ST = "IL";
  abc.NAM_ZIP = pad("62701-1234", 10);
  r.add_name(abc);
  NameRec smith = full("Dr.", "Ann", "Smith");
  smith.NAM_WKPH = pad("555-1234", 15);
  smith.NAM_EXT = pad("12", 4);
  smith.NAM_HMPH = pad("555-9876", 15);
  r.add_name(smith);
  NameRec jones = test::name("Jones", "Bob");
  jones.NAM_WKPH = pad("555-4321", 15);
  r.add_name(jones);
  const std::string arrows = "↓↑", enter = "◄┘";
  // 1 browses all names; 2, in later tests, browses the category named in SET_CAT.
  r.s->MEM_BROWSE = 1;
  r.kb.check([&] {
        EXPECT_EQ(r.at(2, 3, 5), "Find:");
        EXPECT_EQ(r.at(2, 22, 12), "(Name Order)");
        EXPECT_EQ(r.at(2, 38, 7), "Names  ");
        EXPECT_EQ(r.at(4, 2, 32), pad("      3 names on file", 32));
        EXPECT_EQ(r.at(4, 35, 43), pad("Address", 21) + pad("City", 15) + "ST  ZIP");
        // The list has room for five ZIP digits: 62701-1234 shows as 62701.
        EXPECT_EQ(r.at(kListTop, 2, 78),
                  layout({{3, "ABC Company"}, {33, "12 Main Street"}, {55, "Springfield"}, {71, "IL"}, {74, "62701"}}));
        EXPECT_EQ(shown(r, 2), "Jones, Bob");
        EXPECT_EQ(shown(r, 3), "Smith, Dr. Ann");
        EXPECT_EQ(r.at(kListTop + 3, 2, 78), std::string(78, ' '));
        EXPECT_EQ(r.at(23, 2, 78),
                  layout({{3, "Ins"}, {7, "Add"}, {16, arrows}, {19, "Select"}, {27, "Home"}, {32, "Top"},
                          {40, "Del"}, {44, "Delete"}, {55, enter}, {58, "Change"}, {70, "PgDn/PgUp"}}));
        EXPECT_EQ(r.at(24, 2, 78),
                  layout({{3, "F2"}, {6, "Envelope"}, {16, "F3"}, {19, "Label"}, {27, "F7"}, {30, "Phones"},
                          {40, "F8"}, {43, "ZIP Order"}, {55, "F4"}, {58, "Search"}, {70, "F10"}, {74, "Dial"}}));
        EXPECT_EQ(bar_row(r), 1);
        EXPECT_TRUE(r.scr.cursor_on());
        EXPECT_EQ(r.scr.cursor_row(), 2);
        EXPECT_EQ(r.scr.cursor_col(), 9);
      })
      .press(K::End)
      .press(K::F7)
      .check([&] {
        EXPECT_EQ(on_file(r).SET_VIEW, 0);
        EXPECT_EQ(r.at(4, 35, 34), right("Work Phone", 18) + "   " + right("Home Phone", 13));
        // Number and extension are joined by an x and set to the right as one text. Jones, one row
        // up, has no extension and so gets no x.
        EXPECT_EQ(r.at(kListTop + 2, 33, 20), right("555-1234x12", 20));  // ends in column 52
        EXPECT_EQ(r.at(kListTop + 2, 55, 15), right("555-9876", 15));
        EXPECT_EQ(r.at(kListTop + 1, 33, 20), right("555-4321", 20));
        EXPECT_EQ(r.at(24, 27, 10), "F7 Address");
        EXPECT_EQ(page(r), (std::vector<std::string>{"ABC Company", "Jones, Bob", "Smith, Dr. Ann"}));
        EXPECT_EQ(bar_row(r), 3);  // the same page, the bar where it was
      })
      .press(K::F7)
      .check([&] {
        EXPECT_EQ(on_file(r).SET_VIEW, 1);
        EXPECT_EQ(r.at(kListTop, 33, 14), "12 Main Street");
        EXPECT_EQ(r.at(24, 27, 10), "F7 Phones ");
      })
      .press(K::Esc);
  SHOW_NME(*r.s);
  // An unfinished queue means that the browse left early and the remaining checks never ran.
  // Without this line such a test would pass.
  EXPECT_TRUE(r.kb.finished());
  // The session's copy must follow the file, or the next browse would open with the old columns.
  EXPECT_EQ(r.s->set.SET_VIEW, 1);
}

// The ten names fit on one page, in the order Adams, Ångström, Çelik, jackson and so on to Zeta.
// Enter puts the first name that does not come before the typed text at the head of the page.
TEST(NamesBrowse, FindByTyping) {
  Rig r;
  add_all(r, {"Adams", "jackson", "James", "Jones", "Smith", "smithers", "Zeta", "Über", "Ångström",
              "Çelik"});
  struct Case {
    std::string typed;
    std::vector<std::string> rows;
  };
  // Upper and lower case find the same. A text that no name begins with finds the next one: k
  // passes Jones and lands on Smith. SMITHE passes Smith, which is shorter and so comes before it.
  const Case cases[] = {
      {"ja", {"jackson", "James", "Jones", "Smith", "smithers", "Über", "Zeta"}},
      {"JA", {"jackson", "James", "Jones", "Smith", "smithers", "Über", "Zeta"}},
      {"smi", {"Smith", "smithers", "Über", "Zeta"}},
      {"SMITHE", {"smithers", "Über", "Zeta"}},
      {"k", {"Smith", "smithers", "Über", "Zeta"}},
      {"u", {"Über", "Zeta"}},  // accented initials stand with their letters
      {"ü", {"Über", "Zeta"}},
      {"ang", {"Ångström", "Çelik", "jackson", "James", "Jones", "Smith", "smithers", "Über", "Zeta"}},
      {"C", {"Çelik", "jackson", "James", "Jones", "Smith", "smithers", "Über", "Zeta"}},
      {"■■", {"Zeta"}},  // beyond the last name: a page holding only the last name
  };
  r.s->MEM_BROWSE = 1;
  for (const Case& c : cases) {
    // End puts the bar on the last row first, so that finding it on row 1 afterwards proves that
    // typing moved it. The page itself waits for Enter, so Adams still heads it.
    r.kb.press(K::End).type(c.typed)
        .check([&] { EXPECT_EQ(bar_row(r), 1); EXPECT_EQ(page(r).front(), "Adams"); })
        .press(K::Enter)
        .check([&] {
          EXPECT_EQ(page(r), c.rows) << c.typed;
          EXPECT_EQ(bar_row(r), 1) << c.typed;
          EXPECT_EQ(find_text(r), pad(c.typed, 10));
          // The cursor advances by columns, not bytes: ü takes two bytes but one column, which
          // puts the cursor in column 10.
          EXPECT_EQ(r.scr.cursor_col(), 9 + int(columns(c.typed)));
        })
        .press(K::Esc);
    // Each round is a new browse on the same rig, so no find is left over from the round before.
    SHOW_NME(*r.s);
  }
  EXPECT_TRUE(r.kb.finished());
}

// The eleventh character is refused with a beep and the ten before it stay as they are.
TEST(NamesBrowse, FindKeepsTenCharactersAndBackspaceTakesOneBack) {
  Rig r;
  add_all(r, {"Adams"});
  r.s->MEM_BROWSE = 1;
  r.kb.type("abcdefghijk")
      .check([&] {
        EXPECT_EQ(find_text(r), "abcdefghij");
        EXPECT_EQ(r.scr.beeps(), 1);
        // Column 9 plus ten characters: the cursor stands just behind the full field.
        EXPECT_EQ(r.scr.cursor_col(), 19);
      })
      .press(K::Backspace)
      .check([&] { EXPECT_EQ(find_text(r), "abcdefghi "); })
      .press(K::Esc);
  SHOW_NME(*r.s);
}

// Enter has two meanings. With text typed and the bar on the top row it finds; once Down has moved
// the bar, it opens the form on the name under the bar and the typed text is dropped.
TEST(NamesBrowse, EnterOffTheTopRowDropsTheFindAndChangesTheName) {
  Rig r;
  add_all(r, {"Adams", "jackson", "Smith"});
  r.s->MEM_BROWSE = 1;
  r.kb.type("sm").press(K::Down).press(K::Enter)
      .check([&] {
        EXPECT_EQ(r.at(8, 27, 33), pad("jackson", 33));
        EXPECT_NE(r.row(3).find("Record will be Changed"), std::string::npos);
      })
      .press(K::Esc)  // leaves the form unchanged
      .check([&] {
        EXPECT_EQ(find_text(r), std::string(10, ' '));
        EXPECT_EQ(page(r).front(), "Adams");
        // The form gives back the same page with the bar still on jackson, the second row.
        EXPECT_EQ(bar_row(r), 2);
      })
      // A second Enter on a found name changes it.
      .type("sm").press(K::Enter).press(K::Enter)
      .check([&] {
        // The first Enter found Smith and the second, with nothing new typed, opens it.
        EXPECT_EQ(r.at(8, 27, 33), pad("Smith", 33));
        EXPECT_EQ(find_text(r), std::string(10, ' '));
      })
      .press(K::Esc)
      .press(K::Esc);
  SHOW_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

// Names without a ZIP sort before all others, among themselves by name: Ärger, Blank, Zed. The
// view opens below them at 02134, and each Up brings one of them in from above, Zed first.
// Ctrl+PgUp returns to the first name with a ZIP, not to the very first name.
TEST(NamesBrowse, ZipOrderKeepsBlankZipsAboveTheTop) {
  Rig r;
  auto with_zip = [](const char* last, const char* zip) {
    NameRec n = test::name(last);
    n.NAM_ZIP = pad(zip, 10);
    return n;
  };
  for (auto n : {with_zip("Blank", ""), with_zip("Zed", ""), with_zip("Ärger", ""),
                 with_zip("Alpha", "10001"), with_zip("Beta", "90210"), with_zip("Gamma", "02134")})
    r.add_name(n);
  r.s->MEM_BROWSE = 1;
  // ZIPs are compared as text with their leading zero, so 02134 comes before 10001.
  const std::vector<std::string> with_zips{"Gamma", "Alpha", "Beta"};
  r.kb.press(K::F8)
      .check([&] {
        EXPECT_EQ(r.at(2, 22, 12), "(ZIP Order) ");
        EXPECT_EQ(r.at(24, 40, 13), "F8 Name Order");
        EXPECT_EQ(page(r), with_zips);
        EXPECT_EQ(r.at(kListTop, 74, 5), "02134");
      })
      .press(K::Up)
      .check([&] { EXPECT_EQ(page(r), (std::vector<std::string>{"Zed", "Gamma", "Alpha", "Beta"})); })
      .press(K::Up).press(K::Up)
      .check([&] { EXPECT_EQ(page(r).front(), "Ärger"); EXPECT_EQ(page(r).size(), 6u); })
      .press(K::Up)  // nothing precedes
      .check([&] { EXPECT_EQ(page(r).front(), "Ärger"); EXPECT_EQ(bar_row(r), 1); })
      .press(K::CtrlPgUp)
      .check([&] { EXPECT_EQ(page(r), with_zips); })
      .type("9").press(K::Enter)
      .check([&] { EXPECT_EQ(page(r), (std::vector<std::string>{"Beta"})); })
      .press(K::F8)
      .check([&] {
        EXPECT_EQ(r.at(2, 22, 12), "(Name Order)");
        // Beta headed the page before F8, yet the name order starts at its own top, and the 9
        // typed for the ZIP find is gone.
        EXPECT_EQ(page(r).front(), "Alpha");
        EXPECT_EQ(find_text(r), std::string(10, ' '));
      })
      .press(K::Esc);
  SHOW_NME(*r.s);
}

// A page holds 17 of the 40 names. Up and Down scroll by one name at the edge of the page, while
// PgDn starts with the name after the last one shown: from N02 to N18 it goes to N19 to N35, then
// to the five that remain. The last full page starts at 40 - 17 + 1 = 24. When a page has fewer
// rows than the bar's row number, the bar goes to the last filled row.
TEST(NamesBrowse, MovingInAllNamesMode) {
  Rig r;
  add_all(r, numbered(1, 40));
  r.s->MEM_BROWSE = 1;
  r.kb.press(K::Up)  // at the top: nothing
      .check([&] { EXPECT_EQ(page(r), numbered(1, 17)); EXPECT_EQ(bar_row(r), 1); })
      .press(K::End).press(K::Down)
      .check([&] { EXPECT_EQ(page(r), numbered(2, 18)); EXPECT_EQ(bar_row(r), 17); })
      .press(K::PgDn)
      .check([&] { EXPECT_EQ(page(r), numbered(19, 35)); })
      .press(K::PgDn)
      .check([&] { EXPECT_EQ(page(r), numbered(36, 40)); EXPECT_EQ(bar_row(r), 5); })
      .press(K::PgDn)  // nothing follows
      .check([&] { EXPECT_EQ(page(r), numbered(36, 40)); EXPECT_EQ(bar_row(r), 5); })
      .press(K::PgUp)
      .check([&] { EXPECT_EQ(page(r), numbered(19, 35)); })
      .press(K::Home).press(K::Up)
      .check([&] { EXPECT_EQ(page(r), numbered(18, 34)); EXPECT_EQ(bar_row(r), 1); })
      .press(K::Down).press(K::Down)
      .check([&] { EXPECT_EQ(bar_row(r), 3); })
      .press(K::PgUp)
      .check([&] { EXPECT_EQ(page(r), numbered(1, 17)); })  // fewer than 17 before: from the top
      .press(K::PgUp)
      .check([&] { EXPECT_EQ(page(r), numbered(1, 17)); EXPECT_EQ(bar_row(r), 1); })
      .press(K::Down)  // the position is back on the last row: the next scroll reads N18
      .press(K::End).press(K::Down)
      .check([&] { EXPECT_EQ(page(r), numbered(2, 18)); })
      .press(K::CtrlPgDn)
      .check([&] { EXPECT_EQ(page(r), numbered(24, 40)); EXPECT_EQ(bar_row(r), 17); })
      .press(K::CtrlPgDn)  // the last name is shown already
      .check([&] { EXPECT_EQ(page(r), numbered(24, 40)); })
      .press(K::Home)
      .check([&] { EXPECT_EQ(bar_row(r), 1); })
      .press(K::CtrlPgUp)
      .check([&] { EXPECT_EQ(page(r), numbered(1, 17)); EXPECT_EQ(bar_row(r), 1); })
      .press(K::F5).press(K::Tab)  // not keys of the browse: no beep, no move
      .check([&] { EXPECT_EQ(r.scr.beeps(), 0); EXPECT_EQ(page(r), numbered(1, 17)); })
      .press(K::ShiftEsc);
  SHOW_NME(*r.s);
  // Shift+Esc was the last key, so this also shows that it leaves the browse as Esc does.
  EXPECT_TRUE(r.kb.finished());
}

// A view of one category moves forward or back to its start, with no step backwards: PgUp and Up
// do nothing and Ctrl+PgDn goes no further than the last row shown. Half of the 40 names carry A,
// so the first page ends at N33.
TEST(NamesBrowse, CategoryModeReadsForwardOnly) {
  Rig r;
  r.add_category('A', "Group A");
  r.add_category('B', "Group B");
  std::vector<NameRec> names;
  for (int i = 1; i <= 40; ++i) {
    names.push_back(test::name(numbered(i, i)[0]));
    // Odd names carry A in second place, after B, so the view must look at the whole field and not
    // just at its first code. Even names carry B alone and must not show.
    names.back().NAM_CATS = pad(i % 2 ? "B A" : "B", 8);
  }
  add_all(r, names);
  r.s->set.SET_CAT = "A";
  r.s->MEM_BROWSE = 2;
  // Expected pages of odd names; from has to be odd itself, as the loop steps by two from there.
  auto odd = [](int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; i += 2) v.push_back(numbered(i, i)[0]);
    return v;
  };
  r.kb.check([&] {
        EXPECT_EQ(r.at(2, 38, 7), "View: A");
        EXPECT_EQ(r.at(4, 2, 32), pad("(Group A)", 32));
        // The view offers F9 at the place where the list of all names offers F4, which fits F4
        // being dead here.
        EXPECT_EQ(r.at(24, 55, 13), "F9 Initialize");
        EXPECT_EQ(page(r), odd(1, 33));
      })
      .press(K::F4).press(K::CtrlF)  // a view does not search
      .check([&] { EXPECT_EQ(r.at(22, 2, 78), std::string(78, ' ')); EXPECT_EQ(page(r), odd(1, 33)); })
      .press(K::PgUp).press(K::Up)  // dead keys
      .check([&] { EXPECT_EQ(page(r), odd(1, 33)); EXPECT_EQ(bar_row(r), 1); })
      .press(K::CtrlPgDn)  // only moves the bar
      .check([&] { EXPECT_EQ(page(r), odd(1, 33)); EXPECT_EQ(bar_row(r), 17); })
      .press(K::Down)
      .check([&] { EXPECT_EQ(page(r), odd(3, 35)); })
      .press(K::PgDn)
      .check([&] { EXPECT_EQ(page(r), odd(37, 39)); EXPECT_EQ(bar_row(r), 2); })
      .press(K::PgDn)
      .check([&] { EXPECT_EQ(bar_row(r), 2); })
      .press(K::CtrlPgUp)
      .check([&] { EXPECT_EQ(page(r), odd(1, 33)); EXPECT_EQ(bar_row(r), 1); })
      .press(K::Esc);
  SHOW_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

// Reading a category can take long, so the scan looks for a key while it runs. Esc asks whether to
// quit; any other key is used up without effect.
TEST(NamesBrowse, EscDuringACategoryScanAsksAndYLeaves) {
  Rig r;
  r.add_category('A', "Group A");
  add_all(r, numbered(1, 30));  // none in A: the scan reads them all
  r.s->set.SET_CAT = "A";
  r.s->MEM_BROWSE = 2;
  // Kept from before the browse draws anything, to show that leaving by Y puts the screen back.
  const std::string before = r.row(12);
  // The key lies in the buffer before the scan begins; pressed in the usual way it would be read
  // only after the scan had ended.
  r.kb.ahead(K::Esc)
      .check([&] { EXPECT_NE(r.dump().find("Quit this? Y/N"), std::string::npos); })
      .type("y");
  SHOW_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(r.row(12), before);

  // Another key typed during the scan is swallowed; the empty view then offers the add form.
  r.kb.ahead(chr('x'))
      .check([&] { EXPECT_NE(r.row(3).find("Record will be Added"), std::string::npos); })
      .press(K::Esc);
  SHOW_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

// Deleting Adams, the head of the page, makes Baker the new head. Deleting Davis from row 3 lets
// Evans move up into that row. Esc in the form keeps the name and the bar's place.
TEST(NamesBrowse, DeleteRebuildsThePageFromItsFirstName) {
  Rig r;
  add_all(r, {"Adams", "Baker", "Clark", "Davis", "Evans"});
  r.s->MEM_BROWSE = 1;
  r.kb.press(K::Del)
      .check([&] {
        EXPECT_NE(r.row(3).find("Press Enter to Delete"), std::string::npos);
        // The form shows the name before it asks, and only the Enter after that deletes.
        EXPECT_EQ(r.at(8, 27, 5), "Adams");
      })
      .press(K::Enter)
      .check([&] {
        EXPECT_EQ(page(r), (std::vector<std::string>{"Baker", "Clark", "Davis", "Evans"}));
        EXPECT_EQ(r.at(4, 2, 21), "      4 names on file");
        EXPECT_EQ(bar_row(r), 1);
      })
      .press(K::Down).press(K::Down).press(K::Del).press(K::Esc)  // Esc keeps it
      .check([&] { EXPECT_EQ(page(r).size(), 4u); EXPECT_EQ(bar_row(r), 3); })
      .press(K::Del).press(K::Enter)
      .check([&] { EXPECT_EQ(page(r), (std::vector<std::string>{"Baker", "Clark", "Evans"})); })
      .press(K::Esc);
  SHOW_NME(*r.s);
  // Two of the five were confirmed and one was declined, so three are left.
  EXPECT_EQ(r.files->names->count(), 3);
}

// With no names there is nothing to put the bar on, so the browse goes straight to the add form.
// Leaving that form without a name leaves the browse too, and one Esc is enough.
TEST(NamesBrowse, EmptyListOpensTheAddFormAndDecliningLeaves) {
  Rig r;
  r.s->MEM_BROWSE = 1;
  r.kb.check([&] { EXPECT_NE(r.row(3).find("Record will be Added"), std::string::npos); })
      .press(K::Esc);
  SHOW_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());

  // Two Enters pass the title and the first name to reach the last name. After Shift+Enter the
  // form stands ready for another name, so it takes its own Esc before the list shows.
  r.kb.press(K::Enter).press(K::Enter).type("Zed").press(K::ShiftEnter)
      .press(K::Esc)  // the next name's title is unchanged: the form is left
      .check([&] {
        EXPECT_EQ(page(r), (std::vector<std::string>{"Zed"}));
        EXPECT_EQ(bar_row(r), 1);
        EXPECT_EQ(r.at(4, 2, 21), "      1 names on file");
      })
      .press(K::Esc);
  SHOW_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

// After adding or changing, the page begins at the name stored last, with the bar on it. Names
// before it are still there, above the page.
TEST(NamesBrowse, AddsAndChangesLandTheBarOnTheName) {
  Rig r;
  add_all(r, {"Adams", "Brown", "Clark", "Young"});
  r.s->MEM_BROWSE = 1;
  r.kb.press(K::Ins)
      .press(K::Enter).press(K::Enter).type("Miller").press(K::ShiftEnter)
      .press(K::Enter).press(K::Enter).type("Baker").press(K::ShiftEnter)
      .press(K::Esc)
      .check([&] {
        // Miller was added first and Baker last, so Baker heads the page and Adams stands out of
        // sight above it.
        EXPECT_EQ(page(r), (std::vector<std::string>{"Baker", "Brown", "Clark", "Miller", "Young"}));
        EXPECT_EQ(bar_row(r), 1);
      })
      .press(K::Down)  // Brown becomes Zimmer
      .press(K::Enter).press(K::Enter).press(K::Enter).type("Zimmer").press(K::ShiftEnter)
      .check([&] {
        // The first Enter opened Brown and two more led to the last name. As Zimmer sorts behind
        // Young, it is alone on its page.
        EXPECT_EQ(page(r), (std::vector<std::string>{"Zimmer"}));
        EXPECT_EQ(bar_row(r), 1);
      })
      .press(K::Esc);
  SHOW_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());
  // Four names at the start and two added; the change replaced a record and added none.
  EXPECT_EQ(r.files->names->count(), 6);
}

// Codes are checked when a name is stored, not when it is shown. A name with an unknown or
// lower-case code can be browsed and opened, but the form will not save it until the code is put
// right.
TEST(NamesBrowse, InvalidCategoriesStillBrowseButCannotBeStored) {
  Rig r;
  r.add_category('A', "Group A");
  NameRec old = test::name("Old");
  old.NAM_CATS = pad("Q", 8);  // a code deleted since
  r.add_name(old);
  NameRec low = test::name("Low");
  low.NAM_CATS = pad("a", 8);  // imported in lower case
  r.add_name(low);
  r.s->MEM_BROWSE = 1;
  r.kb.check([&] { EXPECT_EQ(page(r), (std::vector<std::string>{"Low", "Old"})); })
      .press(K::Enter).press(K::ShiftEnter)
      .check([&] {
        // Shift+Enter was refused although nothing had been typed: the code a is already wrong as
        // it came from the file.
        EXPECT_EQ(r.at(3, 26, 30), centre("** Invalid Category **", 30, OddColumn::Right));
        EXPECT_EQ(r.scr.beeps(), 1);
        // The cursor goes to the category field, so the A typed next replaces the code at fault.
        EXPECT_EQ(r.scr.cursor_row(), 17);
        EXPECT_EQ(r.scr.cursor_col(), 16);
      })
      .type("A").press(K::ShiftEnter)
      .press(K::Esc);
  SHOW_NME(*r.s);
  NameRec back;
  // Low was added second and is therefore record 2, though it stands first in the list.
  ASSERT_TRUE(r.files->names->get(2, back));
  EXPECT_EQ(back.NAM_CATS, pad("A", 8));

  // In a view of the deleted code the name still shows, under "** Invalid Category **".
  r.s->set.SET_CAT = "Q";
  r.s->MEM_BROWSE = 2;
  r.kb.check([&] {
        // The heading has no description to show for Q and gives the message instead, while the
        // names are still picked by the code they carry.
        EXPECT_EQ(r.at(4, 2, 32), pad("(** Invalid Category **)", 32));
        EXPECT_EQ(page(r), (std::vector<std::string>{"Old"}));
      })
      .press(K::Esc);
  SHOW_NME(*r.s);
}

// The view must be read again as soon as the form closes, with its heading, its names and the
// stored setup all on the new code.
TEST(NamesBrowse, F9ChoosesAnotherCategory) {
  Rig r;
  r.add_category('A', "Group A");
  r.add_category('B', "Group B");
  NameRec a = test::name("Anders");
  a.NAM_CATS = pad("A", 8);
  r.add_name(a);
  NameRec b = test::name("Berg");
  b.NAM_CATS = pad("B", 8);
  r.add_name(b);
  SetupRec set = r.s->set;
  set.SET_CAT = "A";
  // File and session start with the same setup, so the B read from the file at the end can come
  // only from the F9 form.
  ASSERT_TRUE(r.files->setup.write(set));
  r.s->set = set;
  r.s->MEM_BROWSE = 2;
  r.kb.check([&] { EXPECT_EQ(page(r), (std::vector<std::string>{"Anders"})); })
      .press(K::F9).type("b").press(K::ShiftEnter)
      .check([&] {
        EXPECT_EQ(page(r), (std::vector<std::string>{"Berg"}));
        EXPECT_EQ(r.at(2, 38, 7), "View: B");
        EXPECT_EQ(r.at(4, 2, 9), "(Group B)");
      })
      .press(K::Esc);
  SHOW_NME(*r.s);
  // A small b was typed and a capital B is stored, the form in which the codes are kept.
  EXPECT_EQ(on_file(r).SET_CAT, "B");
}

// --- search ----------------------------------------------------------------------

constexpr int kSearchRow = 22;
// The whole search row between the frame's edges; blank whenever no search is on and no prompt is
// open.
std::string search_line(const Rig& r) { return r.at(kSearchRow, 2, 78); }
// The message at the right end of the row, columns 53 to 78, apart from the words typed at the
// left.
std::string search_note(const Rig& r) { return clip(r.at(kSearchRow, 53, 26)); }
// The same cells hold the count of all names when no search is on, so this also serves to check
// that the search is over.
std::string match_count(const Rig& r) { return r.at(4, 2, 32); }

// N01 to N40; the odd ones are plumbers (in the notes, in any case).
void add_plumbers(Rig& r) {
  std::vector<NameRec> v;
  for (int i = 1; i <= 40; ++i) {
    v.push_back(test::name(numbered(i, i)[0]));
    // N03, N09, N15 and so on get the word in capitals at the start, the other odd names in small
    // letters after another word. A search that minded case or place would find fewer than 20.
    if (i % 2) v.back().NAM_CMTS = pad(i % 3 ? "Our plumber" : "PLUMBER, fixed the boiler", 128);
  }
  add_all(r, v);
}
// The expected pages of matches. Start at an odd number, as the loop adds two each time.
std::vector<std::string> odd(int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; i += 2) v.push_back(numbered(i, i)[0]);
  return v;
}

// The search on either engine: what the screen shows is the same.
class NamesBrowseSearchOn : public ::testing::TestWithParam<test::Engine> {};
// Runs each TEST_P of this class once for SQLite and once for PostgreSQL, with the engine handed
// to the Rig. The plain TEST cases use the rig's default.
INSTANTIATE_TEST_SUITE_P(Engines, NamesBrowseSearchOn,
                         ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres), test::engine_name);

// Follows the prompt through its three endings: no match, which keeps it open with the words in
// it; a match, which turns the list into the matches; and Esc, which leaves the list as it was.
TEST_P(NamesBrowseSearchOn, PromptNoMatchThenTheMatches) {
  Rig r(GetParam());
  add_plumbers(r);
  r.s->MEM_BROWSE = 1;
  r.kb.press(K::F4)
      .check([&] {
        EXPECT_EQ(search_line(r).substr(0, 9), " Search: ");
        EXPECT_EQ(r.scr.cursor_row(), kSearchRow);
        EXPECT_EQ(r.scr.cursor_col(), 11);
        EXPECT_EQ(page(r), numbered(1, 17));  // the list stays until Enter
      })
      .type("zebra").press(K::Enter)
      .check([&] {
        EXPECT_EQ(search_note(r), "No names match");
        EXPECT_EQ(r.scr.beeps(), 1);
        // The words stay for correction, but typing afresh replaces them: the next search is for
        // Plumber, not zebraPlumber.
        EXPECT_EQ(r.at(kSearchRow, 11, 6), "zebra ");  // the prompt stays, the words in it
        EXPECT_EQ(r.scr.cursor_row(), kSearchRow);
        EXPECT_EQ(page(r), numbered(1, 17));
      })
      .type("Plumber").press(K::Enter)
      .check([&] {
        EXPECT_EQ(search_line(r), layout({{3, "Search:"}, {11, "Plumber"}}));
        EXPECT_EQ(match_count(r), pad("     20 names match", 32));
        EXPECT_EQ(r.at(2, 38, 7), "Search ");
        EXPECT_EQ(r.at(2, 22, 12), "(Name Order)");
        EXPECT_EQ(page(r), odd(1, 33));
        EXPECT_EQ(bar_row(r), 1);
        // With matches shown the cursor is back in the Find field, so typing now finds among them.
        EXPECT_EQ(r.scr.cursor_row(), 2);
        EXPECT_EQ(r.scr.cursor_col(), 9);
        EXPECT_EQ(r.at(24, 55, 9), "F4 Search");
      })
      .press(K::Esc)
      .check([&] {
        // This Esc ends the search and not the browse. The list is whole again, from N01, the name
        // that was under the bar.
        EXPECT_EQ(page(r), numbered(1, 17));
        EXPECT_EQ(match_count(r), pad("     40 names on file", 32));
        EXPECT_EQ(r.at(2, 38, 7), "Names  ");
        EXPECT_EQ(search_line(r), std::string(78, ' '));
      })
      // Esc in the prompt: the list as it was.
      .press(K::CtrlF).type("xyz").press(K::Esc).press(K::Esc)
      .check([&] {
        // With words typed, it took two Esc to leave the prompt. The one after this check closes
        // the browse.
        EXPECT_EQ(search_line(r), std::string(78, ' '));
        EXPECT_EQ(page(r), numbered(1, 17));
      })
      .press(K::Esc);
  SHOW_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

// A search can be walked in both directions, unlike a category view. The 20 matches make one page
// of 17, N01 to N39 by twos up to N33, and one of three. The last full page starts at N07, since
// (39 - 7) / 2 + 1 = 17.
TEST(NamesBrowseSearch, EveryBrowseKeyMovesOverTheMatches) {
  Rig r;
  add_plumbers(r);
  r.s->MEM_BROWSE = 1;
  r.kb.press(K::F4).type("plumber").press(K::Enter)
      .press(K::PgDn)
      .check([&] { EXPECT_EQ(page(r), odd(35, 39)); })
      .press(K::PgDn)  // nothing follows
      .check([&] { EXPECT_EQ(page(r), odd(35, 39)); EXPECT_EQ(bar_row(r), 3); })
      .press(K::PgUp)
      .check([&] { EXPECT_EQ(page(r), odd(1, 33)); })
      .press(K::End).press(K::Down)
      .check([&] { EXPECT_EQ(page(r), odd(3, 35)); EXPECT_EQ(bar_row(r), 17); })
      .press(K::Home).press(K::Up)
      .check([&] { EXPECT_EQ(page(r), odd(1, 33)); EXPECT_EQ(bar_row(r), 1); })
      .press(K::Up)  // at the top: nothing
      .check([&] { EXPECT_EQ(page(r), odd(1, 33)); })
      .press(K::CtrlPgDn)
      .check([&] { EXPECT_EQ(page(r), odd(7, 39)); EXPECT_EQ(bar_row(r), 17); })
      .press(K::CtrlPgUp)
      .check([&] { EXPECT_EQ(page(r), odd(1, 33)); EXPECT_EQ(bar_row(r), 1); })
      // Find by typing, among the matches: N20 is no plumber, N21 heads the page.
      .type("n2").press(K::Enter)
      .check([&] { EXPECT_EQ(page(r), odd(21, 39)); EXPECT_EQ(bar_row(r), 1); })
      .press(K::F7)  // the phone columns, the same page
      .check([&] { EXPECT_EQ(page(r), odd(21, 39)); EXPECT_EQ(r.at(24, 30, 7), "Address"); })
      .press(K::F7)
      .press(K::Down).press(K::Down)  // N25
      .press(K::Esc)  // all names, from the name under the bar
      .check([&] {
        // The bar was on N25, the third row of the page from N21, so the full list resumes there
        // and brings back the even names.
        EXPECT_EQ(page(r), numbered(25, 40));
        EXPECT_EQ(bar_row(r), 1);
        EXPECT_EQ(match_count(r), pad("     40 names on file", 32));
      })
      .press(K::Esc);
  SHOW_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

// Search and order are independent: F8 sorts the matches anew without dropping the search, and
// names without a ZIP stand above the top here as well.
TEST(NamesBrowseSearch, ZipOrderAmongTheMatches) {
  Rig r;
  auto with_zip = [](const char* last, const char* zip, const char* city) {
    NameRec n = test::name(last);
    n.NAM_ZIP = pad(zip, 10);
    n.NAM_CITY = pad(city, 18);
    return n;
  };
  // Three names match by their city. Delta, in Boise, has a ZIP between Gamma's and Alpha's and
  // would stand between them if the search let it through.
  add_all(r, {with_zip("Alpha", "90210", "Springfield"), with_zip("Beta", "", "Springfield"),
              with_zip("Gamma", "02134", "Springfield"), with_zip("Delta", "10001", "Boise")});
  r.s->MEM_BROWSE = 1;
  r.kb.press(K::F8).press(K::F4).type("spring").press(K::Enter)
      .check([&] {
        EXPECT_EQ(r.at(2, 22, 12), "(ZIP Order) ");
        EXPECT_EQ(page(r), (std::vector<std::string>{"Gamma", "Alpha"}));  // blank ZIPs above the top
        // The count takes in Beta, which has no ZIP and is above the page, so it says 3 over a
        // list of two.
        EXPECT_EQ(match_count(r), pad("      3 names match", 32));
      })
      .press(K::Up)
      .check([&] { EXPECT_EQ(page(r), (std::vector<std::string>{"Beta", "Gamma", "Alpha"})); })
      .press(K::F8)
      .check([&] {
        EXPECT_EQ(r.at(2, 22, 12), "(Name Order)");
        EXPECT_EQ(page(r), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
      })
      .press(K::Esc).press(K::Esc);
  SHOW_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

// Names added, changed and deleted among the matches are searched again at once.
TEST_P(NamesBrowseSearchOn, WritesAmongTheMatches) {
  // Starts with one match among four names, so that each write changes what the page or the count
  // must show.
  Rig r(GetParam());
  add_all(r, {"Adams", "Baker", "Clark"});
  NameRec p = test::name("Plumb");
  p.NAM_CMTS = pad("plumber", 128);
  r.add_name(p);
  r.s->MEM_BROWSE = 1;
  r.kb.press(K::F4).type("plum").press(K::Enter)
      .check([&] { EXPECT_EQ(page(r), (std::vector<std::string>{"Plumb"})); })
      // A name added that matches: the list shows it, the bar on it.
      .press(K::Ins).press(K::Enter).press(K::Enter).type("Aplumbing").press(K::ShiftEnter)
      .press(K::Esc)
      .check([&] {
        // The word is found inside a longer one: Aplumbing holds plum. The name has no notes, so
        // the last name itself is searched.
        EXPECT_EQ(page(r), (std::vector<std::string>{"Aplumbing", "Plumb"}));
        EXPECT_EQ(bar_row(r), 1);
        EXPECT_EQ(match_count(r), pad("      2 names match", 32));
      })
      // A name added that does not: the matches after where it stands.
      .press(K::Ins).press(K::Enter).press(K::Enter).type("Brown").press(K::ShiftEnter)
      .press(K::Esc)
      .check([&] {
        // Brown is no match, so the page starts with the first match after its place. Aplumbing is
        // above it and still counted.
        EXPECT_EQ(page(r), (std::vector<std::string>{"Plumb"}));
        EXPECT_EQ(match_count(r), pad("      2 names match", 32));
      })
      .press(K::Del).press(K::Enter)  // Plumb deleted
      .check([&] {
        // No match follows Plumb, so the page falls back to the one before it instead of standing
        // empty.
        EXPECT_EQ(page(r), (std::vector<std::string>{"Aplumbing"}));
        EXPECT_EQ(match_count(r), pad("      1 names match", 32));
      })
      .press(K::Del).press(K::Enter)  // the last match: all names, from the one that followed it
      .check([&] {
        // With no match left the search ends by itself. Baker followed the deleted Aplumbing and
        // heads the page; Adams is above it and makes the fourth name counted.
        EXPECT_EQ(page(r), (std::vector<std::string>{"Baker", "Brown", "Clark"}));
        EXPECT_EQ(match_count(r), pad("      4 names on file", 32));
        EXPECT_EQ(search_line(r), std::string(78, ' '));
      })
      .press(K::F4).type("plum").press(K::Enter)
      .check([&] { EXPECT_EQ(search_note(r), "No names match"); })
      .press(K::Esc)  // the words typed are kept after a search: one Esc leaves the line
      .press(K::Esc);
  SHOW_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

// Enter, F2, F3 and F10 take the name under the bar among the matches, not the one that
// stands there among all names.
TEST(NamesBrowseSearch, TheKeysThatTakeANameTakeTheMatchUnderTheBar) {
  // Row 3 of the matches is N05, while row 3 of all names would be N03. A key that took its name
  // by row from the wrong list would therefore print another name.
  Rig r;
  add_plumbers(r);
  // Printing goes to a file in the rig's own directory, where the test can read it.
  r.s->set.SET_DVNM = pad("OUT.PRN", 20);
  r.s->set.SET_PRTYPE = 1;
  r.s->MEM_BROWSE = 1;
  r.kb.press(K::F4).type("plumber").press(K::Enter)
      .press(K::Down).press(K::Down)  // N05
      .press(K::F2)
      .check([&] {
        const std::string out = read_file(r.dir.path() / "OUT.PRN");
        EXPECT_NE(out.find("N05"), std::string::npos) << out;
        EXPECT_EQ(out.find("N03"), std::string::npos) << out;
        EXPECT_EQ(bar_row(r), 3);
        EXPECT_EQ(page(r), odd(1, 33));
        // Removed so that the label printed next is read by itself, without the envelope's N05 in
        // it.
        std::filesystem::remove(r.dir.path() / "OUT.PRN");
      })
      .press(K::Down)  // N07
      .press(K::F3).press(K::Enter)  // one label
      .check([&] {
        const std::string out = read_file(r.dir.path() / "OUT.PRN");
        EXPECT_NE(out.find("N07"), std::string::npos) << out;
        EXPECT_EQ(out.find("N05"), std::string::npos) << out;
        EXPECT_EQ(bar_row(r), 4);
      })
      .press(K::F10)
      .check([&] { EXPECT_EQ(r.at(centred_top(12) + 3, centred_left(37) + 8, 27), pad(" N07", 27)); })
      .press(K::Enter)  // (the dialer refuses the setup: any key leaves)
      .check([&] {
        // After the dialer has closed, page and bar are where they were, still on N07.
        EXPECT_EQ(page(r), odd(1, 33));
        EXPECT_EQ(bar_row(r), 4);
      })
      // N07 becomes N99: still a plumber, now the last of the matches; as among all names,
      // the page starts at the name changed.
      .press(K::Enter).press(K::Enter).press(K::Enter).type("N99").press(K::ShiftEnter)
      .check([&] {
        // The changed name moved behind all other matches, so it is alone on its page, and Up
        // brings N39 in above it.
        EXPECT_EQ(page(r), (std::vector<std::string>{"N99"}));
        EXPECT_EQ(bar_row(r), 1);
        EXPECT_EQ(match_count(r), pad("     20 names match", 32));
      })
      .press(K::Up)
      .check([&] { EXPECT_EQ(page(r), (std::vector<std::string>{"N39", "N99"})); })
      .press(K::Esc).press(K::Esc);
  SHOW_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());
  NameRec n;
  // Names were added in order, so N07 is record 7. The change went to that record, not to N13, the
  // seventh match.
  EXPECT_TRUE(r.files->names->get(7, n));
  EXPECT_EQ(clip(n.NAM_LAST), "N99");
}

// While another program holds a write transaction on the names file, the search is read all
// the same: the file's log lets readers on.
TEST(NamesBrowseSearch, TheSearchIsReadWhileAnotherProgramWrites) {
  Rig r;
  add_plumbers(r);
  r.s->MEM_BROWSE = 1;
  // A connection of its own, outside the store, so that its lock acts like another program's.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((r.dir.path() / "NAMES.DAT").c_str(), &other), SQLITE_OK);
  r.kb.check([&] { ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK); })
      .press(K::F4).type("plumber").press(K::Enter)
      .check([&] {
        EXPECT_EQ(match_count(r), pad("     20 names match", 32));
        EXPECT_EQ(page(r), odd(1, 33));
        // The lock is given back before the browse goes on to its last keys, and the connection is
        // closed only after SHOW_NME has returned.
        ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
      })
      .press(K::Esc).press(K::Esc);
  SHOW_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());
  sqlite3_close(other);
}

// Help opened from the prompt must come back to the prompt, not to the list behind it.
TEST(NamesBrowseSearch, F1InThePromptTellsTheMatchingRules) {
  Rig r;
  // The text is the test's own, filed under the topic the prompt asks for, so the check does not
  // depend on the program's real help.
  r.help.add("SEARCH", "Each word is found anywhere.");
  add_all(r, {"Adams"});
  r.s->MEM_BROWSE = 1;
  r.kb.press(K::F4).press(K::F1)
      .check([&] { EXPECT_NE(r.dump().find("Each word is found anywhere."), std::string::npos); })
      .press(K::Enter)  // closes the help
      .check([&] { EXPECT_EQ(r.scr.cursor_row(), kSearchRow); })
      .press(K::Esc).press(K::Esc);
  SHOW_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

}  // namespace
}  // namespace q
