// Rolodex cards on continuous card stock, one for each selected name in name order: the
// small 2 1/6-inch card (MEM_BROWSE 1) or the large 3-inch card with notes (MEM_BROWSE 2).
#pragma once

namespace q {

struct Session;

// Prints the cards; every card is exactly its number of lines, so each starts on its form.
void ROLODEX(Session& s);

}  // namespace q
