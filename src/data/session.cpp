#include "data/session.h"

#include "data/text.h"

namespace q {

void set_status(Session& s, std::string_view text) { s.MEM_STATUS = pad(text, 30); }

}  // namespace q
