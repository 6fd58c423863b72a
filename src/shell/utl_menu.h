// The utilities menu "Setup/Utilities": the two setup screens, mail merge, export, import and
// the export of the selected names as vCard.
#pragma once

namespace q {

struct Session;

void UTL_MENU(Session& s);

}  // namespace q
