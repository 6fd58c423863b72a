// The small windows every part of the program uses: the quit check during long runs,
// the exit check, and the fatal-error window, with the setup write that stops in it.
#pragma once
#include <string>

namespace q {

struct Session;

// "Quit this? Y/N" when Esc is waiting; true when the user answered Y, asking to stop.
bool ESC_CHEK(Session& s);
// "Exit to DOS? Y/N"; true when the answer is Y, which ends the program.
bool EXIT_DOS(Session& s);
// Shows the error text; Esc ends the program (throws EndProgram), Enter carries on.
void fatal_error(Session& s, const std::string& text);
// In a data directory that may not be written, says why in a window until a key is pressed
// and returns true: the keys that lead to a store (add, change, delete, import, setup) call it
// first, so that nothing is typed only to be refused.
bool refused_read_only(Session& s);

// What the user wants when a save met another program's change: that program's record on
// the form, this one stored over it (or again, after a delete), or back to the form as it is.
enum class Clash { Theirs, Yours, Edit };
// Says what another program did to the record since the form opened ("Changed by someone
// else since you opened it", or "Deleted by someone else", when there is nothing of theirs
// to show) and asks what to do: T, Y, or E (Esc too).
Clash ask_clash(Session& s, bool deleted);
// The last stop of Initialize and the setup screens: rewrites SETUP.DAT from the setup
// record and sets ACTION 0 (stored). A failed write stops in the fatal-error window;
// continuing from it completes the screen all the same.
void write_setup(Session& s);

}  // namespace q
