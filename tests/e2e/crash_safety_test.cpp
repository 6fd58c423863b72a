// The real program killed (SIGKILL) while it stores: in the name form, on a category save, in
// the middle of a long import and while it rewrites the setup record. Afterwards the three
// files open cleanly, SQLite finds nothing wrong, every change the screen had confirmed is on
// file and no record is half-written. Some kills land at a random moment, some exactly while a
// transaction's pages are appended to the write-ahead log beside the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <thread>

#include "data/text.h"
#include "store/sqlite_util.h"
#include "exchange/import_run.h"
#include "support/harness.h"
#include "support/pty.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PtyProgram;
using test::TempDir;
using test::numbered;

// What the terminal shows: the program's output played on an 80 x 25 grid. ncurses sends
// only the cells that change ("# Added: 2" arrives as a cursor move and "2"), so the text a
// person reads can only be had by keeping the whole screen. Handles what ncurses sends for
// xterm: cursor moves, erasing, inserting and deleting, scrolling regions, UTF-8.
class TermScreen {
 public:
  static constexpr int kRows = 25, kCols = 80;

  TermScreen() { erase_rows(0, kRows); }

  void feed(std::string_view bytes) {
    for (char c : bytes) put(uint8_t(c));
  }

  std::string row(int r) const {  // 1-based, as UTF-8
    std::string s;
    for (const std::string& c : cells_[size_t(r - 1)]) s += c;
    return s;
  }
  bool shows(std::string_view text) const {
    for (int r = 1; r <= kRows; ++r)
      if (row(r).find(text) != std::string::npos) return true;
    return false;
  }
  std::string dump() const {
    std::string s;
    for (int r = 1; r <= kRows; ++r) s += row(r) + "\n";
    return s;
  }

 private:
  enum class State { Text, Esc, EscArgument, Csi, Osc, OscEsc };

  void put(uint8_t b) {
    switch (state_) {
      case State::Text: return text(b);
      case State::Esc: return escape(b);
      case State::EscArgument: state_ = State::Text; return;  // ESC ( B and the like
      case State::Csi:
        if (b >= 0x20 && b <= 0x3F) params_ += char(b);
        else if (b >= 0x40 && b <= 0x7E) {
          control_sequence(char(b));
          state_ = State::Text;
        }
        return;
      case State::Osc:
        if (b == 0x07) state_ = State::Text;
        else if (b == 0x1B) state_ = State::OscEsc;
        return;
      case State::OscEsc: state_ = b == '\\' ? State::Text : State::Osc; return;
    }
  }

  void text(uint8_t b) {
    if (utf8_left_ > 0 && (b & 0xC0) == 0x80) {
      utf8_ += char(b);
      if (--utf8_left_ == 0) print(utf8_);
      return;
    }
    utf8_left_ = 0;
    if (b == 0x1B) {
      state_ = State::Esc;
    } else if (b < 0x20 || b == 0x7F) {
      control(b);
    } else if (b < 0x80) {
      print(std::string(1, char(b)));
    } else if (b >= 0xC0) {
      utf8_ = std::string(1, char(b));
      utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    }
  }

  void escape(uint8_t b) {
    state_ = State::Text;
    switch (b) {
      case '[': params_.clear(); state_ = State::Csi; break;
      case ']': state_ = State::Osc; break;
      case '(': case ')': case '*': case '+': case '#': state_ = State::EscArgument; break;
      case '7': saved_ = {row_, col_}; break;
      case '8': move_to(saved_[0], saved_[1]); break;
      case 'D': line_feed(); break;
      case 'E': col_ = 0; line_feed(); break;
      case 'M': reverse_index(); break;
      default: break;
    }
  }

  void control(uint8_t b) {
    wrap_pending_ = false;
    switch (b) {
      case '\r': col_ = 0; break;
      case '\n': case '\v': case '\f': line_feed(); break;
      case '\b': if (col_ > 0) --col_; break;
      case '\t': col_ = std::min(kCols - 1, (col_ / 8 + 1) * 8); break;
      default: break;
    }
  }

