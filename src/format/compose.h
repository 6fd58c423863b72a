// How a name is written out: on one line, as an address block, greeted in a letter, with its
// work number, and the printer codes typed in setup turned into bytes. Labels, envelopes,
// lists, cards, the book, the dialer, the name form and mail merge all compose through here.
// Each takes what it reads and returns what it makes; nothing here touches a screen or a file.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace q {

struct NameRec;
struct SetupRec;

// The width of the name line and of every line of an address block.
constexpr size_t kNameLineWidth = 33;

// Label order ("Mr. & Mrs. John Smith") for labels, envelopes and letters; list order
// ("Smith, John", the title left out) for reports, cards and the book.
enum class NameStyle { Label, List };

// The name on one line of 33.
std::string NAM_LINE(const NameRec& n, NameStyle style);
// The same written over `out`: a job that writes a line per name allocates nothing.
void NAM_LINE(const NameRec& n, NameStyle style, std::string& out);

// Six lines of 33: the name line, the three address lines, the city line; blank lines
// squeezed out, and a block of three lines or fewer moved down one line. Line 6 is always
// blank.
using AddressBlock = std::vector<std::string>;
AddressBlock FMT_LABL(const NameRec& n, NameStyle style);
// The same written over `out`, keeping its lines' buffers from name to name.
void FMT_LABL(const NameRec& n, NameStyle style, AddressBlock& out);

// The work number NAM_WKPH without trailing blanks and, when NAM_EXT is not blank, `mark`
// and the extension without trailing blanks. The names browse marks it with "x"
// ("555-1234x12"); the dialer, the rolodex cards and the address book with " x"
// ("555-1234 x12").
std::string work_phone(const NameRec& n, std::string_view mark);

// The salutation of a letter to `n`, without trailing blanks ("Mrs. Brown:", the default of
// setup, or "Sir or Madam:"); at most 47 characters.
std::string SLTN_SUB(const NameRec& n, const SetupRec& set);

// A printer code as typed in setup ("<27>E") turned into the bytes to send; at most 20.
std::string PRSE_SUB(std::string_view code);

}  // namespace q
