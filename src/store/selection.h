// The selected names: every job over many names (print jobs, export, mail merge) reads the
// names file from its start in name or ZIP order and takes each name of the current
// category SET_CAT, or every name when SET_CAT is blank.
#pragma once
#include <cstdint>

#include "data/records.h"
#include "platform/progress.h"
#include "store/store.h"

namespace q {

struct Session;
struct SetupRec;

// The order of labels, envelopes and custom labels: ZIP order when SET_SEQ is 2.
Order label_order(const SetupRec& set);

class Selection {
 public:
  // Positions the names file at the start of the order.
  Selection(Session& s, Order order);
  // Reads the next selected name into the name buffer. At the end of the file returns
  // false and leaves the buffer holding the last selected name. How far it got is shown
  // as the session asks: names taken of all, or, in a category, the share of names read.
  bool next();
  // The record number of the last selected name.
  int64_t pointer() const { return pointer_; }

 private:
  Session& s_;
  NamesStore::ReadRun run_;
  NameRec name_;  // reused, so that reading a name allocates nothing once its fields are sized
  int64_t pointer_ = 0;
  long read_ = 0;  // names read, selected or not
  Progress progress_;
};

}  // namespace q
