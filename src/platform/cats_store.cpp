// CATS.DAT as an SQLite table read in rowid order and rewritten whole in one transaction.
#include "platform/cats_store.h"

#include "data/text.h"
#include "platform/sqlite_util.h"

namespace q {

namespace {

constexpr int32_t CATS_MAGIC = 0x51554331;  // "QUC1"

constexpr const char* SCHEMA =
    "CREATE TABLE cats(id INTEGER PRIMARY KEY, CAT_CODE BLOB NOT NULL, CAT_DESC BLOB NOT NULL)";

}  // namespace

struct CatsStore::Impl {
  std::filesystem::path path;
  sql::Db db;
  // Declared after db and so destroyed before it: the statements are finalized while their
  // connection still exists. drop() keeps the same order.
  sql::Stmt all, clear, ins;
  std::string error;

  void drop() {
    all.reset();
    clear.reset();
    ins.reset();
    db.reset();
  }

  bool open(const std::filesystem::path& file) {
    // The old connection goes first, so a failed open leaves the store closed. path changes only
    // on success, so ready() then goes back to the last file that opened.
    drop();
    error.clear();
    db = sql::open_existing(file, CATS_MAGIC, "categories", error);
    if (!db) return false;
    all = sql::prepare(db.get(), "SELECT CAT_CODE, CAT_DESC FROM cats ORDER BY id");
    clear = sql::prepare(db.get(), "DELETE FROM cats");
    ins = sql::prepare(db.get(), "INSERT INTO cats(CAT_CODE, CAT_DESC) VALUES(?1, ?2)");
    // A file without the expected table or columns fails here, because SQLite looks them up when
    // it compiles a statement.
    if (!all || !clear || !ins) {
      drop();
      error = sql::not_ours("categories");
      return false;
    }
    path = file;
    return true;
  }

  bool ready() {
    if (db) return true;
    if (path.empty()) {
      error = "categories file is not open";
      return false;
    }
    auto p = path;
    return open(p);
  }

  // Call this before drop(), since the message is asked of the connection.
  bool fail(int rc) {
    error = sql::error_text(db.get(), rc);
    return false;
  }
};

CatsStore::CatsStore() : d_(std::make_unique<Impl>()) {}
CatsStore::~CatsStore() = default;

bool CatsStore::open(const std::filesystem::path& file) { return d_->open(file); }

void CatsStore::close() { d_->drop(); }  // the path is kept: the next operation reopens

bool CatsStore::is_open() const { return bool(d_->db); }

bool CatsStore::load(std::vector<CatRec>& out) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready()) return false;
  // Rows gather in a local vector, so the caller's keeps its old content when a step fails
  // halfway.
  std::vector<CatRec> got;
  sql::Use u(d.all.get());
  int rc;
  while ((rc = sqlite3_step(u.get())) == SQLITE_ROW) {
    CatRec c;
    c.CAT_CODE = sql::column_text(u.get(), 0, 1);
    c.CAT_DESC = sql::column_text(u.get(), 1, 30);
    got.push_back(std::move(c));
  }
  if (rc != SQLITE_DONE) {
    // The low byte of an extended result code is the primary code: 779, SQLITE_CORRUPT_INDEX,
    // gives 11, SQLITE_CORRUPT.
    if ((rc & 0xff) == SQLITE_CORRUPT) {
      d.error = "damaged categories file (truncated or overwritten)";
      return false;
    }
    return d.fail(rc);
  }
  out = std::move(got);
  return true;
}

bool CatsStore::rewrite(const std::vector<CatRec>& all) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready()) return false;
  sql::Transaction t(d.db.get());
  if (!t.begin()) return d.fail(sqlite3_extended_errcode(d.db.get()));
  {
    sql::Use u(d.clear.get());
    int rc = sqlite3_step(u.get());
    if (rc != SQLITE_DONE) return d.fail(rc);  // t rolls back
  }
  // No id is given, so SQLite numbers the emptied table upwards from 1, and the vector's order
  // becomes the order load() reads back. An empty vector leaves an empty table.
  for (const CatRec& c : all) {
    sql::Use u(d.ins.get());
    sql::bind_blob(u.get(), 1, pad(c.CAT_CODE, 1));
    sql::bind_blob(u.get(), 2, pad(c.CAT_DESC, 30));
    int rc = sqlite3_step(u.get());
    if (rc != SQLITE_DONE) return d.fail(rc);  // t rolls back
  }
  if (!t.commit()) return d.fail(sqlite3_extended_errcode(d.db.get()));
  return true;
}

const std::string& CatsStore::error() const { return d_->error; }

bool CatsStore::create(const std::filesystem::path& file, std::string& error) {
  return sql::create_new(file, SCHEMA, CATS_MAGIC, error);
}

}  // namespace q
