// The names store on a PostgreSQL server, for lists shared by people at several machines.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "store/store.h"

namespace q {

class PgNamesStore final : public NamesStore {
 public:
  PgNamesStore();
  ~PgNamesStore() override;
  PgNamesStore(const PgNamesStore&) = delete;
  PgNamesStore& operator=(const PgNamesStore&) = delete;

  // Connects to the database `url` names (a libpq URI or key=value string) and checks it holds
  // our schema; never makes one. False with error() on failure. With `read_only` set (why
  // nothing may be written) every write fails with that reason. A connection lost later is
  // made again by the next operation.
  bool open(const std::string& url, const std::string& read_only = {});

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
