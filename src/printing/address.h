// The address block every label, envelope, report, card, book page and merge file prints,
// and the window that shows it (with the salutation) from the name form.
#pragma once

namespace q {

struct Session;

// The name in the record buffer as a block of up to five lines of 33 in MEM_LINE: name line
// (by MEM_NAMESTYLE), address lines, city line; blank lines squeezed out, and a block of
// three lines or fewer moved down one line. Line 6 is always blank.
void FMT_LABL(Session& s);
// "Show Formats": the block in label order and the mail-merge salutation, until Enter or Esc.
// Leaves MEM_NAMESTYLE at 1.
void ADDR_FMT(Session& s);

}  // namespace q
