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
#include "platform/names_store.h"
#include "platform/sqlite_util.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t N = 1000000;

fs::path names_file() { return q::bench::bench_data_dir(N) / "NAMES.DAT"; }

q::NamesStore& store() {
  static q::NamesStore* s = [] {
    auto* p = new q::NamesStore;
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
      int64_t p = 1 + int64_t((x >> 20) % uint64_t(N));
      q::NameRec r;
      if (!s.get(p, r)) throw std::runtime_error("missing record");
      out.push_back({p, q::name_key(r), r});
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
    std::string k = q::name_key(probe);
    s.seek(probe);
    std::vector<Start> all;
    q::NameRec r;
    while (s.next(r) && q::name_key(r) == k) all.push_back({s.pointer(), k, r});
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
    q::NamesStore s;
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

const char* RAW_PAGE =
    "SELECT id, NAM_TITLE, NAM_FRST, NAM_LAST, NAM_ADDR1, NAM_ADDR2, NAM_ADDR3, NAM_CITY,"
    " NAM_ST, NAM_ZIP, NAM_HMPH, NAM_WKPH, NAM_EXT, NAM_SALN, NAM_CATS, NAM_UPDT, NAM_CMTS,"
    " NAM_NAME_KEY FROM names WHERE (NAM_NAME_KEY, id) > (?1, ?2)"
    " ORDER BY NAM_NAME_KEY, id LIMIT 17";

// Reads the row into a record, as the store does (equal work).
void read_row(sqlite3_stmt* q, q::NameRec& r) {
  using q::sql::column_text;
  r.NAM_TITLE = column_text(q, 1, 12);
  r.NAM_FRST = column_text(q, 2, 20);
  r.NAM_LAST = column_text(q, 3, 33);
  r.NAM_ADDR1 = column_text(q, 4, 33);
  r.NAM_ADDR2 = column_text(q, 5, 33);
  r.NAM_ADDR3 = column_text(q, 6, 33);
  r.NAM_CITY = column_text(q, 7, 18);
  r.NAM_ST = column_text(q, 8, 2);
  r.NAM_ZIP = column_text(q, 9, 10);
  r.NAM_HMPH = column_text(q, 10, 15);
  r.NAM_WKPH = column_text(q, 11, 15);
  r.NAM_EXT = column_text(q, 12, 4);
  r.NAM_SALN = column_text(q, 13, 20);
  r.NAM_CATS = column_text(q, 14, 8);
  r.NAM_UPDT = int32_t(sqlite3_column_int64(q, 15));
  r.NAM_CMTS = column_text(q, 16, 128);
}

// The raw keyset query "next 17 rows" from the same start points.
void raw_page(benchmark::State& st, const std::vector<Start>& v, bool from_record) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(raw(), RAW_PAGE, -1, &q, nullptr) != SQLITE_OK) {
    st.SkipWithError(sqlite3_errmsg(raw()));
    return;
  }
  size_t i = 0;
  q::NameRec r;
  int rows = 0;
  for (auto _ : st) {
    const Start& s = v[i++ % v.size()];
    sqlite3_bind_blob(q, 1, s.key.data(), int(s.key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(q, 2, from_record ? s.ptr : 0);
    while (sqlite3_step(q) == SQLITE_ROW) {
      read_row(q, r);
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
