// Names: the browse, the name form and its "Show Formats" window.
#pragma once

namespace q {

struct Session;

// The scrolling list of names: all names (MEM_BROWSE 1) or the current category (2).
void SHOW_NME(Session& s);
// The name form on the record buffer: ACTION 1 add, 2 change, 3 delete; ACTION 0 on return
// when something was stored.
void UPDT_NME(Session& s);

// "Show Formats": the name in the record buffer in label order, as labels and envelopes
// print it, and its mail-merge salutation, until Enter or Esc.
void ADDR_FMT(Session& s);

}  // namespace q
