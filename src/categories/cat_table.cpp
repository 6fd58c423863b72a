// The category table CATTBL: finding a code by halving the table, fetching an entry into
// the category buffer, the check of a category string (CAT_EDIT) and the lookup of the
// current category's description (CAT_LKUP).
#include <algorithm>

#include "categories/categories.h"
#include "data/cattbl.h"
#include "data/session.h"
#include "data/text.h"
#include "platform/screen.h"

namespace q {

int cat_find(const Session& s, char code) {
  const CatRec* c = find_cat(s.CATTBL, code);
  return c ? int(c - s.CATTBL.data()) + 1 : 0;
}

void cat_fetch(Session& s, int n) {
  s.cat = s.CATTBL[size_t(n - 1)];
  s.cat_pos = n;
}

void CAT_EDIT(Session& s) {
  s.MEM_CATOK = 1;
  for (char c : s.MEM_CATS) {
    if (c == ' ') continue;
    if (cat_find(s, c) == 0) {
      s.scr.beep();
      s.MEM_MESSAGE = "** Invalid Category **";
      s.MEM_CATOK = 0;
      return;
    }
  }
}

std::string CAT_LKUP(Session& s) {
  if (blank(s.set.SET_CAT)) return pad("** All Names **", 30);
  int n = cat_find(s, s.set.SET_CAT[0]);
  if (n > 0) {
    cat_fetch(s, n);
    return s.cat.CAT_DESC;
  }
  s.cat.CAT_DESC = pad("** Invalid Category **", 30);
  return s.cat.CAT_DESC;
}

}  // namespace q
