// The names browse key by key on the generated files of 10,000 and 1,000,000 names: the
// browse runs on the headless screen, drawing included, with a keyboard that hands it one
// step (a key, or a find typed and entered) per iteration. Each key must cost about the same
// on both files: a few index steps, never a scan and never a count(*).
// Compare with BM_Page17_RawKeyset of store_bench.cpp, the bare SQLite read of 17 rows.
//
// Every case also counts, per step, the calls SQLite makes to the operating system layer
// (os_calls: reads, locks, file sizes, access checks, ...): each is about one system call.
//
// The search cases open the search line, type the words, show the first page of matches with
// their count and go back to all names (Esc, one page) each step; the search is read before
// the timing starts. A rare word: "555-1234" (about 1 name in 6,000); a common one: "mr."
// (one in three); two words: "mr. boise".
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "generator.h"
#include "data/session.h"
#include "names/names.h"
#include "platform/clock.h"
#include "platform/help.h"
#include "platform/keyboard.h"
#include "store/data_files.h"
#include "platform/print_device.h"
#include "platform/screen.h"
#include "platform/serial_linux.h"

namespace {

using q::K;
using q::Key;
using Steps = std::vector<std::vector<Key>>;

struct Finished {};

// --- counting what SQLite asks of the system ----------------------------------------

// A VFS that passes every call on to the system's own and counts the calls that reach the
// operating system. Made the default before the data files are opened.
std::atomic<uint64_t> g_os_calls{0};
sqlite3_vfs* g_real_vfs = nullptr;

struct CountedFile {
  sqlite3_file base;
  sqlite3_file* real;
};
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<CountedFile*>(f)->real; }
template <class R>
R counted(R r) {
  ++g_os_calls;
  return r;
}

