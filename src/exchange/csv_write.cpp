#include "exchange/csv_write.h"

#include <array>

#include "data/text.h"
#include "exchange/category_words.h"
#include "exchange/contact.h"

namespace q {

namespace {

// The header name of each field of the name record, in the record's order: names the import
// knows, so that the file reads back.
constexpr std::array<std::string_view, kNameFields.size()> kHeaderNames = {
    "Title", "First Name", "Last Name", "Address Line 1", "Address Line 2", "Address Line 3",
    "City", "State", "ZIP", "Home Phone", "Work Phone", "Ext", "Salutation", "Categories",
    "Last Update", "Notes",
};
// After the record's fields: the category codes themselves, so that a code comes back as it
// was, also one without a category on file, in a directory whose codes differ.
constexpr std::string_view kCodesHeader = "Category Codes";

// One field: clipped, in quotes with its quotes doubled; a comma before all but
// the first.
void append_field(std::string& out, std::string_view text, bool first) {
  text = clipped(text);
  if (!first) out += ',';
  out += '"';
  for (size_t q; (q = text.find('"')) != std::string_view::npos; text.remove_prefix(q + 1)) {
    out += text.substr(0, q + 1);
    out += '"';
  }
  out += text;
  out += '"';
}

std::string make_header() {
  std::string header;
  for (std::string_view name : kHeaderNames) append_field(header, name, header.empty());
  append_field(header, kCodesHeader, false);
  return header;
}

}  // namespace

std::string_view csv_header() {
  static const std::string header = make_header();
  return header;
}

void append_csv_row(std::string& out, const NameRec& r, const std::vector<CatRec>& cats) {
  bool first = true;
  for (const NameField& f : kNameFields) {
    if (!f.text) append_field(out, iso_date_text(r.*f.date), first);
    else if (f.text == &NameRec::NAM_CATS) append_field(out, category_list(r, cats, ';', true), first);
    else append_field(out, r.*f.text, first);
    first = false;
  }
  append_field(out, r.NAM_CATS, false);
}

}  // namespace q