  void control_sequence(char final) {
    if (!params_.empty() && std::string_view("?<>=").find(params_[0]) != std::string_view::npos) {
      if (params_ == "?7h") autowrap_ = true;
      if (params_ == "?7l") autowrap_ = false;
      return;  // other private modes change no cell
    }
    std::vector<int> p;
    size_t start = 0;
    for (;;) {
      size_t end = params_.find(';', start);
      std::string one = params_.substr(start, end - start);
      p.push_back(one.empty() ? 0 : std::atoi(one.c_str()));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    auto arg = [&](size_t i, int dflt) { return i < p.size() && p[i] > 0 ? p[i] : dflt; };
    const int n = arg(0, 1);
    switch (final) {
      case 'H': case 'f': move_to(arg(0, 1) - 1, arg(1, 1) - 1); break;
      case 'A': move_to(row_ - n, col_); break;
      case 'B': move_to(row_ + n, col_); break;
      case 'C': move_to(row_, col_ + n); break;
      case 'D': move_to(row_, col_ - n); break;
      case 'E': move_to(row_ + n, 0); break;
      case 'F': move_to(row_ - n, 0); break;
      case 'G': case '`': move_to(row_, n - 1); break;
      case 'd': move_to(n - 1, col_); break;
      case 'J': erase_display(p[0]); break;
      case 'K': erase_line(p[0]); break;
      case 'X': erase_cells(row_, col_, col_ + n); break;
      case '@': shift_cells(n); break;
      case 'P': shift_cells(-n); break;
      case 'L': if (row_ >= top_ && row_ <= bottom_) scroll(row_, bottom_, -n); break;
      case 'M': if (row_ >= top_ && row_ <= bottom_) scroll(row_, bottom_, n); break;
      case 'S': scroll(top_, bottom_, n); break;
      case 'T': scroll(top_, bottom_, -n); break;
      case 'b': for (int i = 0; i < n && !last_.empty(); ++i) print(last_); break;
      case 'r':
        top_ = arg(0, 1) - 1;
        bottom_ = std::min(arg(1, kRows), kRows) - 1;
        move_to(0, 0);
        break;
      default: break;  // colours, modes, window reports: no cell changes
    }
  }

  void print(const std::string& cell) {
    if (wrap_pending_) {
      wrap_pending_ = false;
      col_ = 0;
      line_feed();
    }
    cells_[size_t(row_)][size_t(col_)] = cell;
    last_ = cell;
    if (col_ < kCols - 1) ++col_;
    else wrap_pending_ = autowrap_;
  }

  void move_to(int r, int c) {
    wrap_pending_ = false;
    row_ = std::clamp(r, 0, kRows - 1);
    col_ = std::clamp(c, 0, kCols - 1);
  }

  void line_feed() {
    if (row_ == bottom_) scroll(top_, bottom_, 1);
    else if (row_ < kRows - 1) ++row_;
  }
  void reverse_index() {
    if (row_ == top_) scroll(top_, bottom_, -1);
    else if (row_ > 0) --row_;
  }

  // Moves rows first..last up by n (down when n < 0); rows coming in are blank.
  void scroll(int first, int last, int n) {
    const int height = last - first + 1;
    if (height <= 0) return;
    n = std::clamp(n, -height, height);
    if (n > 0) {
      for (int r = first; r + n <= last; ++r) cells_[size_t(r)] = cells_[size_t(r + n)];
      erase_rows(last - n + 1, last + 1);
    } else if (n < 0) {
      for (int r = last; r + n >= first; --r) cells_[size_t(r)] = cells_[size_t(r + n)];
      erase_rows(first, first - n);
    }
  }

  void erase_rows(int from, int to) {
    for (int r = from; r < to; ++r) erase_cells(r, 0, kCols);
  }
  void erase_cells(int r, int from, int to) {
    for (int c = std::max(from, 0); c < std::min(to, kCols); ++c) cells_[size_t(r)][size_t(c)] = " ";
  }
  void erase_display(int how) {
    if (how == 0) {
      erase_cells(row_, col_, kCols);
      erase_rows(row_ + 1, kRows);
    } else if (how == 1) {
      erase_rows(0, row_);
      erase_cells(row_, 0, col_ + 1);
    } else {
      erase_rows(0, kRows);
    }
  }
  void erase_line(int how) {
    if (how == 0) erase_cells(row_, col_, kCols);
    else if (how == 1) erase_cells(row_, 0, col_ + 1);
    else erase_cells(row_, 0, kCols);
  }
  // Inserts n blanks at the cursor (n > 0) or deletes -n cells there; the rest of the row
  // moves along.
  void shift_cells(int n) {
    auto& line = cells_[size_t(row_)];
    if (n > 0) {
      for (int c = kCols - 1; c >= col_; --c) line[size_t(c)] = c - n >= col_ ? line[size_t(c - n)] : " ";
    } else {
      for (int c = col_; c < kCols; ++c) line[size_t(c)] = c - n < kCols ? line[size_t(c - n)] : " ";
    }
  }

  std::array<std::array<std::string, kCols>, kRows> cells_;
  int row_ = 0, col_ = 0, top_ = 0, bottom_ = kRows - 1;
  std::array<int, 2> saved_{0, 0};
  bool wrap_pending_ = false, autowrap_ = true;
  State state_ = State::Text;
  std::string params_, utf8_, last_;
  int utf8_left_ = 0;
};

// The real program in a pseudo-terminal, with the screen as a person sees it.
class Running {
 public:
  explicit Running(const fs::path& dir) : p_(QUILLORY_BIN, dir) {}

