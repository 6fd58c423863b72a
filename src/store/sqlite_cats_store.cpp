// CATS.DAT as an SQLite table read in rowid order and rewritten whole in one transaction.
#include "store/sqlite_cats_store.h"

#include "data/text.h"
#include "store/store_file.h"

namespace q {

namespace {

constexpr int32_t kCatsMagic = 0x51554331;  // "QUC1", the file's user_version

constexpr const char* kSchema =
    "CREATE TABLE cats(id INTEGER PRIMARY KEY, CAT_CODE BLOB NOT NULL, CAT_DESC BLOB NOT NULL)";

}  // namespace

struct SqliteCatsStore::Impl : sql::StoreFile {
  Impl() : StoreFile(kCatsMagic, "categories") {}
  sql::Stmt all, clear, ins;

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
  if (!d.ready()) return false;
  std::vector<CatRec> got;
  sql::Use u(d.all.get());
  int rc;
  while ((rc = sqlite3_step(u.get())) == SQLITE_ROW) {
    CatRec c;
    c.CAT_CODE = sql::column_text(u.get(), 0, 1);
    c.CAT_DESC = sql::column_text(u.get(), 1, 30);
    got.push_back(std::move(c));
  }
  if (rc != SQLITE_DONE) return d.fail(rc);
  out = std::move(got);
  return true;
}

bool SqliteCatsStore::rewrite(const std::vector<CatRec>& all) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready() || !d.writable()) return false;
  sql::Transaction t(d.db());
  if (!t.begin()) return d.fail(sqlite3_extended_errcode(d.db()));
  {
    sql::Use u(d.clear.get());
    if (!d.write(u.get())) return false;  // t rolls back
  }
  for (const CatRec& c : all) {
    sql::Use u(d.ins.get());
    sql::bind_blob(u.get(), 1, pad(c.CAT_CODE, 1));
    sql::bind_blob(u.get(), 2, pad(c.CAT_DESC, 30));
    if (!d.write(u.get())) return false;  // t rolls back
  }
  if (!t.commit()) return d.fail(sqlite3_extended_errcode(d.db()));
  return true;
}

const std::string& SqliteCatsStore::error() const { return d_->error; }

bool SqliteCatsStore::create(const std::filesystem::path& file, std::string& error) {
  return sql::create_new(file, kSchema, kCatsMagic, error);
}

}  // namespace q