int c_close(sqlite3_file* f) { return counted(real(f)->pMethods->xClose(real(f))); }
int c_read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return counted(real(f)->pMethods->xRead(real(f), b, n, o)); }
int c_write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  return counted(real(f)->pMethods->xWrite(real(f), b, n, o));
}
int c_truncate(sqlite3_file* f, sqlite3_int64 n) { return counted(real(f)->pMethods->xTruncate(real(f), n)); }
int c_sync(sqlite3_file* f, int flags) { return counted(real(f)->pMethods->xSync(real(f), flags)); }
int c_size(sqlite3_file* f, sqlite3_int64* n) { return counted(real(f)->pMethods->xFileSize(real(f), n)); }
int c_lock(sqlite3_file* f, int l) { return counted(real(f)->pMethods->xLock(real(f), l)); }
int c_unlock(sqlite3_file* f, int l) { return counted(real(f)->pMethods->xUnlock(real(f), l)); }
int c_reserved(sqlite3_file* f, int* out) { return counted(real(f)->pMethods->xCheckReservedLock(real(f), out)); }
int c_control(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int c_sector(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int c_device(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int c_shm_map(sqlite3_file* f, int i, int n, int w, void volatile** p) {
  return counted(real(f)->pMethods->xShmMap(real(f), i, n, w, p));
}
int c_shm_lock(sqlite3_file* f, int o, int n, int fl) { return counted(real(f)->pMethods->xShmLock(real(f), o, n, fl)); }
void c_shm_barrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int c_shm_unmap(sqlite3_file* f, int d) { return counted(real(f)->pMethods->xShmUnmap(real(f), d)); }
int c_fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
int c_unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

const sqlite3_io_methods kCountedMethods = {
    3,      c_close,   c_read,   c_write,   c_truncate,    c_sync,       c_size,
    c_lock, c_unlock,  c_reserved, c_control, c_sector,    c_device,     c_shm_map,
    c_shm_lock, c_shm_barrier, c_shm_unmap, c_fetch, c_unfetch};

int v_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
  auto* c = reinterpret_cast<CountedFile*>(f);
  c->real = reinterpret_cast<sqlite3_file*>(c + 1);
  const int rc = counted(g_real_vfs->xOpen(g_real_vfs, name, c->real, flags, out));
  c->base.pMethods = c->real->pMethods ? &kCountedMethods : nullptr;
  return rc;
}
int v_delete(sqlite3_vfs*, const char* name, int sync) { return counted(g_real_vfs->xDelete(g_real_vfs, name, sync)); }
int v_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return counted(g_real_vfs->xAccess(g_real_vfs, name, flags, out));
}
int v_full(sqlite3_vfs*, const char* name, int n, char* out) { return g_real_vfs->xFullPathname(g_real_vfs, name, n, out); }

void count_os_calls() {
  static sqlite3_vfs vfs = [] {
    g_real_vfs = sqlite3_vfs_find(nullptr);
    sqlite3_vfs v = *g_real_vfs;
    v.szOsFile = int(sizeof(CountedFile)) + g_real_vfs->szOsFile;
    v.zName = "counted";
    v.xOpen = v_open;
    v.xDelete = v_delete;
    v.xAccess = v_access;
    v.xFullPathname = v_full;
    return v;
  }();
  static const bool registered = sqlite3_vfs_register(&vfs, 1) == SQLITE_OK;
  (void)registered;
}

// First the keys that bring the browse to where the case starts (not timed), then the steps
// round and round, each step one benchmark iteration.
class StepKeyboard : public q::Keyboard {
 public:
  StepKeyboard(benchmark::State& st, std::vector<Key> setup, Steps steps)
      : st_(st), pending_(setup.begin(), setup.end()), steps_(std::move(steps)) {}

  Key get() override {
    if (pending_.empty()) {
      if (next_ == 0) calls_at_start_ = g_os_calls;
      if (!st_.KeepRunning()) {
        st_.counters["os_calls"] = benchmark::Counter(double(g_os_calls - calls_at_start_),
                                                      benchmark::Counter::kAvgIterations);
        throw Finished{};
      }
      const auto& step = steps_[next_++ % steps_.size()];
      pending_.assign(step.begin(), step.end());
    }
    Key k = pending_.front();
    pending_.pop_front();
    return k;
  }
  bool key_waiting() override { return false; }

 private:
  benchmark::State& st_;
  std::deque<Key> pending_;
  Steps steps_;
  size_t next_ = 0;
  uint64_t calls_at_start_ = 0;
};

// The browse (1: all names, 2: the view of `category`) on the cached files, with the
// keyboard `kb`; the case is skipped with the reason when the files will not open.
template <class Run>
void with_browse(benchmark::State& st, q::Keyboard& kb, int browse, char category, Run run) {
  const auto& dir = q::bench::bench_data_dir(st.range(0));
  count_os_calls();
  q::DataFiles d;
  if (auto failure = q::open_data(d, dir)) {
    st.SkipWithError(failure->c_str());
    return;
  }
  q::Screen scr;
  q::SystemClock clock;
  q::Help help;
  q::SystemPrintDevices print;
  q::LinuxSerialPorts serial(dir);
  auto s = q::open_session(d, {scr, kb, clock, help, print, serial}, dir);
  s->set.SET_CAT.assign(1, category);
  s->MEM_BROWSE = browse;
  run(*s);
}

void run_browse(benchmark::State& st, int browse, std::vector<Key> setup, Steps steps, char category = 'A') {
  StepKeyboard kb(st, std::move(setup), std::move(steps));
  with_browse(st, kb, browse, category, [](q::Session& s) {
    try {
      q::SHOW_NME(s);
    } catch (const Finished&) {
    }
  });
}

// Esc to every question: the view opens, shows its first page (or, when nobody carries
// the code, the add form) and is left.
class EscKeyboard : public q::Keyboard {
 public:
  Key get() override { return q::key(K::Esc); }
  bool key_waiting() override { return false; }
};

// Opening the browse and leaving it, each step.
void open_view(benchmark::State& st, int browse, char category) {
  EscKeyboard kb;
  with_browse(st, kb, browse, category, [&](q::Session& s) {
    for (auto _ : st) q::SHOW_NME(s);
  });
}

std::vector<Key> keys(std::initializer_list<K> ks) {
  std::vector<Key> v;
  for (K k : ks) v.push_back(q::key(k));
  return v;
}
Steps each(K k) { return {keys({k})}; }

// Finds spread over the alphabet, one typed and entered per step.
Steps finds() {
  Steps v;
  for (const char* text : {"ab", "bro", "car", "dav", "eva", "gar", "har", "joh", "kin", "lee",
                           "mar", "ni", "ow", "pe", "ro", "smith", "th", "wa", "wi", "zz"}) {
    std::vector<Key> step;
    for (const char* c = text; *c; ++c) step.push_back(q::chr(uint8_t(*c)));
    step.push_back(q::key(K::Enter));
    v.push_back(step);
  }
  return v;
}

void BM_Browse_DownAtPageEdge(benchmark::State& st) { run_browse(st, 1, keys({K::End}), each(K::Down)); }
void BM_Browse_UpAtPageEdge(benchmark::State& st) {
  run_browse(st, 1, keys({K::CtrlPgDn, K::Home}), each(K::Up));
}
void BM_Browse_PgDn(benchmark::State& st) { run_browse(st, 1, {}, each(K::PgDn)); }
void BM_Browse_PgUp(benchmark::State& st) { run_browse(st, 1, keys({K::CtrlPgDn}), each(K::PgUp)); }
void BM_Browse_CtrlPgDnThenCtrlPgUp(benchmark::State& st) {
  run_browse(st, 1, {}, {keys({K::CtrlPgDn}), keys({K::CtrlPgUp})});
}
void BM_Browse_FindAndEnter(benchmark::State& st) { run_browse(st, 1, {}, finds()); }
void BM_Browse_F8(benchmark::State& st) { run_browse(st, 1, {}, each(K::F8)); }
// Category mode may read past names of other categories; category A holds about one name
// in four of the generated file.
void BM_Browse_CategoryPgDn(benchmark::State& st) { run_browse(st, 2, {}, each(K::PgDn)); }
// A code on one name in 1,000 (10 names of 10,000: one page, so there every PgDn is at the
// end of the view), and the view opening for it and for a code nobody carries.
void BM_Browse_CategoryPgDnRare(benchmark::State& st) {
  run_browse(st, 2, {}, each(K::PgDn), q::bench::kRareCode);
}
void BM_Browse_CategoryOpenRare(benchmark::State& st) { open_view(st, 2, q::bench::kRareCode); }
void BM_Browse_CategoryOpenCommon(benchmark::State& st) { open_view(st, 2, 'A'); }
void BM_Browse_CategoryOpenUnused(benchmark::State& st) { open_view(st, 2, q::bench::kUnusedCode); }
// Their partner: the list of all names opening.
void BM_Browse_Open(benchmark::State& st) { open_view(st, 1, ' '); }

// The search line: open, type, Enter.
std::vector<Key> search_for(const char* words) {
  std::vector<Key> v{q::key(K::F4)};
  for (const char* c = words; *c; ++c) v.push_back(q::chr(uint8_t(*c)));
  v.push_back(q::key(K::Enter));
  return v;
}
// Reads the search (not timed), then searches and goes back each step.
void search_case(benchmark::State& st, const char* words) {
  std::vector<Key> setup = search_for(words);
  setup.push_back(q::key(K::Esc));
  std::vector<Key> step = search_for(words);
  step.push_back(q::key(K::Esc));
  run_browse(st, 1, setup, {step});
}
void BM_Search_FirstPageRare(benchmark::State& st) { search_case(st, "555-1234"); }
void BM_Search_FirstPageCommon(benchmark::State& st) { search_case(st, "mr."); }
void BM_Search_FirstPageTwoWords(benchmark::State& st) { search_case(st, "mr. boise"); }
// A further page of the matches of a common word.
void BM_Search_PgDn(benchmark::State& st) { run_browse(st, 1, search_for("mr."), each(K::PgDn)); }
// Typing in the search line (with the search read): a letter, then Backspace, one per step.
void BM_Search_TypeInTheLine(benchmark::State& st) {
  std::vector<Key> setup = search_for("mr.");
  setup.push_back(q::key(K::Esc));
  setup.push_back(q::key(K::F4));
  run_browse(st, 1, setup, {{q::chr('a')}, keys({K::Backspace})});
}

// Cases that move through the file run a fixed number of steps, fewer than the smaller file
// has pages (or names), so that no step lands at the end of the list, where a key costs less.
#define BROWSE_CASE(f) \
  BENCHMARK(f)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true)

