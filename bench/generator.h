// Realistic, varied names for benchmarks and large-file tests: titles, first and last names
// drawn from lists with many duplicates (long runs of SMITH, thousands of SMITH JAMES), mixed
// letter case, businesses with long names, some blank ZIPs and foreign countries, categories
// from A to F (and kRareCode on one name in 1,000), phones and notes. The same seed makes the same names.
#pragma once
#include <cstdint>
#include <filesystem>

#include "data/records.h"
#include "store/store.h"

namespace q::bench {

// A code one name in 1,000 carries, and one in the category table that no name carries.
constexpr char kRareCode = 'R';
constexpr char kUnusedCode = 'Z';

// splitmix64: small, fast and the same everywhere. The next number, one below n, and true
// `percent` times in 100.
inline uint64_t next_u64(uint64_t& s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
inline uint32_t below(uint64_t& s, uint32_t n) { return uint32_t(next_u64(s) % n); }
inline bool chance(uint64_t& s, int percent) { return below(s, 100) < uint32_t(percent); }

// The next name drawn from `state` (a splitmix64 state; generate_names seeds it).
NameRec make_name(uint64_t& state);

// Adds n names to the store, committed in batches of 100,000. Throws std::runtime_error
// with the store's error text when an add or commit fails.
void generate_names(NamesStore& store, int64_t n, uint32_t seed);

// A complete data directory (NAMES.DAT with n generated names, CATS.DAT with the
// categories A to F, kRareCode and kUnusedCode, SETUP.DAT) for benchmarks. Made once under /tmp/quillory-bench-<n>
// (or $QUILLORY_BENCH_DIR/<n>) and reused while it holds exactly n names.
const std::filesystem::path& bench_data_dir(int64_t n);

// The same n names on a PostgreSQL server: a data directory naming the database
// quillory_bench_<n> on the cluster whose libpq connection string $QUILLORY_PG_BENCH holds
// (a throwaway one, scripts/pg-test-cluster.sh, over its Unix socket). Made once and reused
// while the database holds exactly n names. Throws when there is no such cluster.
const std::filesystem::path& pg_bench_data_dir(int64_t n);

// The connection string of that cluster with dbname set to `db`.
std::string pg_bench_url(const std::string& db);

// Drops and makes the database `db` on it with our empty schema, and a data directory `dir`
// naming it (DATABASE.DAT and SETUP.DAT).
void make_pg_data_dir(const std::filesystem::path& dir, const std::string& db);

}  // namespace q::bench

namespace q {
using bench::generate_names;
}
