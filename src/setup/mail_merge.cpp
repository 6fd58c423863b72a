// MAIL_MRG: the address block of every selected name, and its salutation when setup asks for
// it, as MERGE.FIL for a word processor's mail merge.
#include "data/session.h"
#include "data/text.h"
#include "names/names.h"
#include "platform/text_file.h"
#include "printing/address.h"
#include "setup/exchange.h"

namespace q {

void MAIL_MRG(Session& s) {
  s.MEM_NAMESTYLE = 1;  // label order: Mr. John Smith
  write_selected(s, "MERGE.FIL", [&](TextFile& out) {
    FMT_LABL(s);
    for (int i = 0; i < 5; ++i) out.write_line(clip(s.MEM_LINE[size_t(i)]));
    if (s.set.SET_MMSALN == "Y") out.write_line(clip(cut(SLTN_SUB(s), 33)));
  });
}

}  // namespace q
