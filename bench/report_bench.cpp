// "Name & Phones" for 1,000,000 names printed to a file, beside merely reading the same names
// in name order from the store: the report may cost at most twice the read, so reading the
// store, not formatting, sets its pace. Each case runs once per repetition; compare the
// medians (--benchmark_enable_random_interleaving=true mixes the repetitions of both).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench_session.h"
#include "generator.h"
#include "data/session.h"
#include "data/text.h"
#include "store/store.h"
#include "platform/clock.h"
#include "platform/help.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "store/setup_file.h"
#include "printing/list_reports.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kNames = 1000000;
// Absolute, and within the 20 characters of the device name.
const char* const kReportFile = "/tmp/quillory-ph.prn";

// A session over the generated files, opened without start-up's lock on the directory: the
// report only reads, and other benchmarks may be using the same cached files.
struct Run : q::bench::BenchSession {
  Run() : BenchSession(q::bench::bench_data_dir(kNames), q::bench::bench_data_dir(kNames)) {
    s->set.SET_CAT = " ";
    s->set.SET_DVNM = q::pad(kReportFile, 20);
  }
};

void BM_PhonesReport_ReadNamesAlone(benchmark::State& st) {
  Run run;
  for (auto _ : st) {
    run.files.names->set_order(q::Order::Name);
    run.files.names->top();
    q::NameRec r;
    int64_t n = 0;
    while (run.files.names->next(r)) ++n;
    benchmark::DoNotOptimize(n);
    if (n != kNames) st.SkipWithError("the store did not hold the expected names");
  }
}

void BM_PhonesReport_PrintToAFile(benchmark::State& st) {
  Run run;
  for (auto _ : st) {
    q::PH_LIST(*run.s);
    if (run.s->MEM_STATUS != q::pad(std::string("Printed to ") + kReportFile, 30))
      st.SkipWithError(("status: " + q::clip(run.s->MEM_STATUS)).c_str());
  }
  st.counters["MB"] = double(fs::file_size(kReportFile)) / 1e6;
}

BENCHMARK(BM_PhonesReport_ReadNamesAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PhonesReport_PrintToAFile)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
