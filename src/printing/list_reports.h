// The full-page list reports of the print menu: names and phones, addresses two across, the
// address list with the other fields (and the notes), and the possible duplicates. Each
// prints the selected names in pages under a header with the date, the report title, the
// page number and the category, and each page ends with a form feed.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "printing/print_job.h"

namespace q {

struct Session;
struct Now;

// "Name & Phones": one line per name, the name with a dot leader, home and work phone.
void PH_LIST(Session& s);
// "Address + above": address blocks two across, with their phones.
void REPT_ADR(Session& s);
// "Misc. + above" (MEM_NAMESTYLE 10) and "Notes + above" (11): the address block with the
// salutation, phones, update date, title and categories, and for 11 the notes.
void PRT_REPT(Session& s);
// "Duplicates": neighbours in ZIP order with the same ZIP, last name and first name, side by
// side, then the number of pairs.
void REPT_DUP(Session& s);

// What the reports share in laying out their lines.

// Today as report headers print it, 11 characters: "OCT 31,1990".
std::string long_date(const Now& now);

// A page number or a count right-aligned in its places; one too big for them prints whole
// rather than cut.
std::string right_number(int n, size_t places);
// Writes a field into a printed line at a column counted from 0. A line starts at its full
// width, so fields never need to grow it; only a page number too big for its places runs on.
// Control bytes in a field print as blanks: a stray Esc or form feed in imported notes must
// not switch the printer's mode or eject a sheet in mid-page.
void put(std::string& line, size_t column, std::string_view field);
// Label and field, both only when the field is not blank ("Hm:" and the home phone).
void put_labelled(std::string& line, size_t label_column, std::string_view label,
                  size_t field_column, std::string_view field);
// Lines 1 to 5 of an address block (MEM_LINE), one under another from line `first` of
// `lines`, at `column`.
void put_address(std::vector<std::string>& lines, size_t first, size_t column,
                 const std::vector<std::string>& address);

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
