// The full-page list reports of the print menu: names and phones, addresses two across, the
// address list with the other fields (and the notes), and the possible duplicates. Each
// prints the selected names in pages under a header with the date, the report title, the
// page number and the category, and each page ends with a form feed.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "printing/layout.h"
#include "printing/print_job.h"

namespace q {

struct Session;
struct Now;

// "Name & Phones": one line per name, the name with a dot leader, home and work phone.
void PH_LIST(Session& s);
// "Address + above": address blocks two across, with their phones.
void REPT_ADR(Session& s);
// "Misc. + above" and "Notes + above" (with_notes): the address block with the salutation,
// phones, update date, title and categories, and the notes.
void PRT_REPT(Session& s, bool with_notes);
// "Duplicates": neighbours in ZIP order with the same ZIP, last name and first name, side by
// side, then the number of pairs.
void REPT_DUP(Session& s);

// Where a report's header puts its fields. The title line holds the date, the title and
// "Page" with the number one blank after it; the category line holds "Category:" (or blanks
// when all names print) with the description one blank after it, and perhaps a heading.
struct HeaderLayout {
  size_t date, title, page;
  size_t category;
  std::string_view heading = {};
  size_t heading_column = 0;
  bool blank_after_title = false;
};
// The page format of a list report: its body length, and the header for each page, built
// from today's date, SET_TITL, the category and MEM_PAGENO.
PageFormat report_page(Session& s, int body_lines, const HeaderLayout& layout);

}  // namespace q
