// Small RAII owners over the SQLite C API: the connection and each prepared statement in a
// unique_ptr with its deleter, a guard that resets a statement after use, and a transaction
// whose destructor rolls back and never throws. Plus the error texts a user reads.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <memory>
#include <string>
#include <string_view>

namespace q::sql {

struct DbClose {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct StmtFinalize {
  void operator()(sqlite3_stmt* st) const noexcept { sqlite3_finalize(st); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

// Prepares a statement that is kept and reused (SQLITE_PREPARE_PERSISTENT). Null on error.
Stmt prepare(sqlite3* db, std::string_view sql);

// Resets and unbinds a statement when it goes out of scope, so no read stays open.
class Use {
 public:
  explicit Use(sqlite3_stmt* st) : st_(st) {}
  ~Use() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  sqlite3_stmt* get() const { return st_; }
 private:
  sqlite3_stmt* st_;
};

// Runs SQL without results; false on failure.
bool exec(sqlite3* db, const char* sql);

// A transaction: begin() starts it, commit() ends it, and the destructor rolls back what was
// not committed; never throws. A write transaction takes the write lock at once (BEGIN
// IMMEDIATE); a read transaction (BEGIN) holds one view of the file for a run of reads, so
// the file is locked and checked once rather than at every read.
class Transaction {
 public:
  enum class Kind { Write, Read };
  explicit Transaction(sqlite3* db, Kind kind = Kind::Write) : db_(db), kind_(kind) {}
  ~Transaction() { rollback(); }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool begin();
  bool commit();
  void rollback() noexcept;
  bool active() const { return active_; }
 private:
  sqlite3* db_;
  Kind kind_;
  bool active_ = false;
};

// Text of a column as exactly `width` columns (cut or padded with spaces).
std::string column_text(sqlite3_stmt* st, int col, size_t width);
// The same into `out`, which keeps its buffer: no allocation once it is large enough.
void read_text(sqlite3_stmt* st, int col, size_t width, std::string& out);
// The bytes of a column as they are, into `out` (keeping its buffer).
void read_bytes(sqlite3_stmt* st, int col, std::string& out);
// Bind bytes as a BLOB (copied).
int bind_blob(sqlite3_stmt* st, int idx, std::string_view bytes);

// The error of the last failed call on db, in words a user reads ("disk full", ...). A file
// damaged anywhere, met at start-up or in the middle of a run, reads "file is damaged":
// short enough for a status line after the file's name.
std::string error_text(sqlite3* db, int rc);
// The same for a result code alone.
std::string error_text(int rc, int sys_errno = 0);

// Checks that `file` exists, is a regular file and can be opened for reading and writing
// (for reading only when `read_only`), then opens it with SQLite, never creating it. On
// success the connection has checked that user_version is one of `versions` and set
// `version` to it. `what` is the user's name of the kind ("names", "categories") for the
// message about a foreign file. Sets journal_mode=WAL (a file of the rollback journal moves
// to it), synchronous=FULL and a busy timeout.
Db open_existing(const std::filesystem::path& file, std::span<const int32_t> versions,
                 bool read_only, const char* what, std::string& error, int32_t& version);

// Creates a new file (failing if it exists) with the given schema SQL and user_version,
// with mode 0664 & ~umask (never writable by everyone). On failure removes what it made.
bool create_new(const std::filesystem::path& file, const char* schema, int32_t magic,
                std::string& error);

// The message for a file that is not ours.
std::string not_ours(const char* what);

}  // namespace q::sql
