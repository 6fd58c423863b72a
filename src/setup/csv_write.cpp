#include "setup/csv_write.h"

#include "data/text.h"
#include "setup/category_words.h"
#include "setup/charsets.h"
#include "setup/contact.h"

namespace q {

namespace {

// One field: clipped, as UTF-8, in quotes with its quotes doubled; a comma before all but
// the first.
void append_field(std::string& out, std::string_view cp437, bool first = false) {
  while (!cp437.empty() && cp437.back() == ' ') cp437.remove_suffix(1);
  if (!first) out += ',';
  out += '"';
  for (size_t q; (q = cp437.find('"')) != std::string_view::npos; cp437.remove_prefix(q + 1)) {
    append_utf8_of(out, cp437.substr(0, q + 1));
    out += '"';
  }
  append_utf8_of(out, cp437);
  out += '"';
}

}  // namespace

std::string_view csv_header() {
  return "\"Title\",\"First Name\",\"Last Name\",\"Address Line 1\",\"Address Line 2\","
         "\"Address Line 3\",\"City\",\"State\",\"ZIP\",\"Home Phone\",\"Work Phone\",\"Ext\","
         "\"Salutation\",\"Categories\",\"Notes\",\"Last Update\"";
}

void append_csv_row(std::string& out, const NameRec& r, const std::vector<CatRec>& cats) {
  append_field(out, r.NAM_TITLE, true);
  for (const std::string* f : {&r.NAM_FRST, &r.NAM_LAST, &r.NAM_ADDR1, &r.NAM_ADDR2,
                               &r.NAM_ADDR3, &r.NAM_CITY, &r.NAM_ST, &r.NAM_ZIP, &r.NAM_HMPH,
                               &r.NAM_WKPH, &r.NAM_EXT, &r.NAM_SALN})
    append_field(out, *f);
  append_field(out, category_list(r, cats, ';'));
  append_field(out, r.NAM_CMTS);
  append_field(out, iso_date_text(r.NAM_UPDT));
}

}  // namespace q
