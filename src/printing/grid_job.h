// The PDF printer's alignment grid as a print job: one page on the system's paper, drawn
// with the nudge being set, sent where setup says as every job's output is.
#pragma once

namespace q {

struct Session;
struct Nudge;

void PRT_GRID(Session& s, const Nudge& nudge);

}  // namespace q
