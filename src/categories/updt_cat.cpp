// The form "Update Categories": adds, changes or deletes one category, then rewrites
// CATS.DAT from the sorted table.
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

// Carries out the add, change or delete on the table and writes CATS.DAT in one go. When
// the write fails the file keeps the old table, and so does memory: the two never differ.
void carry_out(Session& s, int remembered) {
  const std::vector<CatRec> before = s.CATTBL;
  if (s.ACTION == 1) s.CATTBL.push_back(s.cat);
  else if (s.ACTION == 2) s.CATTBL[size_t(remembered - 1)] = s.cat;
  else s.CATTBL.erase(s.CATTBL.begin() + (remembered - 1));
  const char kept = s.cat.CAT_CODE[0];
  sort_cattbl(s.CATTBL);
  if (!s.cats.rewrite(s.CATTBL)) {
    s.CATTBL = before;
    fatal_error(s, s.cats.error());
  }
  if (s.ACTION == 3) {
    s.cat_pos = std::min(remembered - 1, int(s.CATTBL.size()));
    if (s.cat_pos >= 1) cat_fetch(s, s.cat_pos);
  } else if (int n = cat_find(s, kept)) {
    cat_fetch(s, n);
  }
}

}  // namespace

void UPDT_CAT(Session& s) {
  const int remembered = s.ACTION == 1 ? 0 : s.cat_pos;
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
  f.add({.row = 5, .col = 16, .width = 1, .value = &s.cat.CAT_CODE, .upper = true});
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
        int found = cat_find(s, s.cat.CAT_CODE[0]);
        if (found > 0 && found != remembered) {  // a change may keep its own code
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
        carry_out(s, remembered);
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
