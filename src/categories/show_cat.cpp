// The list window "Categories": a page of 14 rows over CATTBL.
#include <algorithm>

#include "categories/categories.h"
#include "data/session.h"
#include "data/text.h"
#include "platform/screen.h"
#include "ui/confirm.h"
#include "ui/help_window.h"

namespace q {

namespace {

constexpr int kRows = 14;
constexpr int kTop = 4;  // window line of list row 1

class CatList {
 public:
  CatList(Session& s, Window& w) : s_(s), w_(w) {}

  int count() const { return int(s_.CATTBL.size()); }
  int first() const { return first_; }
  int shown() const { return shown_; }
  int bar() const { return bar_; }
  int under_bar() const { return first_ + bar_ - 1; }
  bool more_below() const { return first_ + shown_ - 1 < count(); }

  // Fills the page from a wanted first position; a marked entry gets the bar.
  void fill(int wanted, int marked = 0) {
    first_ = wanted;
    if (first_ + kRows > count()) first_ = count() - (kRows - 1);
    if (first_ < 1) first_ = 1;
    shown_ = std::min(kRows, count() - first_ + 1);
    if (marked >= first_ && marked < first_ + shown_) bar_ = marked - first_ + 1;
    else if (bar_ > shown_) bar_ = 1;
    for (int r = 1; r <= kRows; ++r) draw_row(r);
    s_.cat = CatRec{};
  }

  void set_bar(int row) { bar_ = std::clamp(row, 1, std::max(shown_, 1)); }

  // Down on the last row of a full page: the next entry comes in at the bottom.
  void scroll_down_one() {
    w_.scroll(kTop, 2, kRows, 35, 1);
    ++first_;
    draw_row(kRows);
  }
  // Up on the first row: the preceding entry comes in at the top.
  void scroll_up_one() {
    w_.scroll(kTop, 2, kRows, 35, -1);
    --first_;
    draw_row(1);
  }

  void draw_bar(bool on) { w_.bar(kTop + bar_ - 1, 2, 35, on); }

 private:
  void draw_row(int r) {
    int line = kTop + r - 1;
    w_.clear_row(line, 2, 35);
    if (r > shown_) return;
    const CatRec& c = s_.CATTBL[size_t(first_ + r - 2)];
    w_.put(line, 3, c.CAT_CODE);
    w_.put(line, 6, c.CAT_DESC);
  }

  Session& s_;
  Window& w_;
  int first_ = 1, shown_ = 0, bar_ = 1;
};

void draw_frame(Window& w) {
  const std::string arrows = std::string(glyph::kDown) + glyph::kUp;
  const std::string enter = glyph::kEnter;
  w.put(2, 15, "Categories");
  w.hline(3);
  w.hline(18);
  w.put(19, 3, "Ins");
  w.put(19, 7, "Add");
  w.put(19, 14, arrows);
  w.put(19, 17, "Select");
  w.put(19, 26, enter);
  w.put(19, 29, "Change");
  w.put(20, 3, "Esc");
  w.put(20, 7, "Quit");
  w.put(20, 14, "PgDn");
  w.put(20, 19, "More");
  w.put(20, 26, "Del");
  w.put(20, 30, "Delete");
}

// Runs the form on the entry under the bar (or a blank one to add); true when carried out.
bool run_form(Session& s, int action, int position) {
  if (refused_read_only(s)) return false;
  if (position > 0) cat_fetch(s, position);
  else s.cat = CatRec{};
  s.ACTION = action;
  UPDT_CAT(s);
  return s.ACTION == 0;
}

}  // namespace

void SHOW_CAT(Session& s) {
  const int entry_action = s.ACTION;
  Window w(s.scr, centred_top(21), centred_left(37), 21, 37, attr(kWhite, kBlue), Border::Double);
  s.scr.show_cursor(false);
  draw_frame(w);
  CatList list(s, w);
  bool shown = false;
  for (;;) {
    s.ACTION = entry_action;
    if (list.count() == 0) {
      run_form(s, 1, 0);
      if (list.count() == 0) break;
      list.set_bar(1);
      list.fill(1);
      shown = true;
    }
    if (!shown) {
      list.fill(1);
      shown = true;
    }
    list.draw_bar(true);
    s.scr.show_cursor(false);
    Key k = read_key(s, "SH_CATS");
    list.draw_bar(false);
    switch (k.code) {
      case K::Esc:
      case K::ShiftEsc:
        if (list.shown() > 0) cat_fetch(s, list.under_bar());
        s.ACTION = entry_action;
        return;
      case K::Ins:
        if (run_form(s, 1, 0)) list.fill(s.cat_pos, s.cat_pos);
        break;
      case K::Enter:
        if (run_form(s, 2, list.under_bar())) list.fill(s.cat_pos, s.cat_pos);
        break;
      case K::Del:
        if (run_form(s, 3, list.under_bar()) && list.count() > 0) list.fill(list.first());
        break;
      case K::Down:
        if (list.bar() < list.shown()) list.set_bar(list.bar() + 1);
        else if (list.shown() < kRows) list.set_bar(1);
        else if (list.more_below()) list.scroll_down_one();
        break;
      case K::Up:
        if (list.bar() > 1) list.set_bar(list.bar() - 1);
        else if (list.first() > 1) list.scroll_up_one();
        break;
      case K::PgDn:
        if (list.more_below()) list.fill(list.first() + list.shown());
        else list.set_bar(list.shown());
        break;
      case K::PgUp:
        if (list.first() == 1) list.set_bar(1);
        else list.fill(std::max(1, list.first() - kRows));
        break;
      case K::CtrlPgDn:
        list.set_bar(list.shown());
        if (list.more_below()) list.fill(list.count() - (kRows - 1));
        break;
      case K::CtrlPgUp:
        list.set_bar(1);
        list.fill(1);
        break;
      case K::Home: list.set_bar(1); break;
      case K::End: list.set_bar(list.shown()); break;
      case K::Char:
      case K::ShiftEnter:
        break;
      default:
        s.scr.beep();
        break;
    }
  }
  s.ACTION = entry_action;
}

}  // namespace q
