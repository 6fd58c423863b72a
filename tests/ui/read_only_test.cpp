// In a data directory that may not be written, every key that leads to a store is refused at
// once, with the reason, before anything is typed: the names and categories browses' add,
// change and delete, the setup screens from the utilities and print menus, and import.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "categories/categories.h"
#include "data/text.h"
#include "names/names.h"
#include "shell/rpt_menu.h"
#include "shell/utl_menu.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Rig;

constexpr const char* kReason = "the data directory is read-only";

// The names file opened again as a read-only directory opens it.
void make_read_only(Rig& r) {
  auto& names = dynamic_cast<SqliteNamesStore&>(*r.files->names);
  names.close();
  ASSERT_TRUE(names.open(r.dir.path() / "NAMES.DAT", kReason));
}

bool refusal_shown(const Rig& r) {
  for (int row = 1; row <= 25; ++row)
    if (r.row(row).find(std::string("Nothing can be changed: ") + kReason) != std::string::npos)
      return true;
  return false;
}

TEST(ReadOnly, KeysThatLeadToAStoreAreRefusedAtOnce) {
  struct Case {
    const char* what;
    std::function<void(Session&)> screen;
    std::vector<Key> keys;  // up to the key refused
    std::string on_screen;  // what shows again once the refusal is gone
  };
  const Case cases[] = {
      {"names: Ins", SHOW_NME, {key(K::Ins)}, "Find:"},
      {"names: Enter", SHOW_NME, {key(K::Enter)}, "Find:"},
      {"names: Del", SHOW_NME, {key(K::Del)}, "Find:"},
      {"categories: Ins", SHOW_CAT, {key(K::Ins)}, "Categories"},
      {"categories: Enter", SHOW_CAT, {key(K::Enter)}, "Categories"},
      {"categories: Del", SHOW_CAT, {key(K::Del)}, "Categories"},
      {"Setup 1", UTL_MENU, {key(K::Enter)}, "Setup/Utilities"},
      {"Setup 2", UTL_MENU, {key(K::Down), key(K::Enter)}, "Setup/Utilities"},
      {"print menu: F7 Setup 1", RPT_MENU, {key(K::F7)}, "Print"},
      {"print menu: F8 Setup 2", RPT_MENU, {key(K::F8)}, "Print"},
      {"Import", UTL_MENU, {key(K::Down), key(K::Down), key(K::Down), key(K::Down), key(K::Enter)},
       "Setup/Utilities"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.add_name(test::name("Adams", "Ann"));
    r.add_category('A', "Friends");
    make_read_only(r);
    r.s->MEM_BROWSE = 1;
    for (const Key& k : c.keys) r.kb.press(k);
    r.kb.check([&] {
          EXPECT_TRUE(refusal_shown(r)) << r.dump();
          EXPECT_EQ(r.scr.beeps(), 1);
        })
        .press(K::Enter)
        .check([&] {
          EXPECT_FALSE(refusal_shown(r));
          EXPECT_NE(r.dump().find(c.on_screen), std::string::npos) << r.dump();
        })
        .press(K::Esc);
    c.screen(*r.s);
    EXPECT_TRUE(r.kb.finished());
    EXPECT_EQ(r.files->names->count(), 1);
  }
}

// An empty names list opens the add form by itself: refused too, and the browse is left.
TEST(ReadOnly, AnEmptyListIsNotOfferedForAdding) {
  Rig r;
  make_read_only(r);
  r.s->MEM_BROWSE = 1;
  r.kb.check([&] { EXPECT_TRUE(refusal_shown(r)) << r.dump(); }).press(K::Enter);
  SHOW_NME(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

}  // namespace
}  // namespace q
