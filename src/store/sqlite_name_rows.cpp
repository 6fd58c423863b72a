// Reading every name of a names file apart from the store's connection: read-only, and used
// by one thread at a time, so it goes without SQLite's locking of every call (a fifth of a
// read of every name).
#include "store/sqlite_name_rows.h"

#include <chrono>
#include <thread>

#include "store/names_table.h"

namespace q {

namespace {

class SqliteNameRows final : public NameRows {
 public:
  explicit SqliteNameRows(std::filesystem::path file) : file_(std::move(file)) {}

  bool highest(int64_t& id) override {
    if (!ready()) return false;
    sql::Use u(highest_.get());
    if (sqlite3_step(u.get()) != SQLITE_ROW) return fail();
    id = sqlite3_column_int64(u.get(), 0);
    return true;
  }

  bool read_after(int64_t after, int n, const Each& each) override {
    if (!ready()) return false;
    sql::Use u(after_.get());
    sqlite3_bind_int64(u.get(), 1, after);
    sqlite3_bind_int(u.get(), 2, n);
    return give(u.get(), each);
  }

  bool read(int64_t id, const Each& each) override {
    if (!ready()) return false;
    sql::Use u(by_id_.get());
    sqlite3_bind_int64(u.get(), 1, id);
    return give(u.get(), each);
  }

  bool begin() override { return ready() && (sql::exec(db_.get(), "BEGIN") || fail()); }
  void end() override {
    if (db_) sql::exec(db_.get(), "COMMIT");
  }

  const std::string& error() const override { return error_; }

 private:
  // The program's own writes hold the file for a moment only, an import for longer: a read
  // waits up to a minute, but gives up at once when it is no longer wanted.
  static int busy(void* rows, int tries) {
    if (static_cast<SqliteNameRows*>(rows)->stopped() || tries >= 6000) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 1;
  }

  bool ready() {
    if (db_) return true;
    sqlite3* h = nullptr;
    const int rc = sqlite3_open_v2(file_.c_str(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(h);
    if (rc != SQLITE_OK) {
      error_ = sql::error_text(db_.get(), rc);
      db_.reset();
      return false;
    }
    sqlite3_busy_handler(db_.get(), busy, this);
    const std::string rows = "SELECT id, " + name_columns() + " FROM names ";
    after_ = sql::prepare(db_.get(), rows + "WHERE id > ?1 ORDER BY id LIMIT ?2");
    by_id_ = sql::prepare(db_.get(), rows + "WHERE id = ?1");
    highest_ = sql::prepare(db_.get(), "SELECT coalesce(max(id), 0) FROM names");
    if (after_ && by_id_ && highest_) return true;
    fail();
    after_.reset();
    by_id_.reset();
    highest_.reset();
    db_.reset();
    return false;
  }

  // Each row the statement gives, to `each`.
  bool give(sqlite3_stmt* st, const Each& each) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      row_.id = sqlite3_column_int64(st, 0);
      int col = 1;
      for (size_t i = 0; i < kNameFields.size(); ++i, ++col) {
        if (!kNameFields[i].text) continue;
        const void* p = sqlite3_column_blob(st, col);
        const int n = sqlite3_column_bytes(st, col);
        row_.text[i] = p && n > 0 ? std::string_view(static_cast<const char*>(p), size_t(n)) : std::string_view();
      }
      each(row_);
    }
    return rc == SQLITE_DONE || fail();
  }

  bool fail() {
    error_ = sql::error_text(db_.get(), sqlite3_errcode(db_.get()));
    return false;
  }

  std::filesystem::path file_;
  sql::Db db_;
  sql::Stmt after_, by_id_, highest_;
  NameRow row_;
  std::string error_;
};

}  // namespace

std::unique_ptr<NameRows> sqlite_name_rows(std::filesystem::path file) {
  return std::make_unique<SqliteNameRows>(std::move(file));
}

}  // namespace q
