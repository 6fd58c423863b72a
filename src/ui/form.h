// The form engine every screen with entry fields uses.
//
// A form is a list of stops visited in order. Visible stops are entry fields bound to a
// fixed-width text; invisible stops either do not wait for a key (the first stop, reached on
// opening and by Esc; the last stop, where the screen's work is done) or wait for one key
// (a "Press Enter to Delete" prompt). The screen's rule decides what happens when a field is
// completed or a stop is reached; the engine does the editing and the moving.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/keys.h"

namespace q {

struct Session;
class Window;

struct Field {
  int row = 0, col = 0;  // in the window's coordinates
  int width = 0;         // 0: an invisible stop
  std::string* value = nullptr;
  bool upper = false;          // letters become capitals as typed
  std::string help;            // help topic; empty: the form's topic
  int lines = 1;               // a long text shown as lines of `width` (the notes)
  std::function<bool(char32_t)> allow;  // per-keystroke check; a refused character beeps
  bool waits = false;          // an invisible stop that waits for one key
  // A number typed as digits: shown right-aligned, edited from the left, and the first digit
  // typed on arrival replaces the old number rather than overwriting one digit of it.
  bool numeric = false;
  // The first character typed on arrival replaces the value, as in a numeric field, where
  // other characters than digits are allowed (a number with a sign and a decimal point).
  bool replaced_by_typing = false;
};

// The text of a number in a numeric field `width` wide: right-aligned, or asterisks when
// it does not fit (a value written by another program), which no check takes as a number.
std::string number_text(long value, int width);
// The number a numeric field holds: a blank field is 0; anything but digits is no number.
std::optional<long> number_value(std::string_view text);
// Takes the number typed into a numeric field into `to` when `allowed` accepts it; false
// (and `to` unchanged) otherwise.
template <class T, class Allowed>
bool take_number(const std::string& text, T& to, Allowed allowed) {
  std::optional<long> v = number_value(text);
  if (!v || !allowed(*v)) return false;
  to = T(*v);
  return true;
}

enum class Go { Default, Next, Stay, Goto, Leave };

struct Step {
  Go go = Go::Default;
  int to = 0;
};
inline Step next() { return {Go::Next}; }
inline Step stay() { return {Go::Stay}; }
inline Step go_to(int n) { return {Go::Goto, n}; }
// A stop named in the screen's own enum of its stops (1 for the first added).
template <class Stop>
  requires std::is_enum_v<Stop>
Step go_to(Stop n) {
  return go_to(int(n));
}
inline Step leave() { return {Go::Leave}; }

// The message line of the add/change/delete forms for ACTION 1, 2 and 3.
std::string mode_message(int action);

// What a hot key (F6, F7, ...) did while a field was being edited.
enum class Hot { Ignored, Handled, Complete };

class Form {
 public:
  Form(Session& s, Window& w, std::string help_topic);

  // Adds a stop; returns its number (1 for the first added).
  int add(Field f);
  int add_stop() { return add(Field{}); }

  // Called when field n is completed with `key`, or when an invisible stop n is reached
  // (key is the key that led there: Esc when walking back, None on opening). Returning
  // Default means: Esc at the first stop leaves, anything else moves on.
  std::function<Step(int n, Key key)> rule;
  // Keys the editor does not know (F-keys but F1, PgUp, ...); the field stays current
  // unless the hook says Complete.
  std::function<Hot(int n, Key key)> hotkey;
  // Before every wait for a key (message lines and the like).
  std::function<void()> before_wait;

  // Draws every visible field with its value.
  void show();

  enum class End { Left, Quit };  // Left: a rule or the first stop ended it; Quit: Shift-Esc
  End run(int start = 1);

  int current() const { return cur_; }
  uint8_t field_attr = 0;   // colour of the fields (0: the window's colour, reversed)
  uint8_t active_attr = 0;  // colour of the field being edited

 private:
  enum class Edit { Completed, Back, EscBack, SweepAll, Quit };
  Edit edit(int n, Key& completing);
  Step apply_rule(int n, Key key);
  bool sweep(int from, End& end, bool& ended);
  void draw(int n, bool active);
  int visible_before(int n) const;

  Session& s_;
  Window& w_;
  std::string help_;
  std::vector<Field> fields_;  // index 0 is stop 1
  int cur_ = 1;
};

}  // namespace q