BROWSE_CASE(BM_Browse_DownAtPageEdge)->Iterations(5000);
BROWSE_CASE(BM_Browse_UpAtPageEdge)->Iterations(5000);
BROWSE_CASE(BM_Browse_PgDn)->Iterations(400);
BROWSE_CASE(BM_Browse_PgUp)->Iterations(400);
BROWSE_CASE(BM_Browse_CtrlPgDnThenCtrlPgUp);
BROWSE_CASE(BM_Browse_FindAndEnter);
BROWSE_CASE(BM_Browse_F8);
BROWSE_CASE(BM_Browse_CategoryPgDn)->Iterations(100);
BROWSE_CASE(BM_Browse_CategoryPgDnRare)->Iterations(50);
BROWSE_CASE(BM_Browse_Open)->Iterations(20);
BROWSE_CASE(BM_Browse_CategoryOpenRare)->Iterations(20);
BROWSE_CASE(BM_Browse_CategoryOpenCommon)->Iterations(20);
BROWSE_CASE(BM_Browse_CategoryOpenUnused)->Iterations(20);
BROWSE_CASE(BM_Search_FirstPageRare)->Iterations(20);
BROWSE_CASE(BM_Search_FirstPageCommon)->Iterations(20);
BROWSE_CASE(BM_Search_FirstPageTwoWords)->Iterations(20);
BROWSE_CASE(BM_Search_PgDn)->Iterations(150);
BROWSE_CASE(BM_Search_TypeInTheLine)->Iterations(400);

}  // namespace
