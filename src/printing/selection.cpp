#include "printing/selection.h"

#include "data/session.h"

namespace q {

bool selected(const Session& s, const NameRec& r) {
  const char code = s.set.SET_CAT[0];
  return code == ' ' || r.NAM_CATS.find(code) != std::string::npos;
}

Order label_order(const SetupRec& set) { return set.SET_SEQ == 2 ? Order::Zip : Order::Name; }

Selection::Selection(Session& s, Order order) : s_(s), run_(s.names) {
  s_.names.set_order(order);
  s_.names.top();
}

bool Selection::next() {
  NameRec r;
  while (s_.names.next(r)) {
    if (!selected(s_, r)) continue;
    s_.nam = r;
    pointer_ = s_.names.pointer();
    return true;
  }
  return false;
}

}  // namespace q
