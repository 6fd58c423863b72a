/*
 * Builds empty stores on SQLite or PostgreSQL and opens them for tests that run on both engines.
 * StoreRoom's constructor goes through make_stores, which either creates two files in a temporary
 * folder or creates a database, lays the schema in it and records its URL in the folder. Later
 * opens start from what that left: file paths for SQLite, the database's url for PostgreSQL.
 * PgDatabase connects anew for each call, so session state such as an open transaction does not
 * carry from one call to the next.
 */
#include "support/engines.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>

#include "store/database_file.h"
#include "store/pg_cats_store.h"
#include "store/pg_link.h"
#include "store/pg_names_store.h"
#include "store/pg_schema.h"
#include "store/sqlite_cats_store.h"
#include "store/sqlite_names_store.h"

namespace fs = std::filesystem;

namespace q::test {

namespace {

q::pg::Conn connect_or_throw(const std::string& url) {
  std::string error;
  q::pg::Conn c = q::pg::connect(url, error);
  if (!c) throw std::runtime_error(error);
  return c;
}

}  // namespace

std::string engine_name(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

std::string pg_cluster() {
  const fs::path dir = QUILLORY_PG_TEST_DIR;
  std::ifstream in(dir / "conninfo");
  std::string url;
  // Only the first line counts; a missing file, an empty one and a blank first line all end in the
  // same error.
  if (!std::getline(in, url) || url.empty())
    throw std::runtime_error("no throwaway PostgreSQL cluster in " + dir.string() +
                             ": run these tests through ctest (its fixture starts one), or start one with"
                             " scripts/pg-test-cluster.sh start " + dir.string());
  return url;
}

PgDatabase::PgDatabase() {
  static std::atomic<int> made{0};
  const std::string cluster = pg_cluster();
  // The process id keeps test programs running side by side on one cluster apart, and the counter
  // does so within a process: process 4242 makes quillory_test_4242_0, then quillory_test_4242_1.
  name = "quillory_test_" + std::to_string(::getpid()) + "_" + std::to_string(made++);
  q::pg::Conn c = connect_or_throw(cluster);
  // template0 accepts no connections, so a session open on the default template cannot make this
  // fail.
  q::pg::Result r(PQexec(c.get(), ("CREATE DATABASE " + name + " TEMPLATE template0").c_str()));
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) throw std::runtime_error(PQresultErrorMessage(r.get()));
  // Everything from the last "dbname=" on is replaced, so that setting has to come last:
  // "host=/tmp/x dbname=postgres" becomes "host=/tmp/x dbname=quillory_test_4242_0".
  url = cluster.substr(0, cluster.rfind("dbname=")) + "dbname=" + name;
}

PgDatabase::~PgDatabase() {
  std::string error;
  // A session cannot drop the database it is connected to, so this goes through the cluster's own
  // one. FORCE ends sessions still open on the database, which would otherwise block the drop.
  q::pg::Conn c = q::pg::connect(pg_cluster(), error);
  if (c) q::pg::Result r(PQexec(c.get(), ("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)").c_str()));
}

std::string PgDatabase::exec(const std::string& sql) const {
  q::pg::Conn c = connect_or_throw(url);
  q::pg::Result r(PQexec(c.get(), sql.c_str()));
  const ExecStatusType st = PQresultStatus(r.get());
  return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK ? "" : q::pg::result_error(c.get(), r.get());
}

std::string PgDatabase::one(const std::string& sql) const {
  q::pg::Conn c = connect_or_throw(url);
  q::pg::Result r(PQexec(c.get(), sql.c_str()));
  // An error, no rows, a NULL and an empty value all come back as "", so use exec when the error
  // matters.
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) == 0) return "";
  return PQgetvalue(r.get(), 0, 0);
}

Folder::Folder() {
  // mkdtemp overwrites the X's in place, so it needs a writable buffer, and t holds the real name
  // afterwards.
  std::string t = (fs::temp_directory_path() / "quillory-engine-XXXXXX").string();
  if (!::mkdtemp(t.data())) throw std::runtime_error("cannot make a temporary folder");
  path = t;
}

Folder::~Folder() {
  std::error_code ec;
  // A test may have made the folder read-only, and its entries could not be removed then; the
  // owner's rights come back first.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path, ec);
}

void make_stores(Engine e, const fs::path& dir, std::unique_ptr<PgDatabase>& db) {
  std::string err;
  if (e == Engine::Sqlite) {
    if (!q::SqliteNamesStore::create(dir / "NAMES.DAT", err) || !q::SqliteCatsStore::create(dir / "CATS.DAT", err))
      throw std::runtime_error(err);
    return;
  }
  // Handed to the caller before the schema is made, so that a throw below still leaves an owner to
  // drop the database. For SQLite db stays as it was.
  db = std::make_unique<PgDatabase>();
  q::pg::Conn c = connect_or_throw(db->url);
  // Only Made passes: joining a schema that already exists counts as a failure here.
  if (q::pg::make_or_join(c.get(), err) != q::pg::Schema::Made) throw std::runtime_error(err);
  if (!q::write_database_url(dir, db->url, err)) throw std::runtime_error(err);
}

StoreRoom::StoreRoom(Engine e) : engine_(e) { make_stores(e, folder_.path, db_); }
StoreRoom::~StoreRoom() = default;

std::unique_ptr<q::NamesStore> StoreRoom::open_names(const std::string& read_only) const {
  if (engine_ == Engine::Sqlite) {
    auto s = std::make_unique<q::SqliteNamesStore>();
    if (!s->open(names_file(), read_only)) throw std::runtime_error(s->error());
    return s;
  }
  auto s = std::make_unique<q::PgNamesStore>();
  if (!s->open(db_->url, read_only)) throw std::runtime_error(s->error());
  return s;
}

std::unique_ptr<q::CatsStore> StoreRoom::open_cats() const {
  if (engine_ == Engine::Sqlite) {
    auto s = std::make_unique<q::SqliteCatsStore>();
    if (!s->open(folder_.path / "CATS.DAT")) throw std::runtime_error(s->error());
    return s;
  }
  auto s = std::make_unique<q::PgCatsStore>();
  if (!s->open(db_->url)) throw std::runtime_error(s->error());
  return s;
}

std::shared_ptr<void> StoreRoom::hold_write_lock() const {
  if (engine_ == Engine::Sqlite) {
    sqlite3* db = nullptr;
    // EXCLUSIVE takes the lock at once; a plain BEGIN would take none until the first statement
    // that needs it.
    if (sqlite3_open(names_file().c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot lock the names file");
    return std::shared_ptr<void>(db, [](void* p) {
      sqlite3_exec(static_cast<sqlite3*>(p), "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(static_cast<sqlite3*>(p));
    });
  }
  q::pg::Conn c = connect_or_throw(db_->url);
  // Both statements go in one call and the status is that of the last. The explicit BEGIN keeps
  // the transaction, and so the lock, open after it; this mode stops writers but still lets plain
  // SELECTs through.
  q::pg::Result r(PQexec(c.get(), "BEGIN; LOCK TABLE quillory_names, quillory_count IN EXCLUSIVE MODE"));
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) throw std::runtime_error(PQresultErrorMessage(r.get()));
  // The guard takes over the connection. Closing it without a commit makes the server roll back
  // and free the lock.
  return std::shared_ptr<void>(c.release(), [](void* p) { PQfinish(static_cast<PGconn*>(p)); });
}

}  // namespace q::test
