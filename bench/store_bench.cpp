// The names store on a 1,000,000-name file, each case beside raw SQLite doing the same work.
// The file is generated once (see bench_data_dir) and reused while it is complete.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "generator.h"
#include "data/text.h"
#include "store/store.h"
#include "store/names_table.h"
#include "store/sqlite_names_store.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kNames = 1000000;

fs::path names_file() { return q::bench::bench_data_dir(kNames) / "NAMES.DAT"; }

q::NamesStore& store() {
  static q::SqliteNamesStore* s = [] {
    auto* p = new q::SqliteNamesStore;
    if (!p->open(names_file())) throw std::runtime_error(p->error());
    return p;
  }();
  return *s;
}

sqlite3* raw() {
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    if (sqlite3_open_v2(names_file().c_str(), &d, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open bench file");
    return d;
  }();
  return db;
}

// Start points spread over the file: 1024 records (pointer, name key, buffer for seek).
struct Start {
  int64_t ptr;
  std::string key;
  q::NameRec rec;
};
const std::vector<Start>& starts() {
  static std::vector<Start> v = [] {
    std::vector<Start> out;
    q::NamesStore& s = store();
    uint64_t x = 12345;
    for (int i = 0; i < 1024; ++i) {
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      int64_t p = 1 + int64_t((x >> 20) % uint64_t(kNames));
      q::NameRec r;
      if (!s.get(p, r)) throw std::runtime_error("missing record");
      out.push_back({p, q::key_of(r, q::Order::Name), r});
    }
    return out;
  }();
  return v;
}

// Records inside the long run of SMITH JAMES: pointers in its middle part.
const std::vector<Start>& run_starts() {
  static std::vector<Start> v = [] {
    q::NamesStore& s = store();
    s.set_order(q::Order::Name);
    q::NameRec probe;
    probe.NAM_LAST = q::pad("SMITH", 33);
    probe.NAM_FRST = q::pad("JAMES", 20);
    std::string k = q::key_of(probe, q::Order::Name);
    s.seek(probe);
    std::vector<Start> all;
    q::NameRec r;
    while (s.next(r) && q::key_of(r, q::Order::Name) == k) all.push_back({s.pointer(), k, r});
    std::fprintf(stderr, "SMITH JAMES run: %zu records\n", all.size());
    std::vector<Start> mid;
    for (size_t i = all.size() / 4; i < all.size() * 3 / 4; i += all.size() / 512 + 1)
      mid.push_back(all[i]);
    return mid;
  }();
  return v;
}

void BM_OpenAndCount(benchmark::State& st) {
  for (auto _ : st) {
    q::SqliteNamesStore s;
    if (!s.open(names_file())) st.SkipWithError(s.error().c_str());
    benchmark::DoNotOptimize(s.count());
  }
}
BENCHMARK(BM_OpenAndCount)->Unit(benchmark::kMillisecond);

void BM_Raw_CountStar(benchmark::State& st) {
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(raw(), "SELECT count(*) FROM names", -1, &q, nullptr);
  for (auto _ : st) {
    sqlite3_step(q);
    benchmark::DoNotOptimize(sqlite3_column_int64(q, 0));
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
}
BENCHMARK(BM_Raw_CountStar)->Unit(benchmark::kMillisecond);

void BM_Next(benchmark::State& st) {
  q::NamesStore& s = store();
  s.set_order(q::Order::Name);
  q::NameRec r;
  s.get(starts()[0].ptr, r);
  for (auto _ : st)
    if (!s.next(r)) s.top();
}
BENCHMARK(BM_Next)->Unit(benchmark::kMicrosecond);

void BM_Prev(benchmark::State& st) {
  q::NamesStore& s = store();
  s.set_order(q::Order::Name);
  q::NameRec r;
  s.get(starts()[0].ptr, r);
  for (auto _ : st)
    if (!s.prev(r)) s.bottom();
}
BENCHMARK(BM_Prev)->Unit(benchmark::kMicrosecond);

void BM_SeekNext(benchmark::State& st) {
  q::NamesStore& s = store();
  s.set_order(q::Order::Name);
  const auto& v = starts();
  size_t i = 0;
  q::NameRec r;
  for (auto _ : st) {
    s.seek(v[i++ & 1023].rec);
    benchmark::DoNotOptimize(s.next(r));
  }
}
BENCHMARK(BM_SeekNext)->Unit(benchmark::kMicrosecond);

// A browse page: seek, then 17 next().
void BM_Page17_Store(benchmark::State& st) {
  q::NamesStore& s = store();
  s.set_order(q::Order::Name);
  const auto& v = starts();
  size_t i = 0;
  q::NameRec r;
  for (auto _ : st) {
    s.seek(v[i++ & 1023].rec);
    for (int k = 0; k < 17; ++k) benchmark::DoNotOptimize(s.next(r));
  }
}
BENCHMARK(BM_Page17_Store)->Unit(benchmark::kMicrosecond);

// The raw keyset query "next 17 rows", reading each row into a record as the store does.
const std::string& raw_page_sql() {
  static const std::string sql = "SELECT id, " + q::name_columns() +
                                 ", NAM_NAME_KEY FROM names WHERE (NAM_NAME_KEY, id) > (?1, ?2)"
                                 " ORDER BY NAM_NAME_KEY, id LIMIT 17";
  return sql;
}

// The raw keyset page from the same start points.
void raw_page(benchmark::State& st, const std::vector<Start>& v, bool from_record) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(raw(), raw_page_sql().c_str(), -1, &q, nullptr) != SQLITE_OK) {
    st.SkipWithError(sqlite3_errmsg(raw()));
    return;
  }
  size_t i = 0;
  q::NameRec r;
  int rows = 0;
  for (auto _ : st) {
    const Start& s = v[i++ % v.size()];
    sqlite3_bind_text(q, 1, s.key.data(), int(s.key.size()), SQLITE_STATIC);  // the key column is text
    sqlite3_bind_int64(q, 2, from_record ? s.ptr : 0);
    while (sqlite3_step(q) == SQLITE_ROW) {
      q::read_name(q, 1, r);
      ++rows;
    }
    sqlite3_reset(q);
  }
  st.counters["rows/page"] = double(rows) / double(st.iterations());
  sqlite3_finalize(q);
}

void BM_Page17_RawKeyset(benchmark::State& st) { raw_page(st, starts(), false); }
BENCHMARK(BM_Page17_RawKeyset)->Unit(benchmark::kMicrosecond);

// Inside the long run of SMITH JAMES: stand on a record in the middle, read the next 17.
void BM_Page17InRun_Store(benchmark::State& st) {
  q::NamesStore& s = store();
  s.set_order(q::Order::Name);
  const auto& v = run_starts();
  size_t i = 0;
  q::NameRec r;
  for (auto _ : st) {
    s.get(v[i++ % v.size()].ptr, r);
    for (int k = 0; k < 17; ++k) benchmark::DoNotOptimize(s.next(r));
  }
}
BENCHMARK(BM_Page17InRun_Store)->Unit(benchmark::kMicrosecond);

void BM_Page17InRun_RawKeyset(benchmark::State& st) { raw_page(st, run_starts(), true); }
BENCHMARK(BM_Page17InRun_RawKeyset)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
