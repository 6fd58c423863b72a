/*
 * Puts small windows over the screen and waits in each until the user settles it. The Y/N
 * questions go through ask(), which runs a one-answer Form in a box; the error and clash windows
 * read the keyboard directly and beep at keys they do not take. Each window is a local object, so
 * it lasts until its function returns or throws. write_setup() reaches a window only through
 * fatal_error().
 */
#include "ui/confirm.h"

#include <algorithm>
#include <cctype>

#include "data/session.h"
#include "data/text.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "store/setup_file.h"
#include "store/store.h"
#include "ui/form.h"
#include "ui/help_window.h"

namespace q {

namespace {
// A boxed prompt on its third row with a one-character answer after it.
struct Prompt {
  const char* text;
  int cols;
  uint8_t colour;
  // Leaves two blanks after the text, which starts at column 4: the 14 characters of "Quit this?
  // Y/N" end at 17 and the answer stands at 20.
  int answer_col;
};

// The answer typed, upper-cased: " " when the window was left without one.
std::string ask(Session& s, const Prompt& p, bool yes_no_only) {
  std::string answer = " ";
  Window w(s.scr, centred_top(5), centred_left(p.cols), 5, p.cols, p.colour, Border::Double);
  w.put(3, 4, p.text);
  Form f(s, w, "");
  // Esc in the answer field walks back to field 1; with this stop there, Form::apply_rule() leaves
  // the form instead of editing the answer again.
  f.add_stop();
  const int field = f.add({.row = 3, .col = p.answer_col, .width = 1, .value = &answer, .upper = true});
  f.rule = [&](int n, Key k) -> Step {
    if (n != field || !yes_no_only || k.code == K::Esc) return {};
    if (answer == "Y" || answer == "N") return leave();
    s.scr.beep();
    return stay();
  };
  f.run();
  return answer;
}
}  // namespace

bool ESC_CHEK(Session& s) {
  // Checked first because get() would wait for a key and hold up the run.
  if (!s.kbd.key_waiting()) return false;
  // A waiting key other than Esc is taken and dropped.
  if (s.kbd.get().code != K::Esc) return false;
  return ask(s, {"Quit this? Y/N", 23, attr(kYellow, kBlue), 20}, true) == "Y";
}

// The answer is not checked: anything but Y, Esc included, stays in the program.
bool EXIT_DOS(Session& s) {
  return ask(s, {"Exit to DOS? Y/N", 25, attr(kWhite, kBlack), 22}, false) == "Y";
}

void fatal_error(Session& s, const std::string& text) {
  std::string line = "'" + text + "'";
  // The prompt's 44 characters from column 3 need the minimum of 48; a text of 60 becomes 62 with
  // its quotes and asks for 68.
  int cols = std::max<int>(48, int(line.size()) + 6);
  if (cols > kScreenCols) cols = kScreenCols;
  Window w(s.scr, centred_top(7), centred_left(cols), 7, cols, attr(kWhite, kRed), Border::Double);
  w.put(3, 3, line.substr(0, size_t(cols - 4)));
  w.put(5, 3, "Press Esc to quit program, Enter to continue");
  s.scr.show_cursor(false);
  for (;;) {
    Key k = s.kbd.get();
    if (k.code == K::Esc) throw EndProgram{};
    if (k.code == K::Enter) return;
    s.scr.beep();
  }
}

bool refused_read_only(Session& s) {
  const std::string& reason = s.names.read_only();
  if (reason.empty()) return false;
  const std::string line = "Nothing can be changed: " + reason;
  const int cols = std::min<int>(kScreenCols, std::max<int>(34, int(line.size()) + 6));
  s.scr.beep();
  Window w(s.scr, centred_top(7), centred_left(cols), 7, cols, attr(kWhite, kRed), Border::Double);
  w.put(3, 4, line.substr(0, size_t(cols - 6)));
  w.put(5, 4, "Press any key to continue");
  s.scr.show_cursor(false);
  read_key(s, "");
  return true;
}

Clash ask_clash(Session& s, bool deleted) {
  constexpr int kCols = 52;
  Window w(s.scr, centred_top(7), centred_left(kCols), 7, kCols, attr(kWhite, kRed), Border::Double);
  w.put(3, 3, centre(deleted ? "Deleted by someone else" : "Changed by someone else since you opened it",
                     kCols - 4, OddColumn::Right));
  w.put(5, 3, centre(deleted ? "Y Keep yours   E Go on editing"
                             : "T Show theirs   Y Keep yours   E Go on editing",
                     kCols - 4, OddColumn::Right));
  s.scr.show_cursor(false);
  for (;;) {
    const Key k = s.kbd.get();
    const char c = typed_letter(k);
    // After a delete there is no record of theirs to show, so T only beeps.
    if (c == 'T' && !deleted) return Clash::Theirs;
    if (c == 'Y') return Clash::Yours;
    if (c == 'E' || k.code == K::Esc) return Clash::Edit;
    s.scr.beep();
  }
}

void write_setup(Session& s) {
  // If the user presses Esc there, EndProgram passes through and ACTION keeps its value.
  if (!s.setup_file.write(s.set)) fatal_error(s, s.setup_file.error());
  s.ACTION = 0;
}

}  // namespace q