  void send(const std::string& keys) { p_.send(keys); }

  // Reads the program's output for a while (so it never blocks writing) and brings the
  // screen up to date.
  void pump(std::chrono::milliseconds t) {
    p_.wait_for("\x01never\x01", t);
    catch_up();
  }

  bool wait_until(const std::function<bool(const TermScreen&)>& ready,
                  std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    catch_up();
    while (!ready(screen_)) {
      if (std::chrono::steady_clock::now() >= end) return false;
      pump(20ms);
    }
    return true;
  }
  bool wait_for(std::string_view text, std::chrono::milliseconds limit = 10s) {
    return wait_until([&](const TermScreen& s) { return s.shows(text); }, limit);
  }

  // Kills the program with SIGKILL (again, if a watcher already did). True when it died of
  // SIGKILL, that is, it was still running. The screen then shows what it last drew.
  bool kill() {
    p_.signal(SIGKILL);
    const int status = p_.wait_exit(5s);
    catch_up();
    return status == 128 + SIGKILL;
  }

  pid_t pid() const { return p_.pid(); }
  const TermScreen& screen() const { return screen_; }

 private:
  void catch_up() {
    const std::string& out = p_.output();
    screen_.feed(std::string_view(out).substr(fed_));
    fed_ = out.size();
  }
  PtyProgram p_;
  TermScreen screen_;
  size_t fed_ = 0;
};

// The moments a kill can land in a store's transaction (write-ahead log, synchronous=FULL):
// any, or the moment the log beside the file grows, while a transaction's pages are appended
// to it and before its commit frame is synced.
enum class Moment { Random, LogGrowing };

uintmax_t log_size(const fs::path& database) {
  std::error_code ec;
  const uintmax_t n = fs::file_size(database.string() + "-wal", ec);
  return ec ? 0 : n;
}

// Kills a process, from a thread of its own, the moment a database's log grows past the size
// it had when the watch began (and `after` later). Gives up at `limit`.
class KillAtLogGrowth {
 public:
  KillAtLogGrowth(pid_t pid, const fs::path& database, std::chrono::milliseconds after,
                  std::chrono::milliseconds limit)
      : thread_([=, this, from = log_size(database)] {
          const auto end = std::chrono::steady_clock::now() + limit;
          while (std::chrono::steady_clock::now() < end) {
            if (log_size(database) > from) {
              std::this_thread::sleep_for(after);
              ::kill(pid, SIGKILL);
              fired_ = true;
              return;
            }
          }
        }) {}
  ~KillAtLogGrowth() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  bool fired() const { return fired_; }

