// The names browse key by key on the generated files of 10,000 and 1,000,000 names: the
// browse runs on the headless screen, drawing included, with a keyboard that hands it one
// step (a key, or a find typed and entered) per iteration. Each key must cost about the same
// on both files: a few index steps, never a scan and never a count(*).
// Compare with BM_Page17_RawKeyset of store_bench.cpp, the bare SQLite read of 17 rows.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

#include "generator.h"
#include "data/session.h"
#include "names/names.h"
#include "platform/clock.h"
#include "platform/help.h"
#include "platform/keyboard.h"
#include "platform/data_files.h"
#include "platform/print_device.h"
#include "platform/screen.h"
#include "platform/serial_linux.h"

namespace {

using q::K;
using q::Key;
using Steps = std::vector<std::vector<Key>>;

struct Finished {};

// First the keys that bring the browse to where the case starts (not timed), then the steps
// round and round, each step one benchmark iteration.
class StepKeyboard : public q::Keyboard {
 public:
  StepKeyboard(benchmark::State& st, std::vector<Key> setup, Steps steps)
      : st_(st), pending_(setup.begin(), setup.end()), steps_(std::move(steps)) {}

  Key get() override {
    if (pending_.empty()) {
      if (!st_.KeepRunning()) throw Finished{};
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
};

void run_browse(benchmark::State& st, int browse, std::vector<Key> setup, Steps steps) {
  const auto& dir = q::bench::bench_data_dir(st.range(0));
  // Without the one-program lock: the browse only reads, and other benchmarks may be
  // using the same cached files.
  q::DataFiles d;
  if (auto failure = q::open_data(d, dir, q::Locking::Skip)) {
    st.SkipWithError(failure->c_str());
    return;
  }
  q::Screen scr;
  StepKeyboard kb(st, std::move(setup), std::move(steps));
  q::SystemClock clock;
  q::Help help;
  q::SystemPrintDevices print;
  q::LinuxSerialPorts serial(dir);
  auto s = q::open_session(d, {scr, kb, clock, help, print, serial}, dir);
  s->set.SET_CAT.assign(1, 'A');  // the view of category mode
  s->MEM_BROWSE = browse;
  try {
    q::SHOW_NME(*s);
  } catch (const Finished&) {
  }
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
// in six of the generated file.
void BM_Browse_CategoryPgDn(benchmark::State& st) { run_browse(st, 2, {}, each(K::PgDn)); }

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

}  // namespace
