// "Initialize": the current category and the report title, kept in SETUP.DAT.
#pragma once

namespace q {

struct Session;

void PARMS(Session& s);

}  // namespace q