 private:
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

// Rounds of kills: a random moment, then the log being written until a kill has landed there
// (the machine is shared, so the one thread may come late), at least 3 rounds, at most 8.
Moment moment_of_round(int round) { return round == 0 ? Moment::Random : Moment::LogGrowing; }
bool another_round(int round, int caught) { return round < 3 || (caught == 0 && round < 8); }

// Sends a burst of keys and kills the program part-way through it: after a random pause, or
// at a moment of a database's transaction. True when the kill found the program running;
// `caught` counts a kill that landed while the log was written.
bool kill_during(Running& p, const std::string& burst, Moment m, const fs::path& database,
                 std::mt19937& rng, int& caught) {
  if (m == Moment::Random) {
    p.send(burst);
    p.pump(std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 300)(rng)));
    return p.kill();
  }
  KillAtLogGrowth watcher(p.pid(), database, 0ms, 5s);
  p.send(burst);
  p.wait_until([&](const TermScreen&) { return watcher.fired(); }, 5s);
  watcher.join();
  caught += watcher.fired();
  return p.kill() || watcher.fired();
}

// ---- the files after a kill -----------------------------------------------------------------

struct Sql {
  explicit Sql(const fs::path& file) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    db.reset(raw);
  }
  std::vector<std::string> column(const std::string& query) {
    std::vector<std::string> out;
    sql::Stmt st = sql::prepare(db.get(), query);
    if (!st) return {"cannot run: " + query + ": " + sqlite3_errmsg(db.get())};
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
      const void* p = sqlite3_column_blob(st.get(), 0);
      out.emplace_back(p ? static_cast<const char*>(p) : "", size_t(sqlite3_column_bytes(st.get(), 0)));
    }
    return out;
  }
  std::string one(const std::string& query) {
    std::vector<std::string> v = column(query);
    return v.empty() ? "" : v[0];
  }
  sql::Db db;
};

// The header's file format bytes (offsets 18 and 19): 1 for a rollback journal, 2 for WAL.
std::string journal_kind(const fs::path& file) {
  std::ifstream f(file, std::ios::binary);
  char h[20] = {};
  f.read(h, sizeof h);
  return h[18] == 1 && h[19] == 1 ? "rollback" : h[18] == 2 && h[19] == 2 ? "wal" : "unknown";
}

// A condition on every row: each field its full width, as bytes.
std::string whole_records_check(const std::vector<std::pair<std::string, size_t>>& widths) {
  std::string cond;
  for (const auto& [column, width] : widths)
    cond += (cond.empty() ? "" : " OR ") + ("typeof(" + column + ")<>'blob' OR length(" + column +
                                            ")<>" + std::to_string(width));
  return cond;
}

