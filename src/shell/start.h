// Start-up: open the data files, run the main menu, end.
#pragma once

namespace q {

struct Session;

// Runs the program on an open session: the main menu until the user leaves.
void NAMES(Session& s);

// The program: the data files of the current directory, the terminal, NAMES.
int program_main(int argc, char** argv);

}  // namespace q
