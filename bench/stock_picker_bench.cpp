// Opening the label stock picker with the whole label database (glabels-data, and the user's
// own templates): reading every template file once, as the first opening in a run does, and
// drawing the first page of the list. Goal: under 100 ms.
#include <benchmark/benchmark.h>

#include <chrono>

#include "pdf/label_templates.h"

namespace {

void BM_StockPickerOpens(benchmark::State& st) {
  size_t stocks = 0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    const q::TemplateDatabase db = q::read_templates({q::kSystemTemplates, q::user_template_dir()});
    const auto shown = q::matching_stocks(db, {});
    std::string page;
    for (size_t i = 0; i < shown.size() && i < 15; ++i) page += q::stock_line(*shown[i]);
    benchmark::DoNotOptimize(page);
    st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    stocks = db.stocks.size();
  }
  st.counters["stocks"] = double(stocks);
  if (stocks < 1000) st.SkipWithError("the label database (glabels-data) is not installed");
}

// Narrowing the whole list by two typed words, as every keystroke in the picker does.
void BM_StockPickerNarrows(benchmark::State& st) {
  const q::TemplateDatabase& db = q::template_database();
  for (auto _ : st) benchmark::DoNotOptimize(q::matching_stocks(db, {"a4", "21"}));
}

BENCHMARK(BM_StockPickerOpens)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockPickerNarrows)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
