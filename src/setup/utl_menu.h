// The utilities menu "Setup/Utilities": the two setup screens, mail merge, export and import.
#pragma once

namespace q {

struct Session;

void UTL_MENU(Session& s);

}  // namespace q
