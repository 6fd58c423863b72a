// The real terminal, through ncursesw: shows the 80 x 25 screen grid centred in the terminal
// and reads keys from it. This is the only module that touches the terminal, and there is
// at most one Terminal at a time.
#pragma once
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

struct screen;  // ncurses

namespace q {

// The program cannot run here (standard input is no terminal, a terminal type that cannot
// place the cursor): found before anything is drawn, and said in one line.
struct TerminalUnusable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Ctrl+Q while the terminal is too small for the screen: the user leaves the program from
// a screen they cannot see. Unwinds like the end of the program; nothing more is stored.
struct LeftFromNotice {};

class Terminal : public Keyboard {
 public:
  // Takes over the terminal; throws TerminalUnusable when it cannot.
  explicit Terminal(Screen& scr);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Key get() override;
  std::optional<Key> get_watching(const std::function<bool()>& changed) override;
  bool key_waiting() override;
  bool reports_shift_keys() const override;

  // Brings the terminal up to date with the screen grid, cursor and refusals, in one write.
  void present();

  // Gives the terminal back as the program found it. Does only async-signal-safe work
  // besides endwin, so a fatal-signal handler can call it; calling it again does nothing.
  static void restore();

 private:
  void start_curses();
  void take_the_tty();
  void ask_the_terminal();
  template <class Done>
  void read_until(Done done, std::chrono::milliseconds limit);
  std::optional<Key> next_key();
  void settle_keys();
  bool read_input(int timeout_ms);
  int wait_ms() const;
  void pass_idle_time();
  void adopt_new_size();
  bool fits() const;
  void draw_grid();
  void draw_cell(int row, int col, Cell cell);
  void flash(const Area& area);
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

  using Clock = std::chrono::steady_clock;

  Screen& scr_;
  struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, CloseFile> out_;  // where ncurses writes (see present)
  ::screen* term_ = nullptr;
  Palette palette_ = Palette::Mono;
  KeyDecoder dec_;
  PollPace pace_;
  sigset_t old_mask_{}, wait_mask_{};
  Clock::time_point last_tick_, last_present_;
  std::optional<Clock::time_point> flash_end_;  // a refusal's flash is showing until then
  uint64_t drawn_gen_ = 0;
  bool redraw_ = true;
  bool hidden_ = false;  // the terminal is too small: the notice shows instead of the screen
  int top_ = 0, left_ = 0;
};

}  // namespace q
