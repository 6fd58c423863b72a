// Rolodex cards on continuous card stock, one for each selected name in name order: the
// small 2 1/6-inch card or the large 3-inch card with notes.
#pragma once

namespace q {

struct Session;

// Prints the cards; every card is exactly its number of lines, so each starts on its form.
enum class CardSize { Small, Large };
void ROLODEX(Session& s, CardSize size);

}  // namespace q
