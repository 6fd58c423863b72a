// The two engines of the stores, for tests that run on both: empty stores in a temporary
// folder (SQLite) or in a fresh database of the throwaway cluster the ctest fixture starts
// (PostgreSQL), any number of stores opened on them, and a lock another program holds.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "store/store.h"

namespace q::test {

enum class Engine { Sqlite, Postgres };

// "Sqlite" or "Postgres", for the names of parameterised tests; the PostgreSQL cases are
// found by that name to be run on the cluster.
std::string engine_name(const ::testing::TestParamInfo<Engine>& info);

// The libpq connection string of the throwaway cluster; throws with a line saying how to
// start one when there is none.
std::string pg_cluster();

// An empty database on the cluster, dropped at the end.
struct PgDatabase {
  PgDatabase();
  ~PgDatabase();
  PgDatabase(const PgDatabase&) = delete;
  PgDatabase& operator=(const PgDatabase&) = delete;
  // Runs SQL on it; the first line of the server's error, or empty.
  std::string exec(const std::string& sql) const;
  // The first column of the first row a query returns.
  std::string one(const std::string& sql) const;
  std::string name;
  std::string url;
};

// A temporary folder, removed with what it holds.
struct Folder {
  Folder();
  ~Folder();
  std::filesystem::path path;
};

class StoreRoom {
 public:
  // Empty names and categories on the engine.
  explicit StoreRoom(Engine e);
  ~StoreRoom();
  Engine engine() const { return engine_; }
  // A new store opened on them, as another program opens them.
  std::unique_ptr<NamesStore> open_names(const std::string& read_only = {}) const;
  std::unique_ptr<CatsStore> open_cats() const;
  // Another program holds the lock every write needs until the returned guard ends.
  std::shared_ptr<void> hold_write_lock() const;
  // A data directory on these stores, as quillory-init makes it (SETUP.DAT beside them).
  std::filesystem::path data_dir() const { return folder_.path; }
  // The SQLite engine's names file, or the PostgreSQL database.
  std::filesystem::path names_file() const { return folder_.path / "NAMES.DAT"; }
  const PgDatabase& database() const { return *db_; }

 private:
  Engine engine_;
  Folder folder_;
  std::unique_ptr<PgDatabase> db_;
};

// Makes the stores of a data directory in `dir` on the engine: the two SQLite files, or
// DATABASE.DAT naming a fresh database made there (kept in `db`).
void make_stores(Engine e, const std::filesystem::path& dir, std::unique_ptr<PgDatabase>& db);

}  // namespace q::test
