// The categories: the list and its form, the check of a category string and the lookup of
// the current category's description. They work on the in-memory table CATTBL; CATS.DAT is
// rewritten from it after every change.
#pragma once
#include <string>
#include <string_view>

namespace q {

struct Session;

void SHOW_CAT(Session& s);
void UPDT_CAT(Session& s);
// Checks a category string against the table: true when every code is defined; otherwise
// false, a beep and "** Invalid Category **" in MEM_MESSAGE.
bool CAT_EDIT(Session& s, std::string_view codes);
// The description of SET_CAT, 30 wide (see category_description), with its entry fetched
// into the category buffer when there is one.
std::string CAT_LKUP(Session& s);

// The position (1-based) of a code in CATTBL, 0 when there is none. The table is in code
// order, so the search halves the range at each step.
int cat_find(const Session& s, char code);
// Reads entry n into the category buffer and makes it the current entry.
void cat_fetch(Session& s, int n);

}  // namespace q
