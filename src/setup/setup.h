// The setup screens: "Setup 1" (printer, modem, labels, salutations, name entry), its
// "Custom Printer Control Codes" window and its "PDF Printer Adjustment" window, and "Setup 2"
// (envelopes, return address, pocket address book). Each screen starts from the record on file and writes the whole record
// back when it is completed; a screen that is quit leaves its edits in memory only, until
// the calling menu reads the file again.
#pragma once
#include <string>
#include <string_view>

namespace q {

struct Session;
struct Nudge;
class Window;

void SETUP(Session& s);
// Adds a name for every line of IMPORT.FIL (or card, or row); MEM_STATUS tells the end, and
// a summary window says what the status line cannot hold.
void IMPORT(Session& s);
void SETUP_3A(Session& s);
// The PDF printer's nudge (offsets in millimetres, scale in percent), edited in `nudge`;
// F5 prints the alignment grid with the values as they stand. Writes nothing itself.
void PDF_SET(Session& s, Nudge& nudge);
void SETUP_2(Session& s);

// Shared by the setup screens.
namespace setup_screen {
// The full-screen frame with its title and the "Shift<Enter> Update  Shift<Esc> Quit" legend.
void draw_frame(Window& w);
// A one-character answer that is one of `allowed` (a blank counts only when listed).
bool one_of(const std::string& answer, std::string_view allowed);
}  // namespace setup_screen

}  // namespace q