// What must hold after any kill: the program's own start-up opens the three files (recovering
// the log the kill left); SQLite's integrity check is clean; every field of every record is
// its full width; the kept count of names equals a walk of each order; the files stay in WAL.
void expect_whole_files(const fs::path& dir) {
  for (const char* f : {"NAMES.DAT", "CATS.DAT"}) EXPECT_EQ(journal_kind(dir / f), "wal") << f;
  {
    DataFiles files;
    auto failure = open_data(files, dir);
    ASSERT_FALSE(failure.has_value()) << *failure;
    for (Order o : {Order::Name, Order::Zip}) {
      files.names->set_order(o);
      int64_t walked = 0;
      NameRec r;
      while (files.names->next(r)) ++walked;
      EXPECT_EQ(files.names->error(), "");
      EXPECT_EQ(walked, files.names->count()) << "order " << int(o);
    }
  }
  for (const char* f : {"NAMES.DAT", "CATS.DAT"}) {
    // The last program to close a file copies its log into it and deletes the log.
    EXPECT_FALSE(fs::exists(dir / (std::string(f) + "-wal"))) << f << ": the log was not taken in";
    EXPECT_EQ(Sql(dir / f).one("PRAGMA integrity_check"), "ok") << f;
  }
  // Names are stored without trailing blanks, each field no wider than on screen; the
  // category rows say exactly which codes each name carries.
  std::string names_broken;
  for (const NameField& f : kNameFields)
    names_broken += (names_broken.empty() ? "" : " OR ") +
                    (f.text ? "typeof(" + std::string(f.name) + ")<>'blob' OR length(" + f.name +
                                  ")>" + std::to_string(f.width) + " OR substr(" + f.name +
                                  ",-1)=x'20'"
                            : "typeof(" + std::string(f.name) + ")<>'integer'");
  Sql names(dir / "NAMES.DAT");
  EXPECT_EQ(names.one("SELECT count(*) FROM names WHERE " + names_broken), "0");
  const std::string carried =
      "SELECT * FROM (WITH k(i) AS (VALUES(1),(2),(3),(4),(5),(6),(7),(8))"
      " SELECT substr(NAM_CATS,i,1) AS c, id FROM names, k WHERE i <= length(NAM_CATS) AND c <> x'20')";
  EXPECT_EQ(names.one("SELECT count(*) FROM (" + carried + " EXCEPT SELECT code, id FROM cat_id)"), "0");
  EXPECT_EQ(names.one("SELECT count(*) FROM (SELECT code, id FROM cat_id EXCEPT " + carried + ")"), "0");
  EXPECT_EQ(names.one("SELECT n FROM names_count"), names.one("SELECT count(*) FROM names"));
  const CatRec c;
  EXPECT_EQ(Sql(dir / "CATS.DAT").one("SELECT count(*) FROM cats WHERE " +
                                      whole_records_check({{"CAT_CODE", c.CAT_CODE.size()},
                                                           {"CAT_DESC", c.CAT_DESC.size()}})),
            "0");
  EXPECT_EQ(fs::file_size(dir / "SETUP.DAT"), kSetupSize);
}

// The last names on file in the order they were added.
std::vector<std::string> last_names(const fs::path& dir) {
  std::vector<std::string> v = Sql(dir / "NAMES.DAT").column("SELECT NAM_LAST FROM names ORDER BY id");
  for (auto& s : v) s = clip(s);
  return v;
}

// "# Added: 12" at the name form's top left: how many names it has confirmed.
int added_on_screen(const TermScreen& s) {
  std::smatch m;
  const std::string row = s.row(2);
  return std::regex_search(row, m, std::regex("# Added: ([0-9]+)")) ? std::stoi(m[1]) : 0;
}

constexpr const char* kIns = "\x1b[2~";
constexpr const char* kUpdate = "\x13";  // Ctrl+S: Shift+Enter

// ---- the name form ----------------------------------------------------------------------------

// Names are added one after another in the name form; a few are confirmed one at a time, then
// a burst is typed and the program killed part-way: at a random moment, or while a name's
// pages are appended to the log. Each round starts the program again on what the last one
// left.
TEST(CrashSafety, KillInTheNameFormKeepsEveryConfirmedName) {
  TempDir dir;
  test::make_data_files(dir.path());
  const fs::path file = dir.path() / "NAMES.DAT";
  std::mt19937 rng(7);
  int caught = 0;
  for (int round = 0; another_round(round, caught); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int before = int(last_names(dir.path()).size());
    Running p(dir.path());
    ASSERT_TRUE(p.wait_for("(Esc to Quit)")) << p.screen().dump();
    p.send(std::string("N\r") + kIns);
    ASSERT_TRUE(p.wait_for("Update Name")) << p.screen().dump();
    int typed = before;
    auto type_name = [&] { return "\r\r" + numbered("NAME", ++typed) + kUpdate; };
    for (int i = 1; i <= 3; ++i) {
      p.send(type_name());
      ASSERT_TRUE(p.wait_until([&](const TermScreen& s) { return added_on_screen(s) == i; }))
          << p.screen().dump();
    }
    std::string burst;
    for (int i = 0; i < 30; ++i) burst += type_name();
    ASSERT_TRUE(kill_during(p, burst, moment_of_round(round), file, rng, caught))
        << "the program ended before the kill";
    const int confirmed = before + added_on_screen(p.screen());

    expect_whole_files(dir.path());
    const std::vector<std::string> names = last_names(dir.path());
    ASSERT_GE(int(names.size()), confirmed) << "a name the screen confirmed is gone";
    ASSERT_LE(int(names.size()), typed);
    for (int i = 0; i < int(names.size()); ++i) ASSERT_EQ(names[size_t(i)], numbered("NAME", i + 1));
  }
  EXPECT_GT(caught, 0) << "no kill landed while the log was written";
}

