#include "shell/utl_menu.h"

#include <vector>

#include "categories/categories.h"
#include "data/session.h"
#include "data/text.h"
#include "platform/screen.h"
#include "store/setup_file.h"
#include "exchange/exchange.h"
#include "setup/setup.h"
#include "ui/confirm.h"
#include "ui/menu_engine.h"
#include "categories/parms.h"

namespace q {

namespace {

// An item whose work is to store: refused at once where nothing may be written.
template <void (*Work)(Session&)>
void unless_read_only(Session& s) {
  if (!refused_read_only(s)) Work(s);
}

const std::vector<MenuItem> kItems = {
    {8, 19, "Setup 1", "", unless_read_only<SETUP>},
    {9, 19, "Setup 2", "", unless_read_only<SETUP_2>},
    {11, 18, "Mail Merge", "", MAIL_MRG},
    {12, 20, "Export", "", EXPORT},
    {13, 20, "Import", "", unless_read_only<IMPORT>},
    {14, 17, "vCard Export", "", EXP_VCF},
    {15, 21, "Quit", "", nullptr},
};

constexpr uint8_t kPanel = attr(kBlack, kCyan);
constexpr uint8_t kShadow = attr(kDarkGray, kBlack);
constexpr int kStatusCol = 17, kStatusWidth = 30;

void draw_frame(Window& w) {
  w.put(4, 4, "Category:");
  w.put(5, 9, "(change above with");
  w.put(5, 28, "F9");
  w.put(5, 31, "Initialize)");
  // The item panel, lines 7 to 16 and columns 13 to 31, casts its shadow right and below.
  w.fill(7, 13, 10, 19, kPanel);
  w.fill(8, 32, 10, 1, kShadow);
  w.fill(17, 14, 1, 19, kShadow);
  w.put(20, 4, std::string(glyph::kDown) + glyph::kUp);
  w.put(20, 7, "Select");
  w.put(20, 20, glyph::kEnter);
  w.put(20, 23, "Begin");
  w.put(20, 33, "Esc");
  w.put(20, 37, "Quit");
  w.put(21, 4, "F6");
  w.put(21, 7, "Categories");
  w.put(21, 33, "F9");
  w.put(21, 36, "Initialize");
}

}  // namespace

void UTL_MENU(Session& s) {
  Window w(s.scr, centred_top(22), centred_left(47), 22, 47, attr(kWhite, kBlue), Border::Double,
           "Setup/Utilities", 4);
  draw_frame(w);
  Menu menu(s, w, kItems, "UTL_MENU", false);
  menu.normal_attr = kPanel;
  set_status(s, "");
  int current = 0;
  for (;;) {
    s.setup_file.read(s.set);  // drop edits left unsaved on a setup screen
    w.put(4, 14, s.set.SET_CAT);
    w.put(4, 17, CAT_LKUP(s));
    w.put(2, kStatusCol, centre(clip(s.MEM_STATUS), kStatusWidth, OddColumn::Right));
    MenuChoice c = menu.choose(current);
    if (c.chosen) {
      if (!c.chosen->action) return;
      w.put(2, kStatusCol, pad("Working...", kStatusWidth));
      StatusProgress progress(s, [&](const std::string& text) {
        w.put(2, kStatusCol, centre(text, kStatusWidth, OddColumn::Right));
      });
      c.chosen->action(s);
    } else if (c.key.code == K::Esc || c.key.code == K::ShiftEsc) {
      return;
    } else if (c.key.code == K::F6) {
      SHOW_CAT(s);
    } else if (c.key.code == K::F9) {
      PARMS(s);
    }
  }
}

}  // namespace q
