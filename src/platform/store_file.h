// What the two keyed stores (NAMES.DAT, CATS.DAT) share: the file a store holds open, its
// connection, the error of its last operation, the rule that a store closed by close()
// opens the same file again when it is next used, and the step that runs one write.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/sqlite_util.h"

namespace q::sql {

class StoreFile {
 public:
  // `magic` is the file's user_version; `what` names the kind of file in messages ("names").
  StoreFile(int32_t magic, const char* what) : magic_(magic), what_(what) {}
  virtual ~StoreFile() = default;
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;

  // Opens an existing file of this kind for reading and writing; never creates one. False
  // with `error` on failure.
  bool open(const std::filesystem::path& file);
  // Lets the file go; the next operation opens it again.
  void close();
  bool is_open() const { return bool(db_); }
  // True when the file is open, or opened again now; false with `error` otherwise.
  bool ready();

  // Sets `error` from the result code of a failed call; returns false.
  bool fail(int rc);
  // Steps a bound statement that writes; false with `error` when it did not complete.
  bool write(sqlite3_stmt* st);

  // How long a write waits for another program's lock before failing with "database is
  // locked" (5000 ms unless set); for the open file and later opens.
  void set_busy_timeout(int ms);

  sqlite3* db() const { return db_.get(); }
  std::string error;

 protected:
  // Prepares the store's statements on a file just opened and checks what it must. False
  // when the file is unfit: with `error` saying why, or left empty for a file not ours.
  virtual bool prepare() = 0;
  // Drops what prepare() made; the connection closes next.
  virtual void finalize() = 0;

 private:
  const int32_t magic_;
  const char* const what_;
  std::filesystem::path path_;  // kept by close(), for the next operation
  Db db_;
  int busy_ms_ = 5000;
};

}  // namespace q::sql
