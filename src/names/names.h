// Names: the browse, the name form, and the small routines every kind of output shares to
// write a name on one line, write its work number, greet it in a letter and decode the
// printer codes typed in setup.
#pragma once
#include <string>
#include <string_view>

namespace q {

struct NameRec;
struct Session;

// The scrolling list of names: all names (MEM_BROWSE 1) or the current category (2).
void SHOW_NME(Session& s);
// The name form on the record buffer: ACTION 1 add, 2 change, 3 delete; ACTION 0 on return
// when something was stored.
void UPDT_NME(Session& s);

// The name in one line of 33 into MEM_NAMELINE: label order ("Mr. & Mrs. John Smith") when
// MEM_NAMESTYLE is below 10, list order ("Smith, John") from 10 on.
void NAM_LINE(Session& s);
// The work number NAM_WKPH without trailing blanks and, when NAM_EXT is not blank, `mark`
// and the extension without trailing blanks. The names browse marks it with "x"
// ("555-1234x12"); the dialer, the rolodex cards and the address book with " x"
// ("555-1234 x12").
std::string work_phone(const NameRec& n, std::string_view mark);
// The salutation of a letter to the name in the record buffer, without trailing blanks
// ("Mrs. Brown:", the default of setup, or "Sir or Madam:"); at most 47 characters.
std::string SLTN_SUB(const Session& s);
// A printer code as typed in setup ("<27>E") turned into the bytes to send; at most 20.
std::string PRSE_SUB(std::string_view code);

}  // namespace q
