// Mailing labels, format 7, for 1,000,000 names printed to a file, beside merely reading the
// same names in key order from the store as the job reads them, in the same run: formatting must not dominate, so
// the labels should stay within 2 x the read. The same job on the PDF printer should stay
// within 2 x the job to a file. Envelopes and the small index cards of every name to a file,
// as labels are (each within 1.3 x the export of the same names). Compare the medians.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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
#include "printing/envelope.h"
#include "printing/labels.h"
#include "printing/rolodex.h"
#include "store/selection.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kNames = 1000000;
constexpr int kRepetitions = 3;
const char* const kOutput = "/tmp/qlabels.prn";  // the device name holds 20 characters
const char* const kPdfOutput = "/tmp/qlabels.pdf";

// The cached million names, the labels going where setup says.
struct Run : q::bench::BenchSession {
  Run() : BenchSession(q::bench::bench_data_dir(kNames), q::bench::bench_data_dir(kNames)) {}
};

template <class F>
double seconds(F fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Format 7 prints three labels a row: 2 start codes of 21 bytes, rows of five 132-byte lines
// and one 72-byte line, a form feed for the last, partly printed sheet, 1 end code.
uintmax_t expected_size() {
  const uintmax_t rows = (kNames + 2) / 3;
  return 2 * 21 + rows * (5 * 132 + 72) + (rows % 10 ? 3 : 0) + 21;
}

// Format 7 labels of every name, on a printer type, to a file.
void set_up_labels(q::Session& s, int printer_type, const char* device) {
  s.set.SET_CAT = " ";
  s.set.SET_SEQ = 1;
  s.set.SET_LABL = 7;
  s.set.SET_PRTYPE = uint8_t(printer_type);
  // Replaced in place: assigning the padded name trips a false -Wrestrict warning in GCC 12.
  s.set.SET_DVNM.replace(0, std::string::npos, q::pad(device, 20));
}

void BM_LabelsFormat7ToFile(benchmark::State& st) {
  Run run;
  q::Session& s = *run.s;
  set_up_labels(s, 2, kOutput);
  for (auto _ : st) {
    st.SetIterationTime(seconds([&] { q::PRT_LBLS(s, q::PrtMode::Selected); }));
    std::error_code ec;
    if (fs::file_size(kOutput, ec) != expected_size()) st.SkipWithError("the labels file is not as expected");
  }
  std::error_code ec;
  fs::remove(kOutput, ec);
}

// The same job on the PDF printer: every sheet drawn, to a PDF file. Within 2 x the job to a
// plain file, and its memory flat (the peak resident size is reported beside it).
void BM_LabelsFormat7ToPdf(benchmark::State& st) {
  Run run;
  q::Session& s = *run.s;
  set_up_labels(s, 5, kPdfOutput);
  for (auto _ : st) {
    st.SetIterationTime(seconds([&] { q::PRT_LBLS(s, q::PrtMode::Selected); }));
    std::error_code ec;
    if (fs::file_size(kPdfOutput, ec) < 1000) st.SkipWithError("no PDF was written");
  }
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  st.counters["peak_rss_MB"] = double(use.ru_maxrss) / 1024;
  std::error_code ec;
  fs::remove(kPdfOutput, ec);
}

// A job of every name to the LaserJet-type file, with its output's size as a check.
template <class Job>
void every_name_to_a_file(benchmark::State& st, Job job) {
  Run run;
  q::Session& s = *run.s;
  set_up_labels(s, 2, kOutput);
  for (auto _ : st) {
    st.SetIterationTime(seconds([&] { job(s); }));
    std::error_code ec;
    if (fs::file_size(kOutput, ec) < uintmax_t(kNames)) st.SkipWithError("the job printed too little");
  }
  std::error_code ec;
  fs::remove(kOutput, ec);
}

void BM_EnvelopesToFile(benchmark::State& st) { every_name_to_a_file(st, [](q::Session& s) { q::ENVELOPE(s, q::PrtMode::Selected); }); }
void BM_CardsToFile(benchmark::State& st) {
  every_name_to_a_file(st, [](q::Session& s) {
    q::ROLODEX(s, q::CardSize::Small);
  });
}

// The names the job prints, read as the job reads them, and nothing done with them.
void BM_ReadNamesInNameOrder(benchmark::State& st) {
  Run run;
  run.s->set.SET_CAT = " ";
  for (auto _ : st) {
    int64_t n = 0;
    st.SetIterationTime(seconds([&] {
      q::Selection names(*run.s, q::Order::Name);
      while (names.next()) ++n;
    }));
    if (n != kNames) st.SkipWithError("the read missed names");
  }
}

#define LABELS_CASE(fn) \
  BENCHMARK(fn)->Iterations(1)->Repetitions(kRepetitions)->UseManualTime()->Unit(benchmark::kSecond)
LABELS_CASE(BM_ReadNamesInNameOrder);
LABELS_CASE(BM_LabelsFormat7ToFile);
LABELS_CASE(BM_LabelsFormat7ToPdf);
LABELS_CASE(BM_EnvelopesToFile);
LABELS_CASE(BM_CardsToFile);

}  // namespace