// ---- a category save ---------------------------------------------------------------------------

// Categories are added in code order, each save a rewrite of the whole table in one
// transaction; the program is killed during a burst of them.
TEST(CrashSafety, KillDuringCategorySavesKeepsAWholeTable) {
  std::string codes;  // in ascending order, so the sorted table keeps the order of adding
  for (char c = '!'; c <= '`'; ++c) codes += c;
  auto desc = [](char code) { return "DESC OF " + std::string(1, code); };
  TempDir dir;
  test::make_data_files(dir.path());
  const fs::path file = dir.path() / "CATS.DAT";
  std::mt19937 rng(9);
  int caught = 0;
  for (int round = 0; another_round(round, caught); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const size_t before = Sql(file).column("SELECT CAT_CODE FROM cats").size();
    Running p(dir.path());
    ASSERT_TRUE(p.wait_for("(Esc to Quit)")) << p.screen().dump();
    p.send("C\r");
    ASSERT_TRUE(p.wait_for("Ins Add")) << p.screen().dump();
    size_t typed = before;
    auto fill_form = [&] {
      const char code = codes[typed++];
      return std::string(1, code) + desc(code) + kUpdate;
    };
    for (int i = 0; i < 2; ++i) {
      p.send(kIns);
      ASSERT_TRUE(p.wait_for("Update Categories")) << p.screen().dump();
      p.send(fill_form());
      const std::string shown = desc(codes[typed - 1]);
      ASSERT_TRUE(p.wait_until([&](const TermScreen& s) {
        return s.shows(shown) && !s.shows("Update Categories");
      })) << p.screen().dump();
    }
    const size_t confirmed = typed;
    std::string burst;
    for (int i = 0; i < 4; ++i) burst += kIns + fill_form();
    ASSERT_TRUE(kill_during(p, burst, moment_of_round(round), file, rng, caught))
        << "the program ended before the kill";

    expect_whole_files(dir.path());
    Sql cats(file);
    const std::vector<std::string> kept = cats.column("SELECT CAT_CODE FROM cats ORDER BY id");
    const std::vector<std::string> descs = cats.column("SELECT CAT_DESC FROM cats ORDER BY id");
    ASSERT_GE(kept.size(), confirmed) << "a category the screen confirmed is gone";
    ASSERT_LE(kept.size(), typed);
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i], std::string(1, codes[i]));
      EXPECT_EQ(descs[i], pad(desc(codes[i]), 30));
    }
  }
  EXPECT_GT(caught, 0) << "no kill landed while the log was written";
}

// ---- an import of 100,000 lines -----------------------------------------------------------------

