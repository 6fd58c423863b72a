#include "store/selection.h"

#include "data/cattbl.h"
#include "data/session.h"

namespace q {

Order label_order(const SetupRec& set) { return set.SET_SEQ == 2 ? Order::Zip : Order::Name; }

Selection::Selection(Session& s, Order order)
    : s_(s), run_(s.names), progress_(s.show_progress, long(s.names.count()), s.set.SET_CAT[0] != ' ') {
  s_.names.set_order(order);
  s_.names.top();
}

bool Selection::next() {
  // With every name selected a name read is a name taken: straight into the name buffer.
  if (s_.set.SET_CAT[0] == ' ') {
    progress_.step(read_);
    if (!s_.names.next(s_.nam)) return false;
    ++read_;
    pointer_ = s_.names.pointer();
    return true;
  }
  while (s_.names.next(name_)) {
    progress_.step(++read_);
    if (!in_category(name_, s_.set.SET_CAT[0])) continue;
    s_.nam = name_;
    pointer_ = s_.names.pointer();
    return true;
  }
  return false;
}

}  // namespace q
