// CATS.DAT: the categories store on an SQLite database in the data directory.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/store.h"

namespace q {

class SqliteCatsStore final : public CatsStore {
 public:
  SqliteCatsStore();
  ~SqliteCatsStore() override;
  // Opens an existing categories file; never creates one. False with error() on failure.
  // With `read_only` set (why nothing may be written) the file is only read and rewrite()
  // fails with that reason.
  bool open(const std::filesystem::path& file, const std::string& read_only = {});
  static bool create(const std::filesystem::path& file, std::string& error);

  void close() override;
  bool is_open() const override;
  bool load(std::vector<CatRec>& out) override;
  bool rewrite(const std::vector<CatRec>& all) override;
  Saved rewrite(const std::vector<CatRec>& all, std::vector<CatRec>& seen) override;
  const std::string& error() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace q
