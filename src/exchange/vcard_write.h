// Names as vCard 3.0, as address books and phones read them: UTF-8, CR LF line ends, lines
// folded at 75 octets without splitting a character. A person has N and FN, a business
// (blank title and first name) ORG and FN; the address is one ADR, the phones TEL of type
// HOME and WORK (the extension after the work number as " x12"), the categories their
// descriptions, the notes NOTE. The salutation and the last update go in X-QUILLORY-
// properties, which this program's reader takes back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/records.h"

namespace q {

// Appends one name as a vCard. `cats` gives the descriptions of its codes; `record` is its
// record number, from which with the name the UID is made, so that the same name exported
// again has the same UID.
void append_vcard(std::string& out, const NameRec& r, const std::vector<CatRec>& cats,
                  int64_t record);

}  // namespace q
