// Mailing labels: one label per selected name from the print menu, or copies of the name in
// the record buffer from F3 in the names browse.
#pragma once
#include "printing/print_job.h"

namespace q {

struct Session;

// Prints the labels in the format SET_LABL, one to three across, with the start and end
// codes of the printer type. A batch on continuous stock begins with an identification
// label (title, category, date); laser sheets that end part-way are ejected.
void PRT_LBLS(Session& s, PrtMode mode);

}  // namespace q
