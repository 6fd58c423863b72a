#include "categories/parms.h"

#include "categories/categories.h"
#include "data/session.h"
#include "data/text.h"
#include "platform/screen.h"
#include "store/setup_file.h"
#include "ui/confirm.h"
#include "ui/form.h"

namespace q {

namespace {
enum class Stop { First = 1, Category, Title, Write };
}

void PARMS(Session& s) {
  Window w(s.scr, centred_top(10), centred_left(64), 10, 64, attr(kLightCyan, kBlue),
           Border::Double, "Initialize", 4);
  s.setup_file.read(s.set);  // start from what is on file
  s.ACTION = 2;
  w.put(3, 4, "Category (Print, Views):");
  w.put(4, 27, "(use space to select all names)");
  w.put(6, 4, "Title (Print):");
  w.put(9, 3, "F6");
  w.put(9, 6, "Categories");
  w.put(9, 22, "Shift<Enter>");
  w.put(9, 35, "Update");
  w.put(9, 48, "Shift<Esc>");
  w.put(9, 59, "Quit");

  Form f(s, w, "SET_CAT");
  f.add_stop();
  f.add({.row = 3, .col = 29, .width = 1, .value = &s.set.SET_CAT, .upper = true, .help = "SET_CAT"});
  f.add({.row = 6, .col = 19, .width = 30, .value = &s.set.SET_TITL, .help = "SET_TITL"});
  f.add_stop();
  f.before_wait = [&] { w.put(3, 33, CAT_LKUP(s)); };
  f.hotkey = [&](int, Key k) {
    if (k.code != K::F6) return Hot::Ignored;
    SHOW_CAT(s);
    s.ACTION = 2;
    return Hot::Handled;
  };
  f.rule = [&](int n, Key) -> Step {
    if (Stop(n) == Stop::Category) {
      if (!CAT_EDIT(s, s.set.SET_CAT)) return stay();
    }
    if (Stop(n) == Stop::Write) {
      write_setup(s);
      return leave();
    }
    return {};
  };
  f.run();
}

}  // namespace q
