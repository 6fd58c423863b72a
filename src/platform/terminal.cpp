#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/cp437.h"
#include "platform/posix.h"

// Without ncurses' function-like macros (box, clear, scroll...): they clash with Screen's
// members.
#define NCURSES_NOMACROS
#include <curses.h>

namespace q {

namespace {

using Clock = std::chrono::steady_clock;

// Ask for keys terminals otherwise cannot tell apart (Shift+Enter, Shift+Esc): the kitty
// keyboard protocol and xterm's modifyOtherKeys; and take both back on the way out.
constexpr std::string_view REQUEST_KEYS = "\x1b[>1u\x1b[>4;1m";
constexpr std::string_view UNDO_KEYS = "\x1b[<u\x1b[>4m";

constexpr std::string_view TOO_SMALL =
    "QUILLORY needs a terminal of at least 80 x 25 - please enlarge it";

// While the program runs on without reading keys (a long print job polling for Esc), the
// terminal still shows its progress, this often at most.
constexpr auto BUSY_PRESENT_INTERVAL = std::chrono::milliseconds(50);

constexpr int FATAL_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT};

// State the signal handlers share with the Terminal.
volatile sig_atomic_t g_up = 0;       // the terminal is ours
volatile sig_atomic_t g_resized = 0;  // SIGWINCH came
int g_real_stderr = -1;               // stderr as it was, while we hold it
int g_held_stderr = -1;               // where stderr goes meanwhile
struct sigaction g_old_actions[std::size(FATAL_SIGNALS) + 1];

// Messages written to stderr while the screen is up would smear it, so they go to an
// unlinked temporary file and are passed on once the terminal is back.
void hold_stderr() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/quillory-stderr-XXXXXX";
  int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0)
    ::unlink(path.c_str());
  else
    fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  std::fflush(stderr);
  g_real_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  ::dup2(fd, STDERR_FILENO);
  g_held_stderr = fd;
}

void release_stderr() {
  if (g_real_stderr < 0) return;
  ::dup2(g_real_stderr, STDERR_FILENO);
  ::close(g_real_stderr);
  g_real_stderr = -1;
  char buf[4096];
  ssize_t n;
  ::lseek(g_held_stderr, 0, SEEK_SET);
  while ((n = ::read(g_held_stderr, buf, sizeof buf)) > 0)
    write_all(STDERR_FILENO, {buf, size_t(n)});
  ::close(g_held_stderr);
  g_held_stderr = -1;
}

extern "C" void on_fatal_signal(int sig) {
  Terminal::restore();
  // The handler was reset to the default on entry (SA_RESETHAND): raised again, the
  // signal ends the program as it would have without us.
  ::raise(sig);
}

extern "C" void on_resize(int) { g_resized = 1; }

// Installed before ncurses starts, so that it leaves these signals to us.
void install_signal_handlers() {
  struct sigaction sa{};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_fatal_signal;
  sa.sa_flags = SA_RESETHAND;
  for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i)
    sigaction(FATAL_SIGNALS[i], &sa, &g_old_actions[i]);
  sa.sa_handler = on_resize;
  sa.sa_flags = 0;
  sigaction(SIGWINCH, &sa, &g_old_actions[std::size(FATAL_SIGNALS)]);
}

void remove_signal_handlers() {
  for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i)
    sigaction(FATAL_SIGNALS[i], &g_old_actions[i], nullptr);
  sigaction(SIGWINCH, &g_old_actions[std::size(FATAL_SIGNALS)], nullptr);
}

// ncursesw draws the box and arrow glyphs only in a UTF-8 locale, and the keys are
// decoded as UTF-8. Only the character type is taken from the environment: numbers and
// dates in files and print jobs must not follow the user's locale.
void choose_utf8_ctype() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The curses colour of a DOS colour: DOS counts blue first, curses red; the bright eight
// follow the plain ones in both.
short curses_colour(int dos) {
  constexpr short plain[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return short(plain[dos & 7] + (dos & 8));
}

}  // namespace

Terminal::Terminal(Screen& scr) : scr_(scr) {
  choose_utf8_ctype();
  install_signal_handlers();
  term_ = newterm(nullptr, stdout, stdin);
  if (!term_) {
    remove_signal_handlers();
    const char* t = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal type '") + (t ? t : "") + "'");
  }
  g_up = 1;
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  keypad(stdscr, FALSE);  // the bytes go to our own decoder
  set_up_colours();

  // SIGWINCH stays blocked except while waiting for input, so a resize always wakes the wait.
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  sigprocmask(SIG_BLOCK, &winch, &old_mask_);
  wait_mask_ = old_mask_;
  sigdelset(&wait_mask_, SIGWINCH);

  // The first refresh enters the alternate screen; kitty keeps key modes per screen, so the
  // request comes after it. Some terminals print requests they do not know: clear after.
  refresh();
  write_all(STDOUT_FILENO, REQUEST_KEYS);
  clearok(curscr, TRUE);
  refresh();
  hold_stderr();
  last_tick_ = last_present_ = Clock::now();
}

Terminal::~Terminal() {
  restore();
  delscreen(term_);
  sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  remove_signal_handlers();
}

void Terminal::restore() {
  if (!g_up) return;
  g_up = 0;
  write_all(STDOUT_FILENO, UNDO_KEYS);
  endwin();
  release_stderr();
}

