// The categories: the list and its form, the check of a category string and the lookup of
// the current category's description. They work on the in-memory table CATTBL; CATS.DAT is
// rewritten from it after every change.
#pragma once
#include <string>

namespace q {

struct Session;

void SHOW_CAT(Session& s);
void UPDT_CAT(Session& s);
// Checks MEM_CATS against the table: MEM_CATOK 1 when every code is defined; otherwise 0,
// a beep and "** Invalid Category **" in MEM_MESSAGE.
void CAT_EDIT(Session& s);
// The description of SET_CAT, 30 wide: "** All Names **" for a space,
// "** Invalid Category **" for a code not in the table.
std::string CAT_LKUP(Session& s);

// The position (1-based) of a code in CATTBL, 0 when there is none. The table is in code
// order, so the search halves the range at each step.
int cat_find(const Session& s, char code);
// Reads entry n into the category buffer and makes it the current entry.
void cat_fetch(Session& s, int n);

}  // namespace q
