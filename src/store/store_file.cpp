// Opening, closing and reopening a store's file, and its errors in words.
#include "store/store_file.h"

namespace q::sql {

StoreFile::StoreFile(int32_t magic, const char* what, std::vector<int32_t> older)
    : versions_(std::move(older)), what_(what) {
  // The current layout goes in front, where open() looks for it: magic 7 with older {5, 6} gives
  // {7, 5, 6}.
  versions_.insert(versions_.begin(), magic);
}

bool StoreFile::open(const std::filesystem::path& file, const std::string& read_only) {
  close();
  error.clear();
  read_only_ = read_only;
  int32_t version = 0;
  db_ = open_existing(file, versions_, !read_only_.empty(), what_, error, version);
  if (!db_) return false;
  sqlite3_busy_timeout(db_.get(), busy_ms_);
  bool ok = true;
  if (version != versions_.front()) {
    if (!read_only_.empty())
      error = "from an earlier version and must be upgraded once, which cannot be written: " +
              read_only_;
    else
      ok = upgrade(version);
  }
  if (!ok || !error.empty() || !prepare()) {
    // Kept aside because close() runs the store's own finalize(), which can reach error.
    std::string why = error.empty() ? not_ours(what_) : error;
    close();
    error = why;
    return false;
  }
  path_ = file;
  return true;
}

void StoreFile::close() {
  // Comes first, while the connection its statements belong to still exists. It also runs after a
  // failed upgrade() or prepare(), so it must cope with statements never made.
  if (db_) finalize();
  db_.reset();
}

bool StoreFile::ready() {
  if (db_) return true;
  if (path_.empty()) {
    error = std::string(what_) + " file is not open";
    return false;
  }
  const std::filesystem::path file = path_;
  return open(file, read_only_);
}

bool StoreFile::writable() {
  if (read_only_.empty()) return true;
  error = read_only_;
  return false;
}

// Serves a store without earlier layouts; false with error left empty makes open() report a file
// that is not ours.
bool StoreFile::upgrade(int32_t) { return false; }

bool StoreFile::fail(int rc) {
  error = error_text(db_.get(), rc);
  return false;
}

bool StoreFile::write(sqlite3_stmt* st) {
  const int rc = sqlite3_step(st);
  // A returned row counts as a failure too; the statement is not reset here.
  return rc == SQLITE_DONE || fail(rc);
}

void StoreFile::set_busy_timeout(int ms) {
  busy_ms_ = ms;
  if (db_) sqlite3_busy_timeout(db_.get(), ms);
}

}  // namespace q::sql
