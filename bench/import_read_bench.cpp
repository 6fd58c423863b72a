// The import's readers beside each other on the same generated names, held in memory and
// handed over in 64 KB reads as a file's are: the 15-field layout's line reader and field
// splitter, the vCard reader, the header-CSV reader; and the vCard and CSV writers. Each
// reports MB/s and names/s; the names/s of vCard against the layout's is the reading share
// of the budget "import from vCard within 1.5 x import from the layout".
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "data/text.h"
#include "generator.h"
#include "exchange/csv_read.h"
#include "exchange/csv_write.h"
#include "exchange/exchange.h"
#include "exchange/vcard_read.h"
#include "exchange/vcard_write.h"

namespace {

constexpr size_t kRead = 64 * 1024;  // what one read of a text file brings

struct Files {
  std::vector<q::NameRec> names;
  std::string layout, vcard, csv;
};

std::vector<q::CatRec> categories() {
  std::vector<q::CatRec> table;
  for (const char* d : {"Family", "Friends", "Work", "Christmas cards", "Club", "Neighbours"}) {
    q::CatRec c;
    c.CAT_CODE = std::string(1, char('A' + table.size()));
    c.CAT_DESC = q::pad(d, 30);
    table.push_back(c);
  }
  return table;
}

// The same n generated names in the three layouts, made once per n.
const Files& files(int64_t n) {
  static std::map<int64_t, Files> made;
  auto [it, fresh] = made.try_emplace(n);
  Files& f = it->second;
  if (fresh) {
    uint64_t state = 20261213;
    const std::vector<q::CatRec> table = categories();
    f.csv = std::string(q::csv_header()) + "\r\n";
    for (int64_t i = 0; i < n; ++i) {
      q::NameRec r = q::bench::make_name(state);
      f.layout += q::export_line(r) + "\r\n";
      q::append_vcard(f.vcard, r, table, i + 1);
      q::append_csv_row(f.csv, r, table);
      f.csv += "\r\n";
      f.names.push_back(std::move(r));
    }
  }
  return f;
}

// Hands bytes over a read at a time.
auto reads(const std::string& bytes) {
  return [&bytes, at = size_t(0)]() mutable {
    std::string_view v = std::string_view(bytes).substr(std::min(at, bytes.size()), kRead);
    at += v.size();
    return v;
  };
}

void report(benchmark::State& st, size_t bytes, int64_t names) {
  st.SetBytesProcessed(int64_t(bytes) * st.iterations());
  st.SetItemsProcessed(names * st.iterations());
}

void BM_ReadLayout(benchmark::State& st) {
  const Files& f = files(st.range(0));
  for (auto _ : st) {
    q::ImportLineReader lines(reads(f.layout));
    q::NameRec r;
    std::string line;
    q::ExchangeFields fields;
    int64_t n = 0;
    while (lines.next(line)) {
      q::split_fields(line, fields);
      q::fill_name(r, fields);
      ++n;
    }
    if (n != st.range(0)) st.SkipWithError("lines lost");
  }
  report(st, f.layout.size(), st.range(0));
}

template <class Reader, class... Args>
void read_all(benchmark::State& st, const std::string& bytes, Args... args) {
  for (auto _ : st) {
    Reader reader(reads(bytes), args...);
    q::ImportedName name;
    int64_t n = 0;
    while (reader.next(name)) ++n;
    if (n != st.range(0)) st.SkipWithError("names lost");
  }
  report(st, bytes.size(), st.range(0));
}

void BM_ReadVcard(benchmark::State& st) { read_all<q::VcardReader>(st, files(st.range(0)).vcard); }
void BM_ReadCsv(benchmark::State& st) { read_all<q::CsvReader>(st, files(st.range(0)).csv, ','); }

void BM_WriteVcard(benchmark::State& st) {
  const Files& f = files(st.range(0));
  const std::vector<q::CatRec> table = categories();
  std::string out;
  for (auto _ : st) {
    out.clear();
    int64_t record = 0;
    for (const q::NameRec& r : f.names) q::append_vcard(out, r, table, ++record);
    benchmark::DoNotOptimize(out.data());
  }
  report(st, out.size(), st.range(0));
}

void BM_WriteCsv(benchmark::State& st) {
  const Files& f = files(st.range(0));
  const std::vector<q::CatRec> table = categories();
  std::string out;
  for (auto _ : st) {
    out.assign(q::csv_header());
    for (const q::NameRec& r : f.names) {
      q::append_csv_row(out, r, table);
      out += "\r\n";
    }
    benchmark::DoNotOptimize(out.data());
  }
  report(st, out.size(), st.range(0));
}

#define READ_CASE(fn) \
  BENCHMARK(fn)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)
READ_CASE(BM_ReadLayout);
READ_CASE(BM_ReadVcard);
READ_CASE(BM_ReadCsv);
READ_CASE(BM_WriteVcard);
READ_CASE(BM_WriteCsv);

}  // namespace
