#include "shell/rpt_menu.h"

#include <vector>

#include "categories/categories.h"
#include "data/session.h"
#include "data/text.h"
#include "printing/book.h"
#include "printing/envelope.h"
#include "printing/find_dup.h"
#include "printing/labels.h"
#include "printing/list_reports.h"
#include "printing/print_job.h"
#include "printing/rolodex.h"
#include "platform/screen.h"
#include "store/setup_file.h"
#include "setup/setup.h"
#include "ui/confirm.h"
#include "ui/menu_engine.h"
#include "categories/parms.h"

namespace q {

namespace {

constexpr int kRows = 22, kCols = 59;
const uint8_t kColour = attr(kWhite, kBlue);
const uint8_t kKeyColour = attr(kYellow, kBlue);

// Every job of the menu and the command line: on the PDF printer, not over no names.
PrintAction unless_empty_pdf(PrintAction action) {
  return [action](Session& s, Attended at) {
    if (!no_names_for_pdf(s)) action(s, at);
  };
}

// A job that has no pause to skip runs the same, attended or not.
PrintAction either_way(MenuAction action) {
  return unless_empty_pdf([action](Session& s, Attended) { action(s); });
}

// The jobs in the order the arrows visit them: left and right column in turn, row by row.
const std::vector<PrintMenuJob> kJobs = {
    {"names-phones", 10, 8, "Name & Phones", either_way(PH_LIST)},
    {"labels", 10, 35, "Mail Labels", either_way([](Session& s) { PRT_LBLS(s, PrtMode::Selected); })},
    {"addresses", 11, 9, "Address + above", either_way(REPT_ADR)},
    {"envelopes", 11, 35, "Envelopes", either_way([](Session& s) { ENVELOPE(s, PrtMode::Selected); })},
    {"misc", 12, 9, "Misc. + above", either_way([](Session& s) { PRT_REPT(s, false); })},
    {"custom-labels", 12, 35, "Custom Labels",
     either_way([](Session& s) { ENVELOPE(s, PrtMode::CustomLabels); })},
    {"notes", 13, 9, "Notes + above", either_way([](Session& s) { PRT_REPT(s, true); })},
    {"cards", 14, 35, "Rolodex, 2 1/6\"", either_way([](Session& s) { ROLODEX(s, CardSize::Small); })},
    {"duplicates", 15, 8, "Duplicates", either_way(REPT_DUP)},
    {"large-cards", 15, 35, "Rolodex, 3\"", either_way([](Session& s) { ROLODEX(s, CardSize::Large); })},
    {"book", 17, 8, "Address Book", unless_empty_pdf(print_book)},
};

std::vector<MenuItem> menu_items() {
  std::vector<MenuItem> items;
  for (const PrintMenuJob& job : kJobs) {
    // Find Duplicates asks at every pair, so it is an item of the menu but no print job.
    if (job.row == 17) items.push_back({16, 8, "Find Duplicates", "", FIND_DUP});
    items.push_back({job.row, job.col, job.label, "", [&job](Session& s) { job.run(s, Attended::Yes); }});
  }
  items.push_back({17, 34, "Quit", "", nullptr});
  return items;
}

// A single-line box around a group of items, its title in the top line.
void group(Window& w, int top, int left, int bottom, int right, const char* title) {
  w.box(top, left, bottom, right, Border::Single);
  w.put(top, left + 2, title);
}

void draw_frame(Window& w) {
  const std::string arrows = std::string(glyph::kUp) + glyph::kDown + glyph::kRight + glyph::kLeft;
  const std::string enter = glyph::kEnter;
  w.put(3, 8, "Title:");
  w.put(4, 5, "Category:");
  w.put(5, 10, "(change above with");
  w.put(5, 29, "F9", kKeyColour);
  w.put(5, 32, "Initialize)");
  group(w, 8, 5, 18, 28, "Full Page Reports:");
  group(w, 8, 32, 18, 55, "Special Forms:");
  w.put(10, 47, "<F7>");
  w.put(11, 45, "<F8>");
  w.put(12, 49, "<F8>");
  w.put(17, 21, "<F8>");
  w.put(20, 5, arrows, kKeyColour);
  w.put(20, 10, "Select");
  w.put(20, 25, enter, kKeyColour);
  w.put(20, 28, "Begin");
  w.put(20, 42, "Esc", kKeyColour);
  w.put(20, 46, "Stop Print");
  w.put(21, 5, "F6", kKeyColour);
  w.put(21, 8, "Categories");
  w.put(21, 25, "F7", kKeyColour);
  w.put(21, 27, "/");
  w.put(21, 28, "F8", kKeyColour);
  w.put(21, 31, "Setup");
  w.put(21, 42, "F9", kKeyColour);
  w.put(21, 45, "Initialize");
}

void show_status(Window& w, const std::string& text) {
  w.put(2, 29, centre(clip(text), 30, OddColumn::Right));
}

// The menu shows nothing of its own: everything comes afresh from the file on every pass, so changes made through F6 to F9 show at once.
void show_setup(Session& s, Window& w) {
  s.setup_file.read(s.set);
  w.put(3, 15, s.set.SET_TITL);
  w.put(4, 15, s.set.SET_CAT);
  w.put(4, 18, CAT_LKUP(s));
  show_status(w, s.MEM_STATUS);
}

}  // namespace

const std::vector<PrintMenuJob>& print_menu_jobs() { return kJobs; }

void RPT_MENU(Session& s) {
  Window w(s.scr, centred_top(kRows), centred_left(kCols), kRows, kCols, kColour,
           Border::Double, "Print", 4);
  s.scr.show_cursor(false);
  set_status(s, "");
  draw_frame(w);
  Menu menu(s, w, menu_items(), "RPT_MENU", false);
  int current = 0;
  for (;;) {
    show_setup(s, w);
    MenuChoice c = menu.choose(current);
    if (c.chosen) {
      if (!c.chosen->action) return;
      show_status(w, "Printing...");
      StatusProgress progress(s, [&](const std::string& text) { show_status(w, text); });
      c.chosen->action(s);
      continue;
    }
    switch (c.key.code) {
      case K::Esc:
      case K::ShiftEsc: return;
      case K::F6: SHOW_CAT(s); break;
      case K::F7: if (!refused_read_only(s)) SETUP(s); break;
      case K::F8: if (!refused_read_only(s)) SETUP_2(s); break;
      case K::F9: PARMS(s); break;
      default: break;
    }
  }
}

}  // namespace q
