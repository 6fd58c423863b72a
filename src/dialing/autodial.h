// AUTODIAL: dials the home or work number of the name in the session's record buffer
// through a Hayes-command modem, so that the user can pick up the telephone and talk.
#pragma once

namespace q {

struct Session;

void AUTODIAL(Session& s);

}  // namespace q
