#include "store/sqlite_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "data/text.h"
#include "platform/posix.h"

namespace q::sql {

Stmt prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v3(db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                              nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(st);
    return nullptr;
  }
  return Stmt(st);
}

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Transaction::begin() {
  if (active_) return true;
  active_ = exec(db_, kind_ == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
  return active_;
}

bool Transaction::commit() {
  if (!active_) return false;
  if (exec(db_, "COMMIT")) {
    active_ = false;
    return true;
  }
  // A failed COMMIT may leave the transaction open (busy) or already rolled back.
  if (sqlite3_get_autocommit(db_)) active_ = false;
  return false;
}

void Transaction::rollback() noexcept {
  if (active_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  active_ = false;
}

std::string column_text(sqlite3_stmt* st, int col, size_t width) {
  const void* p = sqlite3_column_blob(st, col);
  int n = sqlite3_column_bytes(st, col);
  if (!p || n <= 0) return std::string(width, ' ');
  return pad(std::string_view(static_cast<const char*>(p), size_t(n)), width);
}

void read_text(sqlite3_stmt* st, int col, size_t width, std::string& out) {
  const char* p = static_cast<const char*>(sqlite3_column_blob(st, col));
  pad_into(out, p ? std::string_view(p, size_t(sqlite3_column_bytes(st, col))) : std::string_view(), width);
}

void read_bytes(sqlite3_stmt* st, int col, std::string& out) {
  const char* p = static_cast<const char*>(sqlite3_column_blob(st, col));
  out.assign(p ? p : "", p ? size_t(sqlite3_column_bytes(st, col)) : 0);
}

int bind_blob(sqlite3_stmt* st, int idx, std::string_view bytes) {
  return sqlite3_bind_blob(st, idx, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
}

std::string error_text(int rc, int sys_errno) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return "";
    case SQLITE_FULL:
      return "disk full";
    case SQLITE_READONLY:
      return "permission denied (read-only)";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "database is locked";
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return "permission denied";
    case SQLITE_NOMEM:
      return "out of memory";
    case SQLITE_IOERR:
      if (sys_errno == ENOSPC) return "disk full";
      if (sys_errno != 0) return "disk I/O error: " + errno_text(sys_errno);
      return "disk I/O error";
    case SQLITE_CORRUPT:
      return "file is damaged";
    case SQLITE_NOTADB:
      return "not a database file";
    case SQLITE_CANTOPEN:
      if (sys_errno != 0) return "cannot open file: " + errno_text(sys_errno);
      return "cannot open file";
    default: {
      std::string s = sqlite3_errstr(rc);
      for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
      return s;
    }
  }
}

std::string error_text(sqlite3* db, int rc) {
  int prim = rc & 0xff;
  if (db && (prim == SQLITE_CONSTRAINT || prim == SQLITE_ERROR)) {
    std::string m = sqlite3_errmsg(db);
    if (!m.empty()) return m;
  }
  return error_text(rc, db ? sqlite3_system_errno(db) : 0);
}

std::string not_ours(const char* what) {
  return std::string("not a QUILLORY ") + what + " file - run quillory-init to make new data files";
}

namespace {

// The user text for a failure while first reading a file that opened.
std::string first_read_error(sqlite3* db, int rc, const char* what) {
  if ((rc & 0xff) == SQLITE_NOTADB) return not_ours(what);
  return error_text(db, rc);
}

// The page size of an open file (1 when it cannot be read, which any size passes).
int64_t page_size(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &raw, nullptr);
  Stmt st(raw);
  int64_t size = st && sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
  return size > 0 ? size : 1;
}

// Before SQLite's first use: without its memory statistics, for which every allocation
// would take a lock shared by all connections. (Once SQLite is in use this changes nothing.)
void configure_sqlite() {
  static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)configured;
}

// A file name as a URI path: the characters a URI gives a meaning to, escaped.
std::string uri_path(const std::filesystem::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : std::filesystem::absolute(file).string()) {
    if (c == '%' || c == '?' || c == '#' || c <= ' ' || c >= 0x7f) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

// A connection to an existing file, never creating it; `immutable` for a reader that may not
// make the log's index. The result code of the open in `rc`.
Db connect(const std::filesystem::path& file, bool read_only, bool immutable, int& rc) {
  sqlite3* raw = nullptr;
  const int mode = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  if (immutable)
    rc = sqlite3_open_v2(("file:" + uri_path(file) + "?immutable=1").c_str(), &raw,
                         mode | SQLITE_OPEN_URI, nullptr);
  else
    rc = sqlite3_open_v2(file.c_str(), &raw, mode, nullptr);
  Db db(raw);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 5000);
  }
  return db;
}

