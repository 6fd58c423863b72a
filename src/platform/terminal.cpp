#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "platform/posix.h"

// Without ncurses' function-like macros (box, clear, scroll...): they clash with Screen's
// members.
#define NCURSES_NOMACROS
#include <curses.h>

namespace q {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Ask for keys terminals otherwise cannot tell apart (Shift+Enter, Shift+Esc): the kitty
// keyboard protocol and xterm's modifyOtherKeys; and take both back on the way out.
constexpr std::string_view kRequestKeys = "\x1b[>1u\x1b[>4;1m";
constexpr std::string_view kUndoKeys = "\x1b[<u\x1b[>4m";
// Then ask whether they took: the kitty flags, the modifyOtherKeys level, and the primary
// device attributes, which every terminal answers, last, so that its answer closes the
// wait. A terminal that misreads a question as a colour change is set right by the reset.
constexpr std::string_view kAskKeys = "\x1b[?u\x1b[?4m\x1b[c\x1b[m";
constexpr auto kReplyWait = milliseconds(250);
// A terminal that honours the window-size request answers with a resize soon after.
constexpr auto kResizeWait = milliseconds(250);

// While the program runs on without reading keys (a long print job polling for Esc), the
// terminal still shows its progress, this often at most.
constexpr auto kBusyPresentInterval = milliseconds(50);
// How long a refusal's flash shows.
constexpr auto kFlashTime = milliseconds(150);

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT};

// State the signal handlers share with the Terminal.
volatile sig_atomic_t g_up = 0;       // the terminal is ours
volatile sig_atomic_t g_resized = 0;  // SIGWINCH came
int g_out = -1;                       // the memory file ncurses writes into
termios g_tty_modes{};                // the terminal's modes as we found them
int g_real_stderr = -1;               // stderr as it was, while we hold it
int g_held_stderr = -1;               // where stderr goes meanwhile
struct sigaction g_old_actions[std::size(kFatalSignals)], g_old_winch, g_old_tstp;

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

// ncurses writes into a memory file rather than the terminal, in pieces as it goes; this
// passes on what it wrote, in one write when it fits the buffer (a whole screen in colour
// is a few kilobytes), so the terminal never shows half an update. Safe in a signal handler.
void send_output() {
  static char buf[1 << 18];
  off_t at = 0;
  for (;;) {
    ssize_t n = ::pread(g_out, buf, sizeof buf, at);
    if (n <= 0) break;
    write_all(STDOUT_FILENO, {buf, size_t(n)});
    at += n;
    if (size_t(n) < sizeof buf) break;
  }
  if (at > 0 && ::ftruncate(g_out, 0) != 0) {
    // Nothing to be done: the next update is sent after the stale bytes, which were sent.
  }
}

// Bytes of our own (key protocol requests) go the same way, after what ncurses wrote.
void add_output(std::string_view bytes) { write_all(g_out, bytes); }

extern "C" void on_fatal_signal(int sig) {
  Terminal::restore();
  // The handler was reset to the default on entry (SA_RESETHAND): raised again, the
  // signal ends the program as it would have without us.
  ::raise(sig);
}

extern "C" void on_resize(int) { g_resized = 1; }

// Installed before ncurses starts, so that it leaves these signals to us. The terminal is in
// raw mode, so no key stops the program; a stop sent from outside is ignored rather than
// leaving the terminal in our modes.
void install_signal_handlers() {
  struct sigaction sa{};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_fatal_signal;
  sa.sa_flags = SA_RESETHAND;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &sa, &g_old_actions[i]);
  sa.sa_handler = on_resize;
  sa.sa_flags = 0;
  sigaction(SIGWINCH, &sa, &g_old_winch);
  sa.sa_handler = SIG_IGN;
  sigaction(SIGTSTP, &sa, &g_old_tstp);
}

void remove_signal_handlers() {
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &g_old_actions[i], nullptr);
  sigaction(SIGWINCH, &g_old_winch, nullptr);
  sigaction(SIGTSTP, &g_old_tstp, nullptr);
}

// ncursesw draws the box and arrow glyphs only in a UTF-8 locale, and the keys are
// decoded as UTF-8. Only the character type is taken from the environment: numbers and
// dates in files and print jobs must not follow the user's locale.
void choose_utf8_ctype() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

