// NAMES.DAT: the names store on an SQLite database in the data directory.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "store/store.h"

namespace q {

class SqliteNamesStore final : public NamesStore {
 public:
  SqliteNamesStore();
  ~SqliteNamesStore() override;
  SqliteNamesStore(const SqliteNamesStore&) = delete;
  SqliteNamesStore& operator=(const SqliteNamesStore&) = delete;

  // Opens an existing names file for reading and writing; never creates one. On failure
  // returns false and error() says why in words a user understands. With `read_only` set
  // (why nothing may be written: "data directory is read-only") the file is only read, and
  // add(), put(), del() and a batch fail with that reason. A file of the earlier layout is
  // upgraded first, once; `upgrade_progress` is told how far that has come, in percent.
  bool open(const std::filesystem::path& file, const std::string& read_only = {},
            std::function<void(int percent)> upgrade_progress = {});
  // Create an empty names file (for quillory-init and tests); false if it exists or fails.
  static bool create(const std::filesystem::path& file, std::string& error);

  void close() override;
  bool is_open() const override;
  const std::string& read_only() const override;
  void set_order(Order o) override;
  Order order() const override;
  void set_category(char code) override;
  char category() const override;
  void top() override;
  void bottom() override;
  void seek(const NameRec& buf) override;
  bool next(NameRec& buf) override;
  bool prev(NameRec& buf) override;
  int skip(int n) override;
  bool eof() override;
  bool bof() override;
  int64_t pointer() const override;
  bool get(int64_t ptr, NameRec& buf) override;
  bool add(const NameRec& buf) override;
  bool put(const NameRec& buf) override;
  bool del() override;
  Saved put(const NameRec& buf, const NameRec& seen) override;
  Saved del(const NameRec& seen) override;
  bool changed_elsewhere() override;
  bool merge(int64_t keep, const NameRec& buf, int64_t gone) override;
  bool mark_not_same(int64_t a, int64_t b) override;
  bool not_same(std::vector<std::pair<int64_t, int64_t>>& pairs) override;
  int64_t count() const override;
  bool holds(const NameRec& buf, int64_t below) override;
  const std::string& error() const override;
  void set_observer(std::function<void(int64_t)> written) override;
  void set_busy_timeout(int ms) override;
  std::unique_ptr<NameRows> all_names() const override;

 protected:
  bool begin_batch() override;
  bool commit_batch() override;
  void end_batch() override;
  bool begin_read_run() override;
  void end_read_run() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace q
