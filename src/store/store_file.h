// What the two keyed stores (NAMES.DAT, CATS.DAT) share: the file a store holds open, its
// connection, the error of its last operation, the rule that a store closed by close()
// opens the same file again when it is next used, the step that runs one write, files of an
// earlier layout made current once, and files that may only be read.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "store/sqlite_util.h"

namespace q::sql {

class StoreFile {
 public:
  // `magic` is the user_version of the file's current layout, `older` those of earlier
  // layouts that upgrade() makes current; `what` names the kind of file in messages ("names").
  StoreFile(int32_t magic, const char* what, std::vector<int32_t> older = {});
  virtual ~StoreFile() = default;
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;

  // Opens an existing file of this kind for reading and writing; never creates one. With
  // `read_only` set (why nothing may be written: "data directory is read-only") the file is
  // opened for reading only and every write is refused with that reason. False with `error`
  // on failure.
  bool open(const std::filesystem::path& file, const std::string& read_only = {});
  // Lets the file go; the next operation opens it again, the same way.
  void close();
  bool is_open() const { return bool(db_); }
  // The file last opened (kept by close()).
  const std::filesystem::path& path() const { return path_; }
  // True when the file is open, or opened again now; false with `error` otherwise.
  bool ready();
  // Why nothing may be written; empty when the file is open for writing.
  const std::string& read_only() const { return read_only_; }
  // False, with the reason in `error`, when the file may only be read.
  bool writable();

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
  // Makes a file of an earlier layout (its user_version) current, in one transaction. False
  // with `error` when that failed.
  virtual bool upgrade(int32_t version);
  // Prepares the store's statements on a file just opened and checks what it must. False
  // when the file is unfit: with `error` saying why, or left empty for a file not ours.
  virtual bool prepare() = 0;
  // Drops what prepare() made; the connection closes next.
  virtual void finalize() = 0;

 private:
  std::vector<int32_t> versions_;  // the current layout's first
  const char* const what_;
  std::filesystem::path path_;  // kept by close(), for the next operation
  std::string read_only_;
  Db db_;
  int busy_ms_ = 5000;
};

}  // namespace q::sql
