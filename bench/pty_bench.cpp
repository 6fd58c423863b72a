// The browse as the user feels it: the real program in a pseudo-terminal over the generated
// files, each key timed from its bytes going in to the last byte of the screen update coming
// out. Beside the in-process figures of browse_bench.cpp (same case names, "_Pty" added),
// which leave out the terminal: decoding, drawing through curses, the write and the pty.
// Each case also reports the writes to the terminal per key, and BM_Browse_PgDn_PtySyscalls
// the system calls per PgDn (strace -c, when strace is installed).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "generator.h"
#include "store/setup_file.h"
#include "support/pty.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using q::test::CallLog;
using q::test::PtyOptions;
using q::test::PtyProgram;

constexpr const char* kDown = "\x1b[B";
constexpr const char* kPgDn = "\x1b[6~";
constexpr const char* kPgUp = "\x1b[5~";
constexpr const char* kEnd = "\x1b[F";
constexpr const char* kCtrlPgDn = "\x1b[6;5~";
// The update is over once the terminal has been quiet this long (not counted).
constexpr auto kQuiet = 15ms;

// Sends the keys and waits for the screen to settle.
void settle(PtyProgram& p, const std::string& keys) {
  p.send(keys);
  p.drain(300ms);
}

void wait_for_menu(PtyProgram& p) {
  if (!p.wait_for("(Esc to Quit)")) throw std::runtime_error("no main menu: " + p.output());
}

// From the main menu into the browse.
void open_browse(PtyProgram& p) {
  wait_for_menu(p);
  settle(p, "N\r");
}

void leave(PtyProgram& p) {
  settle(p, "\x1b");  // the browse
  settle(p, "\x1b");
  p.send("Y");
  p.wait_exit();
}

// From the key's bytes going in to the last byte coming out.
Clock::duration answer_time(PtyProgram& p, const char* key) {
  const auto sent = Clock::now();
  p.send(key);
  if (!p.read_within(2s)) throw std::runtime_error("no answer to a key");
  auto last = Clock::now();
  while (p.read_within(kQuiet)) last = Clock::now();
  return last - sent;
}

void run_pty(benchmark::State& st, const std::filesystem::path& dir, const std::string& setup, const char* key) {
  CallLog log;
  PtyProgram p(QUILLORY_BIN, dir, PtyOptions{.env = log.env()});
  open_browse(p);
  if (!setup.empty()) settle(p, setup);
  log.mark();
  for (auto _ : st)
    st.SetIterationTime(std::chrono::duration<double>(answer_time(p, key)).count());
  st.counters["writes_per_key"] = double(log.writes()) / double(st.iterations());
  leave(p);
}

const std::filesystem::path& sqlite_dir(benchmark::State& st) { return q::bench::bench_data_dir(st.range(0)); }
void BM_Browse_DownAtPageEdge_Pty(benchmark::State& st) { run_pty(st, sqlite_dir(st), kEnd, kDown); }
void BM_Browse_PgDn_Pty(benchmark::State& st) { run_pty(st, sqlite_dir(st), "", kPgDn); }
void BM_Browse_PgUp_Pty(benchmark::State& st) { run_pty(st, sqlite_dir(st), kCtrlPgDn, kPgUp); }

// The same keys on the same names on a PostgreSQL server over its Unix socket (see
// pg_bench_data_dir).
const std::filesystem::path& pg_dir(benchmark::State& st) { return q::bench::pg_bench_data_dir(st.range(0)); }
void BM_PgBrowse_DownAtPageEdge_Pty(benchmark::State& st) { run_pty(st, pg_dir(st), kEnd, kDown); }
void BM_PgBrowse_PgDn_Pty(benchmark::State& st) { run_pty(st, pg_dir(st), "", kPgDn); }
void BM_PgBrowse_PgUp_Pty(benchmark::State& st) { run_pty(st, pg_dir(st), kCtrlPgDn, kPgUp); }

// The category views take their code from SETUP.DAT: set for the case, put back after.
class ViewOf {
 public:
  ViewOf(const std::filesystem::path& dir, char code) {
    if (!file_.open(dir / "SETUP.DAT") || !file_.read(saved_)) throw std::runtime_error(file_.error());
    q::SetupRec set = saved_;
    set.SET_CAT.assign(1, code);
    if (!file_.write(set)) throw std::runtime_error(file_.error());
  }
  ~ViewOf() { file_.write(saved_); }

 private:
  q::SetupFile file_;
  q::SetupRec saved_;
};

// The real program at its main menu over the case's cached files, its view set to a code.
struct ViewingProgram {
  ViewingProgram(benchmark::State& st, char code)
      : view(q::bench::bench_data_dir(st.range(0)), code), p(QUILLORY_BIN, q::bench::bench_data_dir(st.range(0))) {
    wait_for_menu(p);
  }
  ViewOf view;  // first: SETUP.DAT is set before the program starts and put back after it ends
  PtyProgram p;
};

// PgDn through the view of a code: about one name in four carries 'A', one in 1,000 the rare code
// (timed at 1,000,000 names only: 10,000 names give it one page, where PgDn changes nothing
// on the screen).
void category_pgdn(benchmark::State& st, char code) {
  ViewingProgram run(st, code);
  PtyProgram& p = run.p;
  settle(p, "V\r");
  for (auto _ : st)
    st.SetIterationTime(std::chrono::duration<double>(answer_time(p, kPgDn)).count());
  leave(p);
}
void BM_Browse_CategoryPgDn_Pty(benchmark::State& st) { category_pgdn(st, 'A'); }
void BM_Browse_CategoryPgDnRare_Pty(benchmark::State& st) { category_pgdn(st, q::bench::kRareCode); }