void Terminal::set_up_colours() {
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 256)
    palette_ = Palette::Sixteen;
  else if (COLOR_PAIRS >= 64)
    palette_ = Palette::Eight;
  else
    return;
  // Pair n is DOS attribute n (n < 64: foreground and background of eight colours each),
  // so pair 0, which curses reserves for the terminal's default colours, must be black on
  // black like attribute 0.
  assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  int pairs = palette_ == Palette::Sixteen ? 256 : 64;
  int width = palette_ == Palette::Sixteen ? 16 : 8;
  for (int n = 1; n < pairs; ++n) {
    int fg = n % width, bg = n / width;
    init_pair(short(n), curses_colour(fg), curses_colour(bg));
  }
}

Terminal::Look Terminal::look(uint8_t dos_attr) const {
  int fg = dos_attr & 15, bg = dos_attr >> 4;
  switch (palette_) {
    case Palette::Sixteen:
      return {A_NORMAL, short(dos_attr)};
    case Palette::Eight:
      return {fg & 8 ? A_BOLD : A_NORMAL, short((fg & 7) | (bg & 7) << 3)};
    case Palette::Mono:
      break;
  }
  // Screens stand on black or blue; any other background marks a highlight.
  bool highlight = (bg & 7) != BLACK && (bg & 7) != BLUE;
  return {(highlight ? A_REVERSE : A_NORMAL) | (fg & 8 ? A_BOLD : A_NORMAL), 0};
}

Key Terminal::get() {
  for (;;) {
    present();
    if (auto k = next_key()) return *k;
    if (!read_input(dec_.mid_sequence() ? KeyDecoder::ESC_DELAY_MS : -1)) pass_idle_time();
  }
}

bool Terminal::key_waiting() {
  while (read_input(0)) {
  }
  if (dec_.mid_sequence()) pass_idle_time();
  drop_unmappable();
  if (Clock::now() - last_present_ >= BUSY_PRESENT_INTERVAL) present();
  return dec_.has_key();
}

std::optional<Key> Terminal::next_key() {
  drop_unmappable();
  return dec_.pop();
}

// A typed character code page 437 lacks: beep, as for any refused key.
void Terminal::drop_unmappable() {
  while (dec_.has_key() && dec_.peek()->code == K::Unmappable) {
    dec_.pop();
    scr_.beep();
  }
}

// Waits up to timeout_ms (-1: no limit) for input and feeds what came to the decoder.
// False when nothing came (the time ran out, or a resize broke the wait).
bool Terminal::read_input(int timeout_ms) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  timespec ts{timeout_ms / 1000, long(timeout_ms % 1000) * 1000000};
  int ready = ::ppoll(&p, 1, timeout_ms < 0 ? nullptr : &ts, &wait_mask_);
  if (ready <= 0) return false;
  char buf[512];
  ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (n <= 0) throw std::runtime_error("the terminal has gone away");
  dec_.feed({buf, size_t(n)});
  last_tick_ = Clock::now();
  return true;
}

// Tells the decoder how long the input has been quiet, so a lone Esc becomes the key.
void Terminal::pass_idle_time() {
  auto now = Clock::now();
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - last_tick_).count();
  dec_.elapsed(int((us + 999) / 1000));
  last_tick_ = now;
}

void Terminal::present() {
  if (g_resized) adopt_new_size();
  int h, w;
  getmaxyx(stdscr, h, w);
  if (h < ROWS || w < COLS) {
    if (redraw_) draw_notice();
    curs_set(0);
  } else {
    if (redraw_ || scr_.generation() != drawn_gen_) draw_grid();
    place_cursor();
  }
  redraw_ = false;
  if (scr_.take_beep()) beep();
  refresh();
  last_present_ = Clock::now();
}

void Terminal::adopt_new_size() {
  g_resized = 0;
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  clearok(curscr, TRUE);
  redraw_ = true;
}

void Terminal::draw_grid() {
  int h, w;
  getmaxyx(stdscr, h, w);
  if (redraw_) erase();  // the margins around the grid
  top_ = (h - ROWS) / 2;
  left_ = (w - COLS) / 2;
  for (int r = 1; r <= ROWS; ++r) {
    for (int c = 1; c <= COLS; ++c) {
      const Cell& cell = std::as_const(scr_).at(r, c);
      wchar_t glyph[2] = {wchar_t(cp437_to_unicode(cell.ch)), L'\0'};
      Look l = look(cell.attr);
      cchar_t cc;
      setcchar(&cc, glyph, l.attrs, l.pair, nullptr);
      mvadd_wch(top_ + r - 1, left_ + c - 1, &cc);
    }
  }
  drawn_gen_ = scr_.generation();
}

void Terminal::draw_notice() {
  erase();
  Look l = look(attr(LIGHTGRAY, BLACK));
  attrset(l.attrs | COLOR_PAIR(l.pair));
  mvaddnstr(0, 0, TOO_SMALL.data(), int(TOO_SMALL.size()));
  attrset(A_NORMAL);
}

void Terminal::place_cursor() {
  if (!scr_.cursor_on()) {
    curs_set(0);
    return;
  }
  int r = std::clamp(scr_.cursor_row(), 1, ROWS), c = std::clamp(scr_.cursor_col(), 1, COLS);
  move(top_ + r - 1, left_ + c - 1);
  curs_set(scr_.insert_shape() ? 2 : 1);  // DOS showed insert mode with a block cursor
}

}  // namespace q
