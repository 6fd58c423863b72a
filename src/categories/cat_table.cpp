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

bool CAT_EDIT(Session& s, std::string_view codes) {
  if (codes_defined(s.CATTBL, codes)) return true;
  s.scr.beep();
  s.MEM_MESSAGE = "** Invalid Category **";
  return false;
}

std::string CAT_LKUP(Session& s) {
  const char code = s.set.SET_CAT[0];
  if (const int n = code == ' ' ? 0 : cat_find(s, code); n > 0) cat_fetch(s, n);
  else if (code != ' ') s.cat.CAT_DESC = category_description(s.CATTBL, code);
  return category_description(s.CATTBL, code);
}

}  // namespace q
