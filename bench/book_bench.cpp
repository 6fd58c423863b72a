// The pocket address book of 10,000 and of 1,000,000 names, to a file: the formatting pass
// alone and the whole run, each beside a plain read of the same names in name order through
// the store (the whole run reads every name twice, once per pass). Time per name should be
// the same at both sizes: nothing in a run may grow faster than the book.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>

#include "bench_session.h"
#include "generator.h"
#include "data/session.h"
#include "data/text.h"
#include "platform/clock.h"
#include "platform/help.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "printing/book.h"
#include "printing/print_job.h"
#include "shell/start.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRepetitions = 3;
const char* const kOutput = "/tmp/book-bench.prn";

// A session over the generated data files, printing every name on one side of the paper
// with the generator's book settings (42-line pages, addresses and phones, left binding)
// to the given device.
struct Run : q::bench::BenchSession {
  Run(int64_t n, const char* device)
      : BenchSession(q::bench::bench_data_dir(n), q::bench::bench_data_dir(n)) {
    s->set.SET_CAT = " ";
    s->set.SET_BKBACK = "N";
    s->set.SET_DVNM = q::pad(device, 20);
  }
};

// The formatting pass prints nothing: its device is NUL.
void BM_BookFormattingPass(benchmark::State& st) {
  Run run(st.range(0), "NUL");
  int pages = 0;
  for (auto _ : st) {
    q::BookWindow window(*run.s);
    q::PrintJob job(*run.s, q::Framing::List, 20);
    q::BookPages book(*run.s, job, window);
    if (!book.format()) st.SkipWithError("the formatting pass stopped");
    pages = book.page_count();
    job.close();
  }
  st.counters["pages"] = pages;
  st.counters["names"] = double(st.range(0));
}
BENCHMARK(BM_BookFormattingPass)->Arg(10000)->Arg(1000000)->Iterations(1)
    ->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);

void BM_BookWholeRun(benchmark::State& st) {
  Run run(st.range(0), kOutput);
  for (auto _ : st) q::PRT_BOOK(*run.s);
  st.counters["bytes"] = double(fs::file_size(kOutput));
  st.counters["names"] = double(st.range(0));
}
BENCHMARK(BM_BookWholeRun)->Arg(10000)->Arg(1000000)->Iterations(1)
    ->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);

// The least the run can cost: every name read once in name order.
void BM_ReadAllNamesInNameOrder(benchmark::State& st) {
  Run run(st.range(0), "NUL");
  for (auto _ : st) {
    run.files.names->set_order(q::Order::Name);
    run.files.names->top();
    q::NameRec r;
    int64_t n = 0;
    while (run.files.names->next(r)) ++n;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ReadAllNamesInNameOrder)->Arg(10000)->Arg(1000000)->Iterations(1)
    ->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);

}  // namespace
