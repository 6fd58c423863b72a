// The search on the generated files of 10,000 and 1,000,000 names: reading its image (once
// per run of the program, in the background), the search alone (count and places, no
// drawing), the memory the image holds, the catch-up after one name is changed, and what the
// store's observer costs an import.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "generator.h"
#include "store/data_files.h"
#include "store/names_search.h"
#include "store/store.h"
#include "store/sqlite_names_store.h"

namespace fs = std::filesystem;

namespace {

const fs::path& names_file(benchmark::State& st) { return q::bench::bench_data_dir(st.range(0)); }

bool read_search(q::NamesSearch& search) {
  search.start_loading();
  while (!search.ready())
    if (!search.error().empty()) return false;
    else search.wait(50);
  return true;
}

void BM_Search_Load(benchmark::State& st) {
  const fs::path dir = names_file(st);
  q::SqliteNamesStore names;
  if (!names.open(dir / "NAMES.DAT")) return st.SkipWithError(names.error().c_str());
  size_t memory = 0;
  for (auto _ : st) {
    q::NamesSearch search(names);
    if (!read_search(search)) return st.SkipWithError(search.error().c_str());
    memory = search.memory();
  }
  st.counters["MB"] = double(memory) / 1e6;
}

// One store and its search kept for the query cases: reading the search takes seconds at a
// million names.
struct Loaded {
  q::SqliteNamesStore names;
  std::unique_ptr<q::NamesSearch> search;
};
Loaded& loaded(benchmark::State& st) {
  static std::unique_ptr<Loaded> l;
  static int64_t size = 0;
  if (size != st.range(0)) {
    l.reset();
    l = std::make_unique<Loaded>();
    l->names.open(names_file(st) / "NAMES.DAT");
    l->search = std::make_unique<q::NamesSearch>(l->names);
    read_search(*l->search);
    size = st.range(0);
  }
  return *l;
}

void query(benchmark::State& st, const char* words) {
  q::NamesSearch& search = *loaded(st).search;
  size_t count = 0;
  for (auto _ : st) {
    q::Matches m = search.find(words, q::Order::Name);
    benchmark::DoNotOptimize(m.first_from(0));
    count = m.count();
  }
  st.counters["matches"] = double(count);
}
void BM_Search_FindRare(benchmark::State& st) { query(st, "555-1234"); }
void BM_Search_FindCommon(benchmark::State& st) { query(st, "mr."); }
void BM_Search_FindVeryCommon(benchmark::State& st) { query(st, "dear"); }
void BM_Search_FindTwoWords(benchmark::State& st) { query(st, "mr. boise"); }

// A name written (here: rewritten as it was, so the cached file stays the same), then the
// search brought up to date: what the first search after a form costs on top of the search
// itself. The name is taken out of the image and put back, in both orders.
void BM_Search_CatchUpAfterOneChange(benchmark::State& st) {
  Loaded& l = loaded(st);
  q::NameRec n;
  const int64_t middle = st.range(0) / 2;
  for (auto _ : st) {
    st.PauseTiming();
    if (!l.names.get(middle, n) || !l.names.put(n)) return st.SkipWithError(l.names.error().c_str());
    st.ResumeTiming();
    if (!l.search->ready()) return st.SkipWithError("the search did not catch up");
  }
}

// The store's observer during an import: 200,000 names added in batches into an empty file,
// with a search observing (and therefore giving up its image) or without.
void import_names(benchmark::State& st, bool observed) {
  const fs::path dir = fs::temp_directory_path() / "quillory-search-import-bench";
  for (auto _ : st) {
    st.PauseTiming();
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string error;
    if (!q::SqliteNamesStore::create(dir / "NAMES.DAT", error)) return st.SkipWithError(error.c_str());
    q::SqliteNamesStore names;
    names.open(dir / "NAMES.DAT");
    std::unique_ptr<q::NamesSearch> search;
    if (observed) {
      search = std::make_unique<q::NamesSearch>(names);
      read_search(*search);
    }
    st.ResumeTiming();
    q::bench::generate_names(names, st.range(0), 1989);
  }
  fs::remove_all(dir);
}
void BM_Search_ImportObserved(benchmark::State& st) { import_names(st, true); }
void BM_Search_ImportUnobserved(benchmark::State& st) { import_names(st, false); }

#define SEARCH_CASE(f) \
  BENCHMARK(f)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)

SEARCH_CASE(BM_Search_Load)->Iterations(1);
SEARCH_CASE(BM_Search_FindRare)->Iterations(20);
SEARCH_CASE(BM_Search_FindCommon)->Iterations(20);
SEARCH_CASE(BM_Search_FindVeryCommon)->Iterations(20);
SEARCH_CASE(BM_Search_FindTwoWords)->Iterations(20);
SEARCH_CASE(BM_Search_CatchUpAfterOneChange)->Iterations(20);
BENCHMARK(BM_Search_ImportObserved)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Search_ImportUnobserved)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
