#include "shell/menu.h"

#include <vector>

#include "categories/categories.h"
#include "data/dates.h"
#include "data/session.h"
#include "data/text.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "ui/confirm.h"
#include "ui/menu_engine.h"
#include "names/names.h"
#include "store/store.h"
#include "shell/rpt_menu.h"
#include "shell/utl_menu.h"
#include "categories/parms.h"

namespace q {

namespace {

const std::vector<MenuItem> kItems = {
    {3, 2, "Names", "Show all names; add, change, & delete; phone dialing; labels",
     set_then(&Session::MEM_BROWSE, 1, SHOW_NME)},
    {3, 10, "Categories", "Display Categories; add, change, and delete Categories", SHOW_CAT},
    {3, 23, "Print", "Print reports, address book, labels, envelopes, and rolodex", RPT_MENU},
    {3, 31, "Views", "Display names in a category; add, change, and delete names",
     set_then(&Session::MEM_BROWSE, 2, SHOW_NME)},
    {3, 39, "Initialize", "Choose category for VIEW and PRINT; specify report titles", PARMS},
    {3, 52, "Setup/Utilities", "Setup system values, Mail Merge, Import, Export", UTL_MENU},
    {3, 70, "Help", "Introduction", INTRO},
};

void show_time_and_date(Session& s, Window& w) {
  Now now = s.clock.now();
  w.put(1, 62, pad(time_ampm(now.hour, now.minute), 7));
  w.put(1, 72, mmddyy(day_number(now.year, now.month, now.day)));
}

}  // namespace

void MENU(Session& s) {
  Window w(s.scr, 1, 1, 5, 80, attr(kWhite, kBlue));
  w.put(1, 1, "QUILLORY (1.31)" + std::string(26, ' ') + "(Esc to Quit)");
  // Files that may only be read: the names can be viewed and printed, nothing is stored.
  if (!s.names.read_only().empty()) w.put(1, 18, "(read-only)");
  Menu menu(s, w, kItems, "MENU", true);
  menu.describe = [&](const MenuItem& it) { w.put(5, 9, pad(it.desc, 60)); };
  int current = 0;
  for (;;) {
    show_time_and_date(s, w);
    MenuChoice c = menu.choose(current);
    if (c.chosen) {
      c.chosen->action(s);
      continue;
    }
    if (c.key.code == K::Esc || c.key.code == K::ShiftEsc) {
      if (EXIT_DOS(s)) return;
    } else if (c.key.code == K::F6) {
      SHOW_CAT(s);
    } else if (c.key.code == K::F9) {
      PARMS(s);
    }
  }
}

void INTRO(Session& s) {
  Window w(s.scr, 1, 1, kScreenRows, kScreenCols, attr(kWhite, kBlack), Border::Double);
  const std::string enter = glyph::kEnter;
  w.put(2, 5, "Q U I L L O R Y");
  w.put(6, 4, "Welcome. This program is both a mailing list manager and a personal address");
  w.put(7, 4, "book.");
  w.put(8, 4, "To use the program:");
  w.put(10, 4, "Step 1: choose SETUP/UTILITIES then SETUP-1 and SETUP-2 to select program");
  w.put(11, 4, "options.  Most answers aren't required, and you can revise answers anytime.");
  w.put(13, 4, "Step 2: choose NAMES to see the names on your file. Next press the <Ins>ert");
  w.put(14, 4, "key to add a name (be sure \"Num Lock\" is off). Move the highlight bar and");
  w.put(15, 4, "press Enter (" + enter + ") to see or revise one name. Use <Del>ete to get rid of a");
  w.put(16, 4, "name. To \"Find\" a name, key the first few letters and press Enter.");
  w.put(18, 4, "Step 3: use CATEGORIES to define sub-groups for your names.  Then you can");
  w.put(19, 4, "put the categories into name records, and VIEW or PRINT these sub-groups.");
  w.put(21, 4, "See the bottom of each display for instructions, function keys, etc.");
  w.put(23, 53, "Press any key to return");
  s.scr.show_cursor(false);
  s.kbd.get();
}

}  // namespace q
