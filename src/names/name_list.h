// The names a search matched, which the names browse moves over as it moves over the names
// store (both are a NameList, see store/store.h).
#pragma once
#include <cstdint>
#include <string>

#include "store/names_search.h"
#include "store/store.h"

namespace q {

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
