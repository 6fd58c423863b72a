// The print menu: the report title and category printing works on, the eleven kinds of
// printed output, and F6 to F9 for the categories, the two setup screens and Initialize.
#pragma once

namespace q {

struct Session;

void RPT_MENU(Session& s);

}  // namespace q