// From Enter on the main menu's "Views" to the view's first page (or, for a code nobody
// carries, its add form) on the terminal; left with Esc, not timed.
void open_view(benchmark::State& st, char code) {
  ViewingProgram run(st, code);
  PtyProgram& p = run.p;
  settle(p, "V");
  for (auto _ : st) {
    st.SetIterationTime(std::chrono::duration<double>(answer_time(p, "\r")).count());
    settle(p, "\x1b");
  }
  settle(p, "\x1b");
  p.send("Y");
  p.wait_exit();
}
void BM_Browse_CategoryOpenRare_Pty(benchmark::State& st) { open_view(st, q::bench::kRareCode); }
void BM_Browse_CategoryOpenUnused_Pty(benchmark::State& st) { open_view(st, q::bench::kUnusedCode); }

// Another program importing into the case's names: `quillory import` of a file of 200,000 new
// names, run again (with other names) whenever it ends, on a copy of the case's files.
class Importer {
 public:
  explicit Importer(const std::filesystem::path& dir) : dir_(dir) { start(); }
  ~Importer() { stop(); }
  // Starts the next import when the last one has ended.
  void keep_going() {
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      start();
    }
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  void start() {
    const std::filesystem::path file = dir_ / "IMPORT.FIL";
    {
      std::ofstream out(file, std::ios::binary);
      for (int i = 0; i < 200000; ++i) out << ",,IMPORTED " << run_ << " " << i << "\r\n";
    }
    ++run_;
    const std::vector<std::string> args = {QUILLORY_BIN, "-d", dir_.string(), "import", file.string()};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    if (::posix_spawn(&pid_, QUILLORY_BIN, &quiet, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&quiet);
    if (pid_ <= 0) throw std::runtime_error("cannot start the import");
  }

  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int run_ = 0;
};

// PgDn, key to last byte, while another program imports into the same file (the budget:
// under 5 ms; compare BM_Browse_PgDn_Pty). The browse also repaints whenever an import's
// group is committed, as the user sees it.
void BM_Browse_PgDn_WhileImporting_Pty(benchmark::State& st) {
  namespace fs = std::filesystem;
  const fs::path& cached = q::bench::bench_data_dir(st.range(0));
  const fs::path dir = fs::temp_directory_path() / ("quillory-bench-shared-" + std::to_string(st.range(0)));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* f : {"NAMES.DAT", "CATS.DAT", "SETUP.DAT"}) fs::copy_file(cached / f, dir / f);
  {
    Importer importer(dir);
    PtyProgram p(QUILLORY_BIN, dir);
    open_browse(p);
    for (auto _ : st) {
      importer.keep_going();
      st.SetIterationTime(std::chrono::duration<double>(answer_time(p, kPgDn)).count());
    }
    importer.stop();
    leave(p);
  }
  fs::remove_all(dir);
}

// The calls of a whole run (start, browse, `pages` PgDn, leave) as strace -c counts them.
long syscalls(const std::filesystem::path& data, const std::filesystem::path& summary, int pages) {
  PtyProgram p(QUILLORY_BIN, data, PtyOptions{.wrap = {"strace", "-f", "-c", "-o", summary.string()}});
  open_browse(p);
  for (int i = 0; i < pages; ++i) answer_time(p, kPgDn);
  leave(p);
  // The last line: "100.00 seconds usecs/call calls [errors] total".
  std::ifstream f(summary);
  std::string line, last;
  while (std::getline(f, line))
    if (!line.empty()) last = line;
  std::istringstream words(last);
  std::string pct, secs, per_call;
  long calls = -1;
  words >> pct >> secs >> per_call >> calls;
  return calls;
}

void BM_Browse_PgDn_PtySyscalls(benchmark::State& st) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) return st.SkipWithError("strace not installed");
  const auto& dir = q::bench::bench_data_dir(st.range(0));
  const auto summary = std::filesystem::temp_directory_path() / "quillory-strace-summary";
  constexpr int kPages = 50;
  for (auto _ : st) {
    long without = syscalls(dir, summary, 0), with = syscalls(dir, summary, kPages);
    st.counters["syscalls_per_PgDn"] = double(with - without) / kPages;
  }
  std::filesystem::remove(summary);
}

#define PTY_CASE(f)                                                                          \
  BENCHMARK(f)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()     \
      ->Repetitions(3)->ReportAggregatesOnly(true)

PTY_CASE(BM_Browse_DownAtPageEdge_Pty)->Iterations(200);
PTY_CASE(BM_Browse_PgDn_Pty)->Iterations(200);
PTY_CASE(BM_Browse_PgUp_Pty)->Iterations(200);
PTY_CASE(BM_Browse_CategoryPgDn_Pty)->Iterations(100);  // fewer than the pages of 10,000 names
BENCHMARK(BM_Browse_CategoryPgDnRare_Pty)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Repetitions(3)->ReportAggregatesOnly(true)->Iterations(50);
PTY_CASE(BM_Browse_CategoryOpenRare_Pty)->Iterations(20);
PTY_CASE(BM_Browse_CategoryOpenUnused_Pty)->Iterations(20);
BENCHMARK(BM_Browse_PgDn_PtySyscalls)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
PTY_CASE(BM_Browse_PgDn_WhileImporting_Pty)->Iterations(200);
#define PG_PTY_CASE(f) \
  BENCHMARK(f)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(3)->ReportAggregatesOnly(true)
PG_PTY_CASE(BM_PgBrowse_DownAtPageEdge_Pty)->Iterations(200);
PG_PTY_CASE(BM_PgBrowse_PgDn_Pty)->Iterations(200);
PG_PTY_CASE(BM_PgBrowse_PgUp_Pty)->Iterations(200);

}  // namespace
