// Envelopes and custom labels: one envelope for the name in the record buffer (F2 in the
// names browse), one envelope for each selected name, or one custom label for each selected
// name.
#pragma once
#include "printing/print_job.h"

namespace q {

struct Session;

// Prints each address indented SET_MARG on a piece SET_HGHT lines high; envelopes carry the
// return address (or five blank lines in its place) and go landscape on a LaserJet.
void ENVELOPE(Session& s, PrtMode mode);

}  // namespace q
