// Export, mail merge and import of 1,000,000 names, each beside a partner doing the same work in
// the same run: for export and mail merge a plain C program reading the rows in name order and
// writing EXPORT.FIL through stdio, and `sqlite3 -csv` of the same rows; for `quillory export`
// the same two; for the import the shell's `.import` of the same file into a table with the
// same two key indexes, and into the bare table with the indexes built after (also the
// partner of the import into a file already holding the million names), and for the import of a vCard file the import of the same names in the
// 15-field layout. Every case runs once per repetition; compare the medians, best with
// --benchmark_enable_random_interleaving=true on a shared machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_session.h"
#include "generator.h"
#include "data/session.h"
#include "data/text.h"
#include "platform/clock.h"
#include "platform/help.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "exchange/exchange.h"
#include "setup/setup.h"
#include "exchange/import_run.h"
#include "store/store.h"
#include "store/setup_file.h"
#include "store/sqlite_names_store.h"
#include "store/sqlite_cats_store.h"
#include "store/names_table.h"
#include "store/pg_schema.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int64_t kNames = 1000000;
constexpr int kRepetitions = 3;

// Where the files written and the fresh data files of the import go.
const fs::path& work_dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / "quillory-exchange-bench";
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

double cpu_seconds(const rusage& u) {
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs fn once: its wall-clock seconds become the iteration's time, and the processor
// seconds it used (its own, or its child's when `child_cpu` is set) the counter cpu_s. The
// machine is shared, so the processor time is the steadier comparison.
template <class F>
void measure(benchmark::State& st, F fn, double* child_cpu = nullptr) {
  rusage u0, u1;
  getrusage(RUSAGE_SELF, &u0);
  auto t0 = std::chrono::steady_clock::now();
  fn();
  auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  getrusage(RUSAGE_SELF, &u1);
  st.SetIterationTime(wall);
  st.counters["cpu_s"] = child_cpu ? *child_cpu : cpu_seconds(u1) - cpu_seconds(u0);
}

// Runs a program with these arguments, its standard output to `out`; returns the processor
// seconds it used.
double run_program(std::string prog, const std::vector<std::string>& args, const fs::path& out) {
  std::vector<char*> argv;
  argv.push_back(prog.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  int rc = posix_spawnp(&pid, prog.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + prog);
  int status = 0;
  rusage u;
  wait4(pid, &status, 0, &u);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(prog + " failed");
  return cpu_seconds(u);
}

double sqlite_shell(const std::vector<std::string>& args, const fs::path& out) {
  return run_program("sqlite3", args, out);  // the apt package sqlite3
}

// The 15 fields of EXPORT.FIL in name order, as the shell and the plain C program read them.
constexpr const char* kSelectInNameOrder =
    "SELECT NAM_TITLE, NAM_FRST, NAM_LAST, NAM_ADDR1, NAM_ADDR2, NAM_ADDR3, NAM_CITY, NAM_ST,"
    " NAM_ZIP, NAM_HMPH, NAM_WKPH, NAM_EXT, NAM_SALN, NAM_CATS, NAM_CMTS"
    " FROM names ORDER BY NAM_NAME_KEY, id";

// The plain C program of the comparison: the rows through SQLite's C interface, each field
// without its trailing blanks and quotes, its other quotes made blanks, written through stdio.
void plain_c_export(const char* db_path, const char* out_path) {
  sqlite3* db = NULL;
  sqlite3_stmt* st = NULL;
  FILE* out = fopen(out_path, "wb");
  if (!out || sqlite3_open_v2(db_path, &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK ||
      sqlite3_prepare_v2(db, kSelectInNameOrder, -1, &st, NULL) != SQLITE_OK)
    throw std::runtime_error("plain C export: cannot start");
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int i = 0; i < 15; ++i) {
      const char* t = (const char*)sqlite3_column_text(st, i);
      int n = sqlite3_column_bytes(st, i);
      while (n > 0 && (t[n - 1] == ' ' || t[n - 1] == '"')) --n;
      if (i > 0) putc(',', out);
      putc('"', out);
      for (int k = 0; k < n; ++k) putc(t[k] == '"' ? ' ' : t[k], out);
      putc('"', out);
    }
    fputs("\r\n", out);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  if (fclose(out) != 0) throw std::runtime_error("plain C export: write failed");
}

void expect_status(const q::Session& s, const std::string& want, benchmark::State& st) {
  if (q::clip(s.MEM_STATUS) != want) st.SkipWithError(("status: " + q::clip(s.MEM_STATUS)).c_str());
}

// A file of the million names as `write` (EXPORT or EXP_VCF) writes it as `written`, made once
// per kind and kept as `name`.
fs::path exported(void (*write)(q::Session&), const char* written, const char* name) {
  fs::path f = work_dir() / name;
  q::bench::BenchSession run(q::bench::bench_data_dir(kNames), work_dir());
  write(*run.s);
  fs::rename(work_dir() / written, f);
  return f;
}

// IMPORT.FIL for the import cases: the export of the million names; and the same as vCard.
const fs::path& import_file() {
  static const fs::path file = exported(q::EXPORT, "EXPORT.FIL", "IMPORT.FIL");
  return file;
}
const fs::path& vcard_file() {
  static const fs::path file = exported(q::EXP_VCF, "EXPORT.VCF", "IMPORT.VCF");
  return file;
}

// A fresh data directory with empty data files, for one import.
fs::path fresh_data_dir() {
  fs::path d = work_dir() / "data";
  fs::remove_all(d);
  fs::create_directories(d);
  std::string err;
  if (!q::SqliteNamesStore::create(d / "NAMES.DAT", err) || !q::SqliteCatsStore::create(d / "CATS.DAT", err) ||
      !q::SetupFile::create(d / "SETUP.DAT", q::default_setup(), err))
    throw std::runtime_error(err);
  fs::create_symlink(import_file(), d / "IMPORT.FIL");
  return d;
}

void BM_Export(benchmark::State& st) {
  q::bench::BenchSession run(q::bench::bench_data_dir(kNames), work_dir());
  for (auto _ : st) {
    measure(st, [&] { q::EXPORT(*run.s); });
    expect_status(*run.s, "EXPORT.FIL created", st);
  }
}

void BM_SqliteCsvInNameOrder(benchmark::State& st) {
  const std::string db = (q::bench::bench_data_dir(kNames) / "NAMES.DAT").string();
  for (auto _ : st) {
    double cpu = 0;
    measure(st, [&] { cpu = sqlite_shell({"-csv", db, kSelectInNameOrder}, work_dir() / "sqlite.csv"); }, &cpu);
  }
}

void BM_PlainCExport(benchmark::State& st) {
  const std::string db = (q::bench::bench_data_dir(kNames) / "NAMES.DAT").string();
  const std::string out = (work_dir() / "plain.fil").string();
  for (auto _ : st) measure(st, [&] { plain_c_export(db.c_str(), out.c_str()); });
}

// `quillory export` of every name, as a script runs it: the whole program, start to end.
void BM_ExportCommand(benchmark::State& st) {
  const std::string data = q::bench::bench_data_dir(kNames).string();
  const std::string out = (work_dir() / "command.fil").string();
  for (auto _ : st) {
    double cpu = 0;
    measure(st, [&] { cpu = run_program(QUILLORY_BIN, {"-d", data, "export", "--all", out}, "/dev/null"); }, &cpu);
  }
}

void BM_MailMerge(benchmark::State& st) {
  q::bench::BenchSession run(q::bench::bench_data_dir(kNames), work_dir());
  for (auto _ : st) {
    measure(st, [&] { q::MAIL_MRG(*run.s); });
    expect_status(*run.s, "MERGE.FIL created", st);
  }
}

void BM_Import(benchmark::State& st) {
  import_file();
  for (auto _ : st) {
    fs::path d = fresh_data_dir();
    q::bench::BenchSession run(d, d);
    measure(st, [&] { q::IMPORT(*run.s); });
    expect_status(*run.s, "Import completed", st);
  }
}

void BM_ImportVcard(benchmark::State& st) {
  const fs::path file = vcard_file();
  for (auto _ : st) {
    fs::path d = fresh_data_dir();
    q::bench::BenchSession run(d, d);
    q::ImportTally t;
    measure(st, [&] { t = q::import_names(*run.s, file, "IMPORT.VCF"); });
    if (t.imported != kNames || !t.failure.empty()) st.SkipWithError("not every name came in");
  }
}

// The shell's table: the 15 fields, with the two keys as expression indexes.
constexpr const char* kShellTable =
    "CREATE TABLE t(title, frst, last, addr1, addr2, addr3, city, st, zip, hmph, wkph, ext,"
    " saln, cats, cmts);";
constexpr const char* kShellIndexes =
    "CREATE INDEX t_name ON t(upper(substr(last, 1, 17)) || upper(substr(frst, 1, 5)));"
    "CREATE INDEX t_zip ON t(upper(zip) || upper(substr(last, 1, 17)) || upper(substr(frst, 1, 5)));";

// A fresh shell database holding the table, and its indexes when asked.
fs::path shell_db(bool with_indexes) {
  fs::path db = work_dir() / "shell.db";
  fs::remove(db);
  sqlite3* h = nullptr;
  const std::string schema = std::string(kShellTable) + (with_indexes ? kShellIndexes : "");
  if (sqlite3_open(db.c_str(), &h) != SQLITE_OK ||
      sqlite3_exec(h, schema.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot make the shell's table");
  sqlite3_close(h);
  return db;
}

// The shell's .import of the rows into the table, its two key indexes in place before or
// built after.
void shell_import(benchmark::State& st, bool indexes_after) {
  const fs::path file = import_file();
  const std::string import = ".import --csv " + file.string() + " t";
  for (auto _ : st) {
    const fs::path db = shell_db(!indexes_after);
    double cpu = 0;
    measure(st, [&] {
      cpu = sqlite_shell(indexes_after ? std::vector<std::string>{"-cmd", import, db.string(), kShellIndexes}
                                       : std::vector<std::string>{db.string(), import},
                         "/dev/null");
    }, &cpu);
  }
}

void BM_SqliteImport(benchmark::State& st) { shell_import(st, false); }
// The import's partner.
void BM_SqliteImportIndexesAfter(benchmark::State& st) { shell_import(st, true); }

// The import of the million names into a names file that already holds a million.
void BM_ImportIntoAMillion(benchmark::State& st) {
  import_file();
  for (auto _ : st) {
    fs::path d = fresh_data_dir();
    fs::copy_file(q::bench::bench_data_dir(kNames) / "NAMES.DAT", d / "NAMES.DAT",
                  fs::copy_options::overwrite_existing);
    q::bench::BenchSession run(d, d);
    measure(st, [&] { q::IMPORT(*run.s); });
    expect_status(*run.s, "Import completed", st);
  }
}

// ---- the same on a PostgreSQL server (see pg_bench_data_dir), beside psql doing the same work

double psql(const std::string& db, const std::vector<std::string>& commands) {
  std::vector<std::string> args = {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", q::bench::pg_bench_url(db)};
  for (const std::string& c : commands) args.insert(args.end(), {"-c", c});
  return run_program("psql", args, "/dev/null");
}

// The name table's columns as COPY names them: the record number, the fields, the keys.
std::string pg_row_columns() { return "quillory_names(id, " + q::name_columns() + ", name_key, zip_key)"; }

constexpr const char* kPgImportDb = "quillory_bench_import";

// The import of the million names into an empty database.
void BM_PgImport(benchmark::State& st) {
  import_file();
  for (auto _ : st) {
    const fs::path d = work_dir() / "pg-data";
    q::bench::make_pg_data_dir(d, kPgImportDb);
    fs::create_symlink(import_file(), d / "IMPORT.FIL");
    q::bench::BenchSession run(d, d);
    measure(st, [&] { q::IMPORT(*run.s); });
    expect_status(*run.s, "Import completed", st);
  }
}

// The import's partner: psql's \copy of the same rows, as the names table holds them, into
// the same table with its key indexes built after.
void BM_PgPsqlCopyIndexesAfter(benchmark::State& st) {
  const std::string rows = (work_dir() / "pg-rows.copy").string();
  const std::string bench_db = "quillory_bench_" + std::to_string(kNames);
  q::bench::pg_bench_data_dir(kNames);
  psql(bench_db, {"\\copy " + pg_row_columns() + " TO '" + rows + "'"});
  for (auto _ : st) {
    q::bench::make_pg_data_dir(work_dir() / "pg-data", kPgImportDb);
    psql(kPgImportDb, {q::pg::kDropKeyIndexes});
    double cpu = 0;
    measure(st, [&] {
      cpu = psql(kPgImportDb, {"\\copy " + pg_row_columns() + " FROM '" + rows + "'", q::pg::kMakeKeyIndexes});
    }, &cpu);
  }
}

void BM_PgExport(benchmark::State& st) {
  q::bench::BenchSession run(q::bench::pg_bench_data_dir(kNames), work_dir());
  for (auto _ : st) {
    measure(st, [&] { q::EXPORT(*run.s); });
    expect_status(*run.s, "EXPORT.FIL created", st);
  }
}

// The export's partner: psql's \copy of the 15 fields in name order to a file.
void BM_PgPsqlCopyOutInNameOrder(benchmark::State& st) {
  q::bench::pg_bench_data_dir(kNames);
  const std::string out = (work_dir() / "pg-out.copy").string();
  const std::string select = std::string(kSelectInNameOrder);
  const std::string pg_select =
      select.substr(0, select.find(" FROM ")) + " FROM quillory_names ORDER BY name_key, id";
  for (auto _ : st) {
    double cpu = 0;
    measure(st, [&] {
      cpu = psql("quillory_bench_" + std::to_string(kNames), {"\\copy (" + pg_select + ") TO '" + out + "'"});
    }, &cpu);
  }
}

#define EXCHANGE_CASE(fn) \
  BENCHMARK(fn)->Iterations(1)->Repetitions(kRepetitions)->UseManualTime()->Unit(benchmark::kSecond)
EXCHANGE_CASE(BM_Export);
EXCHANGE_CASE(BM_ExportCommand);
EXCHANGE_CASE(BM_PlainCExport);
EXCHANGE_CASE(BM_SqliteCsvInNameOrder);
EXCHANGE_CASE(BM_MailMerge);
EXCHANGE_CASE(BM_Import);
EXCHANGE_CASE(BM_ImportVcard);
EXCHANGE_CASE(BM_SqliteImport);
EXCHANGE_CASE(BM_SqliteImportIndexesAfter);
EXCHANGE_CASE(BM_ImportIntoAMillion);
// At a million names once is all 2 cores have time for.
#define PG_CASE(fn) BENCHMARK(fn)->Iterations(1)->Repetitions(1)->UseManualTime()->Unit(benchmark::kSecond)
PG_CASE(BM_PgImport);
PG_CASE(BM_PgPsqlCopyIndexesAfter);
PG_CASE(BM_PgExport);
PG_CASE(BM_PgPsqlCopyOutInNameOrder);

}  // namespace
