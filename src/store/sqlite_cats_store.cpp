// CATS.DAT as an SQLite table read in rowid order and rewritten whole in one transaction.
#include "store/sqlite_cats_store.h"

#include "data/cattbl.h"
#include "data/text.h"
#include "platform/cp437.h"
#include "store/store_file.h"

namespace q {

namespace {

// The file's user_version: "QUC2" holds UTF-8, "QUC1" held code page 437.
constexpr int32_t kCatsMagic = 0x51554332;
constexpr int32_t kCatsMagicV1 = 0x51554331;

constexpr const char* kSchema =
    "CREATE TABLE cats(id INTEGER PRIMARY KEY, CAT_CODE BLOB NOT NULL, CAT_DESC BLOB NOT NULL)";

}  // namespace

struct SqliteCatsStore::Impl : sql::StoreFile {
  Impl() : StoreFile(kCatsMagic, "categories", {kCatsMagicV1}) {}
  sql::Stmt all, clear, ins;

  // A file of code page 437 is turned into UTF-8 in one transaction: a kill leaves it whole,
  // to be upgraded at the next start. (Another program upgrading it first leaves it current.)
  bool upgrade(int32_t) override {
    sql::Transaction t(db());
    if (!t.begin()) return fail(sqlite3_extended_errcode(db()));
    sql::Stmt version = sql::prepare(db(), "PRAGMA user_version");
    if (!version || sqlite3_step(version.get()) != SQLITE_ROW) return fail(sqlite3_extended_errcode(db()));
    if (sqlite3_column_int(version.get(), 0) == kCatsMagic) return true;
    version.reset();
    // A code stays the one byte the names carry; the screen shows a code above 127 by its
    // code page 437 glyph, as ever.
    sql::Stmt rows = sql::prepare(db(), "SELECT id, CAT_DESC FROM cats");
    sql::Stmt set = sql::prepare(db(), "UPDATE cats SET CAT_DESC=?2 WHERE id=?1");
    if (!rows || !set) return fail(sqlite3_extended_errcode(db()));
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
      sql::Use u(set.get());
      sqlite3_bind_int64(u.get(), 1, sqlite3_column_int64(rows.get(), 0));
      std::string text;
      sql::read_bytes(rows.get(), 1, text);
      sql::bind_blob(u.get(), 2, cp437_to_utf8(text));
      if (!write(u.get())) return false;
    }
    if (rc != SQLITE_DONE) return fail(rc);
    rows.reset();
    const std::string current = "PRAGMA user_version=" + std::to_string(kCatsMagic);
    if (!sql::exec(db(), current.c_str()) || !t.commit()) return fail(sqlite3_extended_errcode(db()));
    return true;
  }

  bool prepare() override {
    all = sql::prepare(db(), "SELECT CAT_CODE, CAT_DESC FROM cats ORDER BY id");
    clear = sql::prepare(db(), "DELETE FROM cats");
    ins = sql::prepare(db(), "INSERT INTO cats(CAT_CODE, CAT_DESC) VALUES(?1, ?2)");
    return all && clear && ins;
  }

  void finalize() override {
    all.reset();
    clear.reset();
    ins.reset();
  }

  // Every record in stored order; false with `error`, `out` untouched, on failure.
  bool read_all(std::vector<CatRec>& out) {
    std::vector<CatRec> got;
    sql::Use u(all.get());
    int rc;
    while ((rc = sqlite3_step(u.get())) == SQLITE_ROW) {
      CatRec c;
      c.CAT_CODE = sql::column_text(u.get(), 0, 1);
      c.CAT_DESC = sql::column_text(u.get(), 1, 30);
      got.push_back(std::move(c));
    }
    if (rc != SQLITE_DONE) return fail(rc);
    out = std::move(got);
    return true;
  }

  // Replaces every record, inside the caller's transaction (which rolls back on failure).
  bool write_all(const std::vector<CatRec>& table) {
    {
      sql::Use u(clear.get());
      if (!write(u.get())) return false;
    }
    for (const CatRec& c : table) {
      sql::Use u(ins.get());
      sql::bind_blob(u.get(), 1, pad(c.CAT_CODE, 1));
      sql::bind_blob(u.get(), 2, pad(c.CAT_DESC, 30));
      if (!write(u.get())) return false;
    }
    return true;
  }
};

SqliteCatsStore::SqliteCatsStore() : d_(std::make_unique<Impl>()) {}
SqliteCatsStore::~SqliteCatsStore() = default;

bool SqliteCatsStore::open(const std::filesystem::path& file, const std::string& read_only) {
  return d_->open(file, read_only);
}

void SqliteCatsStore::close() { d_->close(); }  // the path is kept: the next operation reopens

bool SqliteCatsStore::is_open() const { return d_->is_open(); }

bool SqliteCatsStore::load(std::vector<CatRec>& out) {
  Impl& d = *d_;
  d.error.clear();
  return d.ready() && d.read_all(out);
}

bool SqliteCatsStore::rewrite(const std::vector<CatRec>& all) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready() || !d.writable()) return false;
  sql::Transaction t(d.db());
  if (!t.begin()) return d.fail(sqlite3_extended_errcode(d.db()));
  return d.write_all(all) && (t.commit() || d.fail(sqlite3_extended_errcode(d.db())));
}

// The table is read again inside the write transaction, so nobody can rewrite it between the
// look and the write.
Saved SqliteCatsStore::rewrite(const std::vector<CatRec>& all, std::vector<CatRec>& seen) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready() || !d.writable()) return Saved::Failed;
  sql::Transaction t(d.db());
  if (!t.begin()) {
    d.fail(sqlite3_extended_errcode(d.db()));
    return Saved::Failed;
  }
  std::vector<CatRec> now;
  if (!d.read_all(now)) return Saved::Failed;
  sort_cattbl(now);  // as the session holds it
  if (now != seen) {
    seen = std::move(now);
    return Saved::Changed;
  }
  if (!d.write_all(all) || !t.commit()) {
    if (d.error.empty()) d.fail(sqlite3_extended_errcode(d.db()));
    return Saved::Failed;
  }
  return Saved::Done;
}

const std::string& SqliteCatsStore::error() const { return d_->error; }

bool SqliteCatsStore::create(const std::filesystem::path& file, std::string& error) {
  return sql::create_new(file, kSchema, kCatsMagic, error);
}

}  // namespace q
