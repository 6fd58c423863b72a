/*
 * Moves a highlight bar over a table of items until one is chosen or a key comes that the menu has
 * no use for. The item's action is not run here: the caller gets a pointer to the item and runs
 * it. For the length of a job, a StatusProgress lends the session a callback that writes to the
 * menu's status line.
 */
#include "ui/menu_engine.h"

#include "data/session.h"
#include "data/text.h"
#include "platform/progress.h"
#include "platform/screen.h"
#include "ui/help_window.h"

namespace q {

MenuAction set_then(int Session::*variable, int value, void (*procedure)(Session&)) {
  return [=](Session& s) {
    s.*variable = value;
    procedure(s);
  };
}

Menu::Menu(Session& s, Window& w, std::vector<MenuItem> items, std::string help_topic,
           bool horizontal)
    : s_(s), w_(w), items_(std::move(items)), help_(std::move(help_topic)),
      horizontal_(horizontal) {}

void Menu::draw() {
  for (const MenuItem& it : items_)
    w_.put(it.row, it.col, it.label, normal_attr ? normal_attr : w_.colour());
}

int Menu::by_letter(int from, char ch) const {
  int n = int(items_.size());
  for (int i = 1; i <= n; ++i) {
    // The search starts after the current item and wraps, coming back to it last, so pressing a
    // letter again walks through the items that share it. From item 3 of 4 the order is 0, 1, 2,
    // 3.
    int j = (from + i) % n;
    if (!items_[size_t(j)].label.empty() && upper(items_[size_t(j)].label[0]) == ch)
      return j;
  }
  return from;
}

// Needs at least one item and `current` within the table. The pointer returned leads into items_,
// so it must not outlive the menu.
MenuChoice Menu::choose(int& current) {
  const int n = int(items_.size());
  s_.scr.show_cursor(false);
  for (;;) {
    // Redrawing all items wipes the bar from its old place.
    draw();
    const MenuItem& it = items_[size_t(current)];
    w_.bar(it.row, it.col, int(it.label.size()), true);
    if (describe) describe(it);
    Key k = read_key(s_, help_);
    bool prev = k.code == K::Left || k.code == K::ShiftTab || (!horizontal_ && k.code == K::Up);
    bool next = k.code == K::Right || k.code == K::Tab || (!horizontal_ && k.code == K::Down);
    // Adding n keeps the remainder from going negative: from item 0 of 5, (0 + 5 - 1) % 5 gives 4.
    if (prev) current = (current + n - 1) % n;
    else if (next) current = (current + 1) % n;
    else if (k.code == K::Home) current = 0;
    else if (k.code == K::End) current = n - 1;
    else if (typed_letter(k)) current = by_letter(current, typed_letter(k));
    else if (k.code == K::Up) continue;  // no effect on a horizontal menu
    else if (k.code == K::Enter || k.code == K::Down) return {&it, k};
    else return {nullptr, k};
  }
}

StatusProgress::StatusProgress(Session& s, std::function<void(const std::string&)> show) : s_(s) {
  // At the end the menu shows the job's status in its place.
  s_.show_progress = [show = std::move(show)](const ProgressReport& r) {
    if (!r.finished) show(progress_text(r));
  };
}

// Clears the hook rather than putting an earlier one back, so these objects are not to be nested.
StatusProgress::~StatusProgress() { s_.show_progress = nullptr; }

}  // namespace q