std::string terminal_type() {
  const char* t = std::getenv("TERM");
  return t ? t : "";
}

// The curses colour of a DOS colour: DOS counts blue first, curses red; the bright eight
// follow the plain ones in both.
short curses_colour(int dos) {
  constexpr short plain[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return short(plain[dos & 7] + (dos & 8));
}

// The terminal's size as ncurses knows it.
int term_rows() { return getmaxy(stdscr); }
int term_cols() { return getmaxx(stdscr); }

// A refusal flashes in the colours swapped.
uint8_t swapped(uint8_t a) { return uint8_t((a & 0x0F) << 4 | a >> 4); }

// The window-size request of xterm, which many terminals honour.
std::string ask_for_size(int rows, int cols) {
  return "\x1b[8;" + std::to_string(std::max(rows, kScreenRows)) + ";" +
         std::to_string(std::max(cols, kScreenCols)) + "t";
}

}  // namespace

Terminal::Terminal(Screen& scr) : scr_(scr) {
  if (!::isatty(STDIN_FILENO)) throw TerminalUnusable("standard input is not a terminal");
  if (!::isatty(STDOUT_FILENO)) throw TerminalUnusable("standard output is not a terminal");
  choose_utf8_ctype();
  start_curses();
  take_the_tty();
  set_up_colours();
  adopt_new_size();
  ask_the_terminal();
  hold_stderr();
  last_tick_ = last_present_ = Clock::now();
}

// ncurses draws into a memory file; nothing reaches the terminal before the checks passed.
void Terminal::start_curses() {
  Fd fd(::memfd_create("quillory-screen", MFD_CLOEXEC));
  if (!fd || ::fcntl(fd.get(), F_SETFL, O_APPEND) != 0)
    throw TerminalUnusable("cannot make the screen buffer: " + errno_text(errno));
  out_.reset(::fdopen(fd.get(), "a"));
  if (!out_) throw TerminalUnusable("cannot make the screen buffer: " + errno_text(errno));
  g_out = fd.release();
  std::setvbuf(out_.get(), nullptr, _IONBF, 0);

  install_signal_handlers();
  auto give_up = [&](const std::string& why) {
    if (term_) delscreen(term_);
    remove_signal_handlers();
    out_.reset();
    g_out = -1;
    throw TerminalUnusable("the terminal type '" + terminal_type() + "' " + why);
  };
  term_ = newterm(nullptr, out_.get(), stdin);
  if (!term_) give_up("is not known");
  const char* cup = tigetstr("cup");
  if (!cup || cup == reinterpret_cast<char*>(-1)) give_up("cannot place the cursor");
  // The keys are read by our own decoder, never by ncurses, which would otherwise look for
  // typed-ahead keys while it draws.
  typeahead(-1);
  nonl();
  // Until its first endwin, ncurses 6.4 flushes after every cursor move: a dozen writes for
  // one page. Suspended once before anything is drawn, it writes an update whole.
  endwin();
  if (::ftruncate(g_out, 0) != 0) throw TerminalUnusable("cannot clear the screen buffer");
}

// The terminal's modes, as ncurses would set them for raw input: no echo, no signals from
// keys, no flow control (Ctrl+S and Ctrl+Q are keys here), CR and LF left as they are.
void Terminal::take_the_tty() {
  if (::tcgetattr(STDIN_FILENO, &g_tty_modes) != 0)
    throw TerminalUnusable("cannot read the terminal's modes: " + errno_text(errno));
  termios raw = g_tty_modes;
  raw.c_iflag &= ~tcflag_t(IXON | IXOFF | BRKINT | PARMRK | ISTRIP | ICRNL | INLCR | IGNCR);
  raw.c_oflag &= ~tcflag_t(ONLCR | TABDLY);
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  g_up = 1;

  // SIGWINCH stays blocked except while waiting for input, so a resize always wakes the wait.
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  sigprocmask(SIG_BLOCK, &winch, &old_mask_);
  wait_mask_ = old_mask_;
  sigdelset(&wait_mask_, SIGWINCH);
}

