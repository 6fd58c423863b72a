// The duplicate finder on a planted set (bench/duplicate_set.h) of 20,000 and 1,000,000
// names: the time of finding the pairs at the window's default threshold, and the precision
// and recall of the pairs found against the planted ones (goals: under 1 s and 15 s,
// precision at least 0.98, recall at least 0.97).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "duplicate_set.h"
#include "match/matcher.h"

namespace {

const q::bench::DuplicateSet& set_of(int64_t n) {
  static std::map<int64_t, q::bench::DuplicateSet> made;
  auto it = made.find(n);
  if (it == made.end()) it = made.emplace(n, q::bench::make_duplicate_set(size_t(n), 1989)).first;
  return it->second;
}

void BM_FindDuplicates(benchmark::State& st) {
  const q::bench::DuplicateSet& set = set_of(st.range(0));
  std::vector<q::match::Pair> pairs;
  for (auto _ : st) {
    pairs = q::match::find_pairs(set.names, q::match::Level::Person);
    benchmark::DoNotOptimize(pairs.data());
  }
  const std::set<std::pair<size_t, size_t>> planted(set.same.begin(), set.same.end());
  const double right = double(std::count_if(pairs.begin(), pairs.end(), [&](const q::match::Pair& p) {
    return planted.contains({p.a, p.b});
  }));
  st.counters["precision"] = pairs.empty() ? 1.0 : right / double(pairs.size());
  st.counters["recall"] = planted.empty() ? 1.0 : right / double(planted.size());
  st.counters["pairs"] = double(pairs.size());
}

BENCHMARK(BM_FindDuplicates)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