// Reads the file's user_version: SQLITE_ROW when it was read, else the failure's code.
int read_user_version(sqlite3* db, int32_t& version) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &raw, nullptr);
  Stmt uv(raw);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(uv.get());
  if (rc == SQLITE_ROW) version = sqlite3_column_int(uv.get(), 0);
  return rc;
}

// Puts the file in WAL mode unless it is already. False when that failed.
bool use_wal(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &raw, nullptr);
  Stmt mode(raw);
  if (!mode || sqlite3_step(mode.get()) != SQLITE_ROW) return false;
  const char* now = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
  if (now && std::string_view(now) == "wal") return true;
  mode.reset();
  return exec(db, "PRAGMA journal_mode=WAL");
}

}  // namespace

Db open_existing(const std::filesystem::path& file, std::span<const int32_t> versions,
                 bool read_only, const char* what, std::string& error, int32_t& version) {
  error = regular_file_problem(file);
  if (!error.empty()) return nullptr;
  if (::access(file.c_str(), R_OK) != 0) {
    error = errno_text(errno);
    return nullptr;
  }
  if (!read_only && ::access(file.c_str(), W_OK) != 0) {
    int e = errno;
    error = (e == EACCES || e == EPERM) ? "permission denied (read-only)" : errno_text(e);
    return nullptr;
  }
  // The log and its index are made beside the file, so its directory must be writable too.
  std::filesystem::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  if (!read_only && ::access(dir.c_str(), W_OK | X_OK) != 0) {
    int e = errno;
    error = (e == EACCES || e == EPERM) ? "permission denied (its directory is read-only)"
                                        : errno_text(e);
    return nullptr;
  }

  configure_sqlite();
  int rc = SQLITE_OK;
  Db db = connect(file, read_only, false, rc);
  if (rc != SQLITE_OK) {
    error = error_text(db.get(), rc);
    return nullptr;
  }
  if (!read_only && sqlite3_db_readonly(db.get(), "main") == 1) {
    error = "permission denied (read-only)";
    return nullptr;
  }
  // Check it is ours before anything could write to it.
  rc = read_user_version(db.get(), version);
  // A reader that may not make the log's index beside the file (nobody else has it open, and
  // the directory is read-only to this user) reads it as a file nobody writes meanwhile.
  if (read_only && ((rc & 0xff) == SQLITE_READONLY || (rc & 0xff) == SQLITE_CANTOPEN)) {
    db = connect(file, true, true, rc);
    if (rc == SQLITE_OK) rc = read_user_version(db.get(), version);
  }
  if (rc != SQLITE_ROW) {
    error = first_read_error(db.get(), rc, what);
    return nullptr;
  }
  sqlite3* raw = db.get();
  if (std::find(versions.begin(), versions.end(), version) == versions.end()) {
    error = not_ours(what);
    return nullptr;
  }
  // Our files are whole pages. SQLite counts a last page cut short as a whole one and reads
  // its lost bytes as zeros, so a file truncated inside that page would pass for a good one.
  // (Measured now: the read above has rolled back any hot journal.)
  if (struct stat st {}; ::stat(file.c_str(), &st) == 0 && st.st_size % page_size(raw) != 0) {
    error = first_read_error(raw, SQLITE_CORRUPT, what);
    return nullptr;
  }

  // Write-ahead log, so that several programs read while one writes; full sync, so that
  // what was confirmed is on file and a kill never leaves a half-written record. A file of
  // the rollback journal moves to the log here, once; the mode stays with the file.
  if (!read_only && (!use_wal(raw) || !exec(raw, "PRAGMA synchronous=FULL"))) {
    error = error_text(raw, sqlite3_extended_errcode(raw));
    return nullptr;
  }
  return db;
}

bool create_new(const std::filesystem::path& file, const char* schema, int32_t magic,
                std::string& error) {
  // SQLite gives the journal beside the file the file's mode.
  if (!create_file(file, Existing::Refuse)) {
    error = errno == EEXIST ? "already exists" : errno_text(errno);
    return false;
  }
  auto fail = [&](std::string why) {
    error = std::move(why);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    for (const char* side : {"-journal", "-wal", "-shm"})
      std::filesystem::remove(file.string() + side, ec);
    return false;
  };
  configure_sqlite();
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) return fail(error_text(raw, rc));
  sqlite3_extended_result_codes(raw, 1);
  std::string sql = "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; BEGIN; ";
  sql += schema;
  sql += "; PRAGMA user_version=" + std::to_string(magic) + "; COMMIT;";
  if (sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::string why = error_text(raw, sqlite3_errcode(raw));
    db.reset();
    return fail(why);
  }
  db.reset();
  return true;
}

}  // namespace q::sql
