// The keyboard as the program sees it.
#pragma once
#include <chrono>
#include <functional>
#include <optional>

#include "platform/keys.h"

namespace q {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Wait for the next key. The screen is brought up to date first.
  virtual Key get() = 0;
  // The same, but while no key comes `changed` is asked about every kWatchInterval; no key
  // when it said yes, so that the screen can show what changed and wait again. A keyboard
  // nobody watches (a script of a job, a benchmark) simply waits.
  static constexpr std::chrono::milliseconds kWatchInterval{500};
  virtual std::optional<Key> get_watching(const std::function<bool()>& changed) {
    (void)changed;
    return get();
  }
  // Is a key waiting? Never waits; never takes the key.
  virtual bool key_waiting() = 0;
  // Does the terminal report Shift+Enter and Shift+Esc? When not, only Ctrl+S and Ctrl+Q
  // give Update and Quit.
  virtual bool reports_shift_keys() const { return true; }
};

// How often the "key waiting?" check of a long run really asks the terminal. A run asks
// before every name, and a system call per name would cost more than the name; nobody
// notices an Esc seen 25 ms late.
class PollPace {
 public:
  static constexpr std::chrono::milliseconds kInterval{25};
  // True when the interval has passed since it last said so (and the first time).
  bool due() {
    auto now = std::chrono::steady_clock::now();
    if (now < next_) return false;
    next_ = now + kInterval;
    return true;
  }

 private:
  std::chrono::steady_clock::time_point next_{};
};

}  // namespace q
