// What the names browse moves over: the names file itself, or the names a search matched.
// Both move as the names store moves (see names_store.h): a position between names of the
// current order, reads forward and backward that stand on the name read, skips, seeks by key.
#pragma once
#include <cstdint>
#include <string>

#include "store/names_search.h"
#include "store/store.h"

namespace q {

class NameList {
 public:
  virtual ~NameList() = default;
  virtual void set_order(Order o) = 0;
  virtual void top() = 0;
  virtual void bottom() = 0;
  virtual void seek(const NameRec& buf) = 0;
  virtual bool next(NameRec& buf) = 0;
  virtual bool prev(NameRec& buf) = 0;
  virtual int skip(int n) = 0;
  virtual bool eof() = 0;
  virtual int64_t pointer() const = 0;
  virtual bool get(int64_t ptr, NameRec& buf) = 0;
};

// Every name on file.
class StoreList final : public NameList {
 public:
  explicit StoreList(NamesStore& names) : names_(names) {}
  void set_order(Order o) override { names_.set_order(o); }
  void top() override { names_.top(); }
  void bottom() override { names_.bottom(); }
  void seek(const NameRec& buf) override { names_.seek(buf); }
  bool next(NameRec& buf) override { return names_.next(buf); }
  bool prev(NameRec& buf) override { return names_.prev(buf); }
  int skip(int n) override { return names_.skip(n); }
  bool eof() override { return names_.eof(); }
  int64_t pointer() const override { return names_.pointer(); }
  bool get(int64_t ptr, NameRec& buf) override { return names_.get(ptr, buf); }

 private:
  NamesStore& names_;
};

// The names that match a search, in the order of the names file. Names are read from the
// store by their numbers; a seek by key asks the store where the key falls.
class MatchList final : public NameList {
 public:
  MatchList(NamesStore& names, NamesSearch& search, std::string query);

  // Searches again (after names were written) in the current order; the position goes to
  // the top. Needs the search ready.
  void refresh();
  size_t count() const { return matches_.count(); }
  const std::string& query() const { return query_; }

  void set_order(Order o) override;
  void top() override;
  void bottom() override;
  void seek(const NameRec& buf) override;
  bool next(NameRec& buf) override;
  bool prev(NameRec& buf) override;
  int skip(int n) override;
  bool eof() override;
  int64_t pointer() const override { return last_; }
  bool get(int64_t ptr, NameRec& buf) override;

 private:
  // The match after / before the position; Matches::kNone at the end.
  uint32_t following() const;
  uint32_t preceding() const;
  bool read(uint32_t place, NameRec& buf);

  NamesStore& names_;
  NamesSearch& search_;
  std::string query_;
  Order order_ = Order::Name;
  Matches matches_;
  // The position: on the name at `place` (after a read), or just before `place`.
  uint32_t place_ = 0;
  bool on_ = false;
  int64_t last_ = 0;
};

}  // namespace q
