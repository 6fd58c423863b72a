// The names browse and the name form while another program works on the same names: the
// list shows its adds and deletes without a key, and a save never goes over its change unseen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/text.h"
#include "names/names.h"
#include "names/screen_text.h"
#include "store/sqlite_names_store.h"
#include "store/sqlite_util.h"
#include "store/store.h"
#include "support/harness.h"

namespace q {
namespace {

using test::bar_row;
using test::page;
using test::Rig;

std::string on_file(const Rig& r) { return r.at(4, 2, 21); }

// The other program: a store of its own on the rig's names file.
struct Other {
  explicit Other(const Rig& r) { EXPECT_TRUE(names.open(r.dir.path() / "NAMES.DAT")) << names.error(); }
  void add(const std::string& last) { ASSERT_TRUE(names.add(test::name(last))) << names.error(); }
  // Stands on the name, changes its city or deletes it.
  bool find(const std::string& last) {
    NameRec n;
    names.top();
    while (names.next(n))
      if (clip(n.NAM_LAST) == last) return true;
    return false;
  }
  void move(const std::string& last, const std::string& city) {
    NameRec n;
    ASSERT_TRUE(find(last));
    names.get(names.pointer(), n);
    n.NAM_CITY = pad(city, 18);
    ASSERT_TRUE(names.put(n)) << names.error();
  }
  void remove(const std::string& last) {
    ASSERT_TRUE(find(last));
    ASSERT_TRUE(names.del()) << names.error();
  }
  SqliteNamesStore names;
};

void add_names(Rig& r, const std::vector<std::string>& lasts) {
  for (const std::string& l : lasts) r.add_name(test::name(l));
}

// The page is drawn again from the name that headed it: a name added before it shows with
// the count; the bar stays on its name, and on its row when that name goes.
TEST(SharedBrowse, OthersAddsAndDeletesShowWithoutAKey) {
  Rig r;
  add_names(r, {"B01", "B02", "B03", "B04"});
  r.kb.press(K::Down).press(K::Down)
      .check([&] {
        EXPECT_EQ(bar_row(r), 3);
      });
  Other other(r);
  r.kb.check([&] { other.add("B025"); })
      .check([&] {
        EXPECT_EQ(page(r), (std::vector<std::string>{"B01", "B02", "B025", "B03", "B04"}));
        EXPECT_EQ(bar_row(r), 4) << "still on B03";
        EXPECT_EQ(on_file(r), "      5 names on file");
        other.remove("B03");
      })
      .check([&] {
        EXPECT_EQ(page(r), (std::vector<std::string>{"B01", "B02", "B025", "B04"}));
        EXPECT_EQ(bar_row(r), 4) << "on the name after the one gone";
        EXPECT_EQ(on_file(r), "      4 names on file");
      })
      .press(K::Esc);
  r.s->MEM_BROWSE = 1;
  SHOW_NME(*r.s);
}

// A category view reads its names afresh when others change who carries the code.
TEST(SharedBrowse, ACategoryViewFollowsOthers) {
  Rig r;
  r.add_category('F', "Family");
  NameRec a = test::name("ADAMS");
  a.NAM_CATS = pad("F", 8);
  r.add_name(a);
  r.add_name(test::name("BAKER"));
  SetupRec set = r.s->set;
  set.SET_CAT = "F";
  r.s->set = set;
  ASSERT_TRUE(r.files->setup.write(set));
  Other other(r);
  r.kb.check([&] {
        EXPECT_EQ(page(r), std::vector<std::string>{"ADAMS"});
        NameRec c = test::name("CARTER");
        c.NAM_CATS = pad("F", 8);
        ASSERT_TRUE(other.names.add(c));
      })
      .check([&] { EXPECT_EQ(page(r), (std::vector<std::string>{"ADAMS", "CARTER"})); })
      .press(K::Esc);
  r.s->MEM_BROWSE = 2;
  SHOW_NME(*r.s);
}

std::string city_on_file(Rig& r, const std::string& last) {
  Other look(r);
  NameRec n;
  if (!look.find(last)) return "(gone)";
  look.names.get(look.names.pointer(), n);
  return clip(n.NAM_CITY);
}

// Enter opens the form on ADAMS; the other program changes the city meanwhile; Shift+Enter
// stores, and the form asks.
TEST(SharedNameForm, ASaveOverAChangeAsksAndKeepsWhatTheUserChooses) {
  struct Case {
    const char* answer;
    const char* city;  // on file after
  };
  for (const Case c : {Case{"Y", "MINE"}, Case{"T", "THEIRS"}}) {
    SCOPED_TRACE(c.answer);
    Rig r;
    r.add_name(test::name("ADAMS"));
    Other other(r);
    r.kb.press(K::Enter)
        .check([&] { other.move("ADAMS", "THEIRS"); })
        .press(K::Down, 9)  // to the city
        .type("MINE")
        .press(K::ShiftEnter)
        .check([&] {
          EXPECT_NE(r.dump().find("Changed by someone else since you opened it"), std::string::npos)
              << r.dump();
          EXPECT_EQ(city_on_file(r, "ADAMS"), "THEIRS") << "nothing stored yet";
        })
        .type(c.answer);
    if (std::string(c.answer) == "T")
      r.kb.check([&] { EXPECT_EQ(clip(r.at(15, 16, 18)), "THEIRS") << r.dump(); })
          .press(K::ShiftEnter);
    r.kb.press(K::Esc);
    r.s->MEM_BROWSE = 1;
    SHOW_NME(*r.s);
    EXPECT_EQ(city_on_file(r, "ADAMS"), c.city);
    EXPECT_EQ(r.files->names->count(), 1);
  }
}

TEST(SharedNameForm, ASaveOverADeletedNameCanKeepItAsNew) {
  Rig r;
  r.add_name(test::name("ADAMS"));
  Other other(r);
  r.kb.press(K::Enter)
      .check([&] { other.remove("ADAMS"); })
      .press(K::ShiftEnter)
      .check([&] { EXPECT_NE(r.dump().find("Deleted by someone else"), std::string::npos) << r.dump(); })
      .type("Y")
      .press(K::Esc);
  r.s->MEM_BROWSE = 1;
  SHOW_NME(*r.s);
  EXPECT_EQ(r.files->names->count(), 1);
  EXPECT_EQ(city_on_file(r, "ADAMS"), "");
}

// A change the file can't take now (another program is writing past the wait) is said, and
// the form keeps what was typed, so that the next Shift+Enter stores it.
TEST(SharedNameForm, AChangeTheFileCannotTakeNowStaysOnTheForm) {
  Rig r;
  r.add_name(test::name("ADAMS"));
  r.files->names->set_busy_timeout(50);
  sql::Db writer;
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((r.dir.path() / "NAMES.DAT").c_str(), &raw), SQLITE_OK);
    writer.reset(raw);
  }
  r.kb.press(K::Enter)
      .press(K::Down, 9)  // to the city
      .type("MINE")
      .check([&] { ASSERT_TRUE(sql::exec(writer.get(), "BEGIN IMMEDIATE")); })
      .press(K::ShiftEnter)
      .check([&] { EXPECT_NE(r.dump().find("database is locked"), std::string::npos) << r.dump(); })
      .press(K::Enter)  // carry on
      .check([&] {
        EXPECT_EQ(clip(r.at(15, 16, 18)), "MINE") << r.dump();
        ASSERT_TRUE(sql::exec(writer.get(), "COMMIT"));
      })
      .press(K::ShiftEnter)
      .press(K::Esc);
  r.s->MEM_BROWSE = 1;
  SHOW_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(city_on_file(r, "ADAMS"), "MINE");
}

// Del on ADAMS, changed meanwhile: the form shows their ADAMS and asks again.
TEST(SharedNameForm, DeletingANameChangedMeanwhileAsksAgain) {
  Rig r;
  r.add_name(test::name("ADAMS"));
  r.add_name(test::name("BAKER"));
  Other other(r);
  r.kb.press(K::Del)
      .check([&] { other.move("ADAMS", "THEIRS"); })
      .press(K::Enter)
      .check([&] {
        EXPECT_EQ(clip(r.at(15, 16, 18)), "THEIRS") << r.dump();
        EXPECT_EQ(city_on_file(r, "ADAMS"), "THEIRS") << "not deleted yet";
      })
      .press(K::Enter)
      .press(K::Esc);
  r.s->MEM_BROWSE = 1;
  SHOW_NME(*r.s);
  EXPECT_EQ(city_on_file(r, "ADAMS"), "(gone)");
  EXPECT_EQ(r.files->names->count(), 1);
}

}  // namespace
}  // namespace q