// The import stores its lines in groups, each in one transaction: a kill part-way leaves the
// names that were there before and whole groups only.
TEST(CrashSafety, KillPartWayThroughALongImportKeepsWholeGroups) {
  TempDir dir;
  test::make_data_files(dir.path());
  {
    DataFiles files;
    ASSERT_FALSE(open_data(files, dir.path()).has_value());
    for (const char* last : {"EARLIER", "OLDER", "OLDEST"}) ASSERT_TRUE(files.names->add(test::name(last, "KEPT")));
  }
  constexpr int kLines = 100000;
  {
    std::ofstream f(dir.path() / "IMPORT.FIL", std::ios::binary);
    for (int i = 1; i <= kLines; ++i)
      f << "\"Mr.\",\"John\",\"" << numbered("IMP", i)
        << "\",\"1 Main Street\",\"\",\"\",\"Springfield\",\"IL\",\"62701\",\"555-1234\","
           "\"555-9876\",\"12\",\"Dear John\",\"AB\",\"imported\"\r\n";
  }
  Running p(dir.path());
  ASSERT_TRUE(p.wait_for("(Esc to Quit)")) << p.screen().dump();
  p.send("S\r");
  ASSERT_TRUE(p.wait_for("Mail Merge")) << p.screen().dump();
  // A group's pages reach the log only when it commits: the kill comes part-way through
  // the first group, which must then leave nothing of itself.
  p.send("I\r");
  ASSERT_TRUE(p.wait_until([](const TermScreen& s) { return s.shows("Working..."); }, 10s))
      << "the import never began\n" << p.screen().dump();
  p.pump(150ms);
  ASSERT_TRUE(p.kill()) << "the import ended before the kill\n" << p.screen().dump();
  EXPECT_TRUE(p.screen().shows("Working...")) << p.screen().dump();

  expect_whole_files(dir.path());
  const std::vector<std::string> names = last_names(dir.path());
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"EARLIER", "OLDER", "OLDEST"}));
  const size_t imported = names.size() - 3;
  EXPECT_EQ(imported % kImportGroup, 0u) << "part of a group is on file";
  EXPECT_LT(imported, size_t(kLines)) << "the kill came after the end";
  for (size_t i = 0; i < imported; ++i) ASSERT_EQ(names[3 + i], numbered("IMP", int(i + 1)));
}

// ---- a setup write -------------------------------------------------------------------------------

// Setup 1 stored again and again, each time with another device name; the record on file
// after the kill is one of them, whole, at least the last one the screen confirmed.
TEST(CrashSafety, KillWhileStoringSetupLeavesOneWholeRecord) {
  auto device = [](int k) {
    const std::string two = (k < 10 ? "0" : "") + std::to_string(k);
    std::string d = "KILL";
    for (int i = 0; i < 8; ++i) d += two;
    return d;  // 20 characters: the whole field
  };
  TempDir dir;
  test::make_data_files(dir.path());
  std::mt19937 rng(11);
  int stored = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Running p(dir.path());
    ASSERT_TRUE(p.wait_for("(Esc to Quit)")) << p.screen().dump();
    p.send("S\r");
    ASSERT_TRUE(p.wait_for("Mail Merge")) << p.screen().dump();
    auto store_next = [&] { return "\r" + device(++stored) + kUpdate; };
    p.send("\r");
    ASSERT_TRUE(p.wait_for("Device Name")) << p.screen().dump();
    p.send(store_next().substr(1));
    ASSERT_TRUE(p.wait_until([](const TermScreen& s) { return !s.shows("Device Name"); }))
        << p.screen().dump();
    const int confirmed = stored;
    std::string burst;
    for (int i = 0; i < 40; ++i) burst += store_next();
    int caught = 0;
  ASSERT_TRUE(kill_during(p, burst, Moment::Random, {}, rng, caught)) << "the program ended before the kill";

    expect_whole_files(dir.path());
    SetupFile f;
    SetupRec got;
    ASSERT_TRUE(f.open(dir.path() / "SETUP.DAT") && f.read(got)) << f.error();
    int k = 0;
    for (int i = confirmed; i <= stored && k == 0; ++i)
      if (got.SET_DVNM == device(i)) k = i;
    ASSERT_NE(k, 0) << "device name on file: '" << got.SET_DVNM << "'";
    SetupRec expected = default_setup();
    expected.SET_DVNM = device(k);
    EXPECT_EQ(setup_to_bytes(got), setup_to_bytes(expected));
  }
}

}  // namespace
}  // namespace q