// The first update enters the alternate screen; kitty keeps key modes per screen, so the
// key requests come after it, with the questions whether they took. A terminal smaller
// than the screen is asked to grow. Some terminals print requests they do not know: the
// screen is cleared after.
void Terminal::ask_the_terminal() {
  refresh();
  add_output(kRequestKeys);
  add_output(kAskKeys);
  const bool small = !fits();
  if (small) add_output(ask_for_size(term_rows(), term_cols()));
  send_output();
  read_until([&] { return dec_.replies().attributes; }, kReplyWait);
  if (small) read_until([] { return g_resized != 0; }, kResizeWait);
  clearok(curscr, TRUE);
  redraw_ = true;
}

// Reads what the terminal sends (keys typed meanwhile stay queued) until `done` or the time
// is up.
template <class Done>
void Terminal::read_until(Done done, milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    auto left = std::chrono::ceil<milliseconds>(end - Clock::now()).count();
    if (left <= 0) return;
    read_input(int(left));
  }
}

Terminal::~Terminal() {
  restore();
  delscreen(term_);
  sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  remove_signal_handlers();
  out_.reset();
  g_out = -1;
}

void Terminal::restore() {
  if (!g_up) return;
  g_up = 0;
  add_output(kUndoKeys);
  endwin();
  send_output();
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_tty_modes);
  release_stderr();
}

bool Terminal::reports_shift_keys() const {
  return dec_.replies().kitty_keys || dec_.replies().other_keys;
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
  bool highlight = (bg & 7) != kBlack && (bg & 7) != kBlue;
  return {(highlight ? A_REVERSE : A_NORMAL) | (fg & 8 ? A_BOLD : A_NORMAL), 0};
}

Key Terminal::get() { return *get_watching({}); }

std::optional<Key> Terminal::get_watching(const std::function<bool()>& changed) {
  Clock::time_point look = Clock::now() + kWatchInterval;
  for (;;) {
    settle_keys();  // a repaint or a refusal among the keys shows before the next key acts
    present();
    if (auto k = next_key()) return *k;
    int ms = wait_ms();
    if (changed) {
      if (Clock::now() >= look) {
        if (changed()) return std::nullopt;
        look = Clock::now() + kWatchInterval;
      }
      const int until_look = int(std::max<long>(
          std::chrono::ceil<milliseconds>(look - Clock::now()).count(), 1));
      ms = ms < 0 ? until_look : std::min(ms, until_look);
    }
    if (!read_input(ms)) pass_idle_time();
  }
}

// The terminal is looked at by the clock, not at every call: a long run asks before every
// name. An Esc that came needs only the clock to become the key.
bool Terminal::key_waiting() {
  if (dec_.mid_sequence()) pass_idle_time();
  if (pace_.due()) {
    while (read_input(0)) {
    }
    settle_keys();
    if (redraw_ || Clock::now() - last_present_ >= kBusyPresentInterval) present();
  }
  settle_keys();
  return dec_.has_key();
}

std::optional<Key> Terminal::next_key() {
  std::optional<Key> k = dec_.pop();
  if (k && hidden_) throw LeftFromNotice{};  // only Ctrl+Q is left while hidden
  return k;
}

