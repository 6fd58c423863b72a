// The real terminal, through ncursesw: shows the 80 x 25 screen grid centred in the terminal
// and reads keys from it. This is the only module that touches the terminal, and there is
// at most one Terminal at a time.
#pragma once
#include <signal.h>

#include <chrono>
#include <optional>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

struct screen;  // ncurses

namespace q {

class Terminal : public Keyboard {
 public:
  // Takes over the terminal; throws std::runtime_error when it cannot.
  explicit Terminal(Screen& scr);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Key get() override;
  bool key_waiting() override;

  // Brings the terminal up to date with the screen grid, cursor and beep.
  void present();

  // Gives the terminal back as the program found it. Does only async-signal-safe work
  // besides endwin, so a fatal-signal handler can call it; calling it again does nothing.
  static void restore();

 private:
  std::optional<Key> next_key();
  void drop_unmappable();
  bool read_input(int timeout_ms);
  void pass_idle_time();
  void adopt_new_size();
  void draw_grid();
  void draw_notice();
  void place_cursor();

  // How DOS colours reach this terminal: 16 colours, 8 colours with bold for the bright
  // foregrounds, or none (reverse video for highlights).
  enum class Palette { Sixteen, Eight, Mono };
  struct Look {
    unsigned attrs;  // curses attributes
    short pair;      // curses colour pair
  };
  void set_up_colours();
  Look look(uint8_t dos_attr) const;

  Screen& scr_;
  ::screen* term_ = nullptr;
  Palette palette_ = Palette::Mono;
  KeyDecoder dec_;
  sigset_t old_mask_{}, wait_mask_{};
  std::chrono::steady_clock::time_point last_tick_, last_present_;
  uint64_t drawn_gen_ = 0;
  bool redraw_ = true;
  int top_ = 0, left_ = 0;
};

}  // namespace q
