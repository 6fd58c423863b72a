// The main menu and the introduction screen.
#pragma once

namespace q {

struct Session;

void MENU(Session& s);
void INTRO(Session& s);

}  // namespace q
