#include "store/selection.h"

#include "data/cattbl.h"
#include "data/session.h"

namespace q {

Order label_order(const SetupRec& set) { return set.SET_SEQ == 2 ? Order::Zip : Order::Name; }

Selection::Selection(Session& s, Order order) : s_(s), run_(s.names) {
  s_.names.set_order(order);
  s_.names.top();
}

bool Selection::next() {
  // With every name selected a name read is a name taken: straight into the name buffer.
  if (s_.set.SET_CAT[0] == ' ') {
    if (!s_.names.next(s_.nam)) return false;
    pointer_ = s_.names.pointer();
    return true;
  }
  while (s_.names.next(read_)) {
    if (!in_category(read_, s_.set.SET_CAT[0])) continue;
    s_.nam = read_;
    pointer_ = s_.names.pointer();
    return true;
  }
  return false;
}

}  // namespace q
