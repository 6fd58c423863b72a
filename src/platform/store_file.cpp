// Opening, closing and reopening a store's file, and its errors in words.
#include "platform/store_file.h"

namespace q::sql {

bool StoreFile::open(const std::filesystem::path& file) {
  close();
  error.clear();
  db_ = open_existing(file, magic_, what_, error);
  if (!db_) return false;
  if (!prepare()) {
    std::string why = error.empty() ? not_ours(what_) : error;
    close();
    error = why;
    return false;
  }
  sqlite3_busy_timeout(db_.get(), busy_ms_);
  path_ = file;
  return true;
}

void StoreFile::close() {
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
  return open(file);
}

bool StoreFile::fail(int rc) {
  error = error_text(db_.get(), rc);
  return false;
}

bool StoreFile::write(sqlite3_stmt* st) {
  const int rc = sqlite3_step(st);
  return rc == SQLITE_DONE || fail(rc);
}

void StoreFile::set_busy_timeout(int ms) {
  busy_ms_ = ms;
  if (db_) sqlite3_busy_timeout(db_.get(), ms);
}

}  // namespace q::sql
