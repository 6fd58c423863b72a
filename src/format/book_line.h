// How wide the address book's sheet line is, and how wide a printer's line is at the
// book's pitch: the book's setup screen warns when the one exceeds the other, the book
// pads its lines to the print line and, as PDF, fits the sheet to the paper.
#pragma once

namespace q {

struct SetupRec;

// The columns of a sheet line: left margin, the three cut marks, both pages with their
// binding margins and four gutters (2 blanks each, 5 when compressed).
int book_line_columns(const SetupRec& set);
// The columns a printer's line holds at the book's pitch: 132 compressed, else 80.
int book_print_columns(const SetupRec& set);
// Whether the book is printed compressed ("Compressed (Y/N):" anything but "N").
bool book_compressed(const SetupRec& set);

}  // namespace q