// Keys for the terminal itself, and keys that must not act, are taken here and never
// reach the program: Ctrl+L repaints, a character code page 437 lacks is refused, and
// while the screen cannot be seen every key but Ctrl+Q (leave) is dropped.
void Terminal::settle_keys() {
  while (std::optional<Key> k = dec_.peek()) {
    if (k->code == K::Redraw) {
      clearok(curscr, TRUE);
      redraw_ = true;
    } else if (hidden_) {
      if (k->code == K::ShiftEsc) return;
    } else if (k->code == K::Unmappable) {
      scr_.beep();
    } else {
      return;
    }
    dec_.pop();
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

// How long get() waits for input: for ever, but no longer than an unfinished sequence's
// Esc delay or a flash still showing.
int Terminal::wait_ms() const {
  int ms = dec_.mid_sequence() ? KeyDecoder::kEscDelayMs : -1;
  if (flash_end_) {
    auto left = std::chrono::ceil<milliseconds>(*flash_end_ - Clock::now()).count();
    int flash_ms = int(std::max<long>(left, 1));
    ms = ms < 0 ? flash_ms : std::min(ms, flash_ms);
  }
  return ms;
}

// Tells the decoder how long the input has been quiet, in whole milliseconds, so a lone
// Esc becomes the key; the part of a millisecond left over counts next time.
void Terminal::pass_idle_time() {
  auto ms = std::chrono::duration_cast<milliseconds>(Clock::now() - last_tick_);
  if (ms.count() <= 0) return;
  dec_.elapsed(int(ms.count()));
  last_tick_ += ms;
}

void Terminal::present() {
  if (g_resized) adopt_new_size();
  hidden_ = !fits();
  std::optional<Area> refused = scr_.take_refusal();
  if (hidden_) {
    if (redraw_) draw_notice();
    curs_set(0);
  } else {
    const bool flash_over = flash_end_ && Clock::now() >= *flash_end_;
    if (redraw_ || flash_over || scr_.generation() != drawn_gen_) draw_grid();
    if (refused) flash(*refused);
    place_cursor();
  }
  if (refused) beep();
  redraw_ = false;
  refresh();
  send_output();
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

bool Terminal::fits() const { return term_rows() >= kScreenRows && term_cols() >= kScreenCols; }

void Terminal::draw_grid() {
  if (redraw_) erase();  // the margins around the grid
  top_ = (term_rows() - kScreenRows) / 2;
  left_ = (term_cols() - kScreenCols) / 2;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) draw_cell(r, c, std::as_const(scr_).at(r, c));
  drawn_gen_ = scr_.generation();
  flash_end_.reset();
}

void Terminal::draw_cell(int row, int col, Cell cell) {
  if (cell.ch == kWideTail) return;  // drawn with the wide character before it
  wchar_t glyph[2] = {wchar_t(cell.ch), L'\0'};
  Look l = look(cell.attr);
  cchar_t cc;
  setcchar(&cc, glyph, l.attrs, l.pair, nullptr);
  mvadd_wch(top_ + row - 1, left_ + col - 1, &cc);
}

// A refusal shows for a moment in swapped colours; get() and the busy check put the cells
// back once the time is up, without holding up the next key.
void Terminal::flash(const Area& area) {
  for (int r = area.top; r < area.top + area.rows; ++r)
    for (int c = area.left; c < area.left + area.cols; ++c)
    {
      Cell cell = std::as_const(scr_).at(r, c);
      cell.attr = swapped(cell.attr);
      draw_cell(r, c, cell);
    }
  flash_end_ = Clock::now() + kFlashTime;
}

// What to do about a terminal too small for the screen, line by line, each short enough
// for a small terminal.
void Terminal::draw_notice() {
  const std::string lines[] = {
      "QUILLORY needs a terminal of at least 80 x 25;",
      "this one is " + std::to_string(term_cols()) + " x " + std::to_string(term_rows()) + ".",
      "",
      "Make the window larger (drag its edge, or use",
      "the terminal's size setting), or start the",
      "terminal with 25 rows:  xterm -geometry 80x25",
      "In tmux the status line takes a row: give the",
      "pane 25 with  tmux set status off  or, in a",
      "split window,  tmux resize-pane -y 25",
      "",
      "Ctrl+Q leaves QUILLORY at once; what is not",
      "stored yet is dropped.",
  };
  erase();
  Look l = look(attr(kLightGray, kBlack));
  attrset(l.attrs | COLOR_PAIR(l.pair));
  for (int i = 0; i < int(std::size(lines)) && i < term_rows(); ++i)
    mvaddnstr(i, 0, lines[i].data(), std::min(int(lines[i].size()), term_cols()));
  attrset(A_NORMAL);
}

void Terminal::place_cursor() {
  if (!scr_.cursor_on()) {
    curs_set(0);
    return;
  }
  int r = std::clamp(scr_.cursor_row(), 1, kScreenRows), c = std::clamp(scr_.cursor_col(), 1, kScreenCols);
  move(top_ + r - 1, left_ + c - 1);
  curs_set(scr_.insert_shape() ? 2 : 1);  // DOS showed insert mode with a block cursor
}

}  // namespace q
