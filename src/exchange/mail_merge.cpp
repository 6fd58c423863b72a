// MAIL_MRG: the address block of every selected name, and its salutation when setup asks for
// it, as MERGE.FIL for a word processor's mail merge.
#include "data/session.h"
#include "data/text.h"
#include "format/compose.h"
#include "platform/cp437.h"
#include "exchange/exchange.h"

namespace q {

namespace {

// A line without its trailing blanks, in code page 437 as word processors of the time read
// it, and its CR LF.
void append_line(std::string& out, std::string_view line) {
  append_cp437(out, clipped(line));
  out += "\r\n";
}

}  // namespace

void MAIL_MRG(Session& s) {
  AddressBlock block;
  write_selected(s, "MERGE.FIL", [&](std::string& out, int64_t) {
    FMT_LABL(s.nam, NameStyle::Label, block);  // label order: Mr. John Smith
    for (int i = 0; i < 5; ++i) append_line(out, block[size_t(i)]);
    if (s.set.SET_MMSALN == "Y") append_line(out, cut(SLTN_SUB(s.nam, s.set), 33));
  });
}

}  // namespace q
