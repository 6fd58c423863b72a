// The menu engine of the main, print and utilities menus: a highlight bar over items at
// fixed places, moved by the arrows, Home/End and first letters; Enter chooses. Each item
// carries what choosing it does, so a menu is one table.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace q {

struct Session;
class Window;

using MenuAction = std::function<void(Session&)>;

struct MenuItem {
  int row, col;  // in the window's coordinates
  std::string label;
  std::string desc;  // shown by the describe hook, if any
  MenuAction action;  // none: the item leaves the menu ("Quit")
};

// The action of an item that tells the procedure it calls which variant to run: sets the
// working variable (MEM_BROWSE) to `value`, then calls it.
MenuAction set_then(int Session::*variable, int value, void (*procedure)(Session&));

struct MenuChoice {
  const MenuItem* chosen;  // the item chosen (Enter); null: `key` is for the caller
  Key key;
};

// While it lives, long work an item runs (an import, an export, a print job) shows how far
// it got through `show`, which writes a text on the menu's status line.
class StatusProgress {
 public:
  StatusProgress(Session& s, std::function<void(const std::string&)> show);
  ~StatusProgress();
  StatusProgress(const StatusProgress&) = delete;
  StatusProgress& operator=(const StatusProgress&) = delete;

 private:
  Session& s_;
};

class Menu {
 public:
  // A horizontal menu (the main menu) moves with Left/Right/Tab and chooses with Down too;
  // a vertical one moves with all four arrows.
  Menu(Session& s, Window& w, std::vector<MenuItem> items, std::string help_topic,
       bool horizontal);

  void draw();
  // Waits until an item is chosen or a key the menu does not handle is pressed (Esc,
  // Shift-Esc, Shift-Enter, F-keys but F1). `current` is the highlighted item (0-based).
  MenuChoice choose(int& current);

  std::function<void(const MenuItem&)> describe;  // called when the highlight moves
  uint8_t normal_attr = 0;  // 0: the window's colour

 private:
  int by_letter(int from, char ch) const;
  Session& s_;
  Window& w_;
  std::vector<MenuItem> items_;
  std::string help_;
  bool horizontal_;
};

}  // namespace q
