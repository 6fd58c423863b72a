// CATS.DAT: the categories file, an SQLite table read in stored order and rewritten whole.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/records.h"

namespace q {

class CatsStore {
 public:
  CatsStore();
  ~CatsStore();
  // Opens an existing categories file; never creates one. False with error() on failure.
  // With `read_only` set (why nothing may be written) the file is only read and rewrite()
  // fails with that reason.
  bool open(const std::filesystem::path& file, const std::string& read_only = {});
  // Export, import and mail merge close the file; the next operation opens it again.
  void close();
  bool is_open() const;
  // Every record in stored order.
  bool load(std::vector<CatRec>& out);
  // Replace the whole table in one transaction: after a failure the old table is intact.
  bool rewrite(const std::vector<CatRec>& all);
  const std::string& error() const;

  static bool create(const std::filesystem::path& file, std::string& error);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace q
