// The categories on a PostgreSQL server, beside the names.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "store/store.h"

namespace q {

class PgCatsStore final : public CatsStore {
 public:
  PgCatsStore();
  ~PgCatsStore() override;
  // Connects to the database `url` names and checks it holds our schema. False with error()
  // on failure. With `read_only` set, rewrite() fails with that reason.
  bool open(const std::string& url, const std::string& read_only = {});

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
