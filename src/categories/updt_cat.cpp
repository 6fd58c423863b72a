// The form "Update Categories": adds, changes or deletes one category, then rewrites
// CATS.DAT from the sorted table.
#include <algorithm>

#include "categories/categories.h"
#include "data/cattbl.h"
#include "data/session.h"
#include "data/text.h"
#include "store/store.h"
#include "platform/screen.h"
#include "ui/confirm.h"
#include "ui/form.h"

namespace q {

namespace {

enum class Stop { First = 1, Code, Description, Store, DeletePrompt };

// The table with the form's add, change or delete made on it, sorted. The entry changed or
// deleted is the one with the code it had when the form opened (`was`); one no longer there
// is added by a change and nothing to a delete.
std::vector<CatRec> edited(std::vector<CatRec> table, int action, char was, const CatRec& cat) {
  const auto old = std::find_if(table.begin(), table.end(),
                                [&](const CatRec& c) { return action != 1 && c.CAT_CODE[0] == was; });
  if (action == 3) {
    if (old != table.end()) table.erase(old);
  } else if (old != table.end()) {
    *old = cat;
  } else {
    table.push_back(cat);
  }
  sort_cattbl(table);
  return table;
}

bool has_code_twice(const std::vector<CatRec>& sorted) {
  return std::adjacent_find(sorted.begin(), sorted.end(), [](const CatRec& a, const CatRec& b) {
           return a.CAT_CODE == b.CAT_CODE;
         }) != sorted.end();
}

// Carries out the add, change or delete on the table and writes CATS.DAT in one go, unless
// another program rewrote the file since the table was loaded: the user then takes their
// table, makes this change on it, or goes back to the form (false; the table is theirs
// then). When the write fails the file keeps the old table, and so does memory: the two
// never differ.
bool carry_out(Session& s, int remembered, char was) {
  std::vector<CatRec> seen = s.CATTBL;
  for (;;) {
    const std::vector<CatRec> table = edited(seen, s.ACTION, was, s.cat);
    if (has_code_twice(table)) {  // their table took the code meanwhile
      s.MEM_MESSAGE = "CREATES DUPLICATE KEY";
      s.scr.beep();
      return false;
    }
    std::vector<CatRec> on_file = seen;
    const Saved saved = s.cats.rewrite(table, on_file);
    if (saved == Saved::Done) s.CATTBL = table;
    if (saved == Saved::Failed) fatal_error(s, s.cats.error());
    if (saved != Saved::Changed) break;
    s.CATTBL = seen = on_file;
    const bool gone = s.ACTION != 1 && !find_cat(on_file, was);
    if (s.ACTION == 3 && gone) break;  // deleted already
    const Clash answer = ask_clash(s, gone);
    if (answer == Clash::Theirs) break;
    if (answer == Clash::Edit) return false;
  }
  if (s.ACTION == 3) {
    s.cat_pos = std::min(remembered - 1, int(s.CATTBL.size()));
    if (s.cat_pos >= 1) cat_fetch(s, s.cat_pos);
  } else if (int n = cat_find(s, s.cat.CAT_CODE[0])) {
    cat_fetch(s, n);
  }
  return true;
}

}  // namespace

void UPDT_CAT(Session& s) {
  const int remembered = s.ACTION == 1 ? 0 : s.cat_pos;
  const char was = s.ACTION == 1 ? '\0' : s.cat.CAT_CODE[0];
  Window w(s.scr, centred_top(10), centred_left(47), 10, 47, attr(kWhite, kCyan), Border::Double);
  w.put(2, 16, "Update Categories");
  w.put(5, 6, "Category:");
  w.put(6, 3, "Description:");
  w.hline(8);
  w.put(9, 5, "Shift<Enter>");
  w.put(9, 18, "Update");
  w.put(9, 29, "Shift<Esc>");
  w.put(9, 40, "Quit");

  Form f(s, w, "UP_CATS");
  f.add_stop();
  // A code is one byte wherever the names carry it: a character of ASCII.
  f.add({.row = 5, .col = 16, .width = 1, .value = &s.cat.CAT_CODE, .upper = true,
         .allow = [](char32_t c) { return c < 0x80; }});
  f.add({.row = 6, .col = 16, .width = 30, .value = &s.cat.CAT_DESC});
  f.add_stop();
  f.add({.waits = true});
  f.before_wait = [&] { w.put(3, 9, centre(clip(s.MEM_MESSAGE), 30, OddColumn::Right)); };
  f.rule = [&](int n, Key k) -> Step {
    s.MEM_MESSAGE = mode_message(s.ACTION);
    switch (Stop(n)) {
      case Stop::First:
        if (k.code == K::Esc) return leave();
        if (s.ACTION == 3) return go_to(Stop::DeletePrompt);
        return next();
      case Stop::Code: {
        if (blank(s.cat.CAT_CODE)) {
          s.scr.beep();
          return stay();
        }
        const int found = cat_find(s, s.cat.CAT_CODE[0]);
        // A change may keep its own code.
        if (found > 0 && s.CATTBL[size_t(found - 1)].CAT_CODE[0] != was) {
          s.MEM_MESSAGE = "CREATES DUPLICATE KEY";
          s.scr.beep();
          return stay();
        }
        return next();
      }
      case Stop::Description:
        if (blank(s.cat.CAT_DESC)) {
          s.scr.beep();
          return stay();
        }
        return next();
      case Stop::Store:
        if (!carry_out(s, remembered, was)) return go_to(int(Stop::Code));
        s.ACTION = 0;
        return leave();
      default:  // the delete prompt
        if (k.code == K::Enter || k.code == K::ShiftEnter) return go_to(Stop::Store);
        if (k.code == K::Esc) return leave();
        if (k.code != K::Up) s.scr.beep();
        return stay();
    }
  };
  f.run();
}

}  // namespace q
