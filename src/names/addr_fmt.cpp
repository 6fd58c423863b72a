// "Show Formats" from the name form: the name in the record buffer as its labels and
// envelopes print it, and the salutation mail merge gives it.
#include "data/session.h"
#include "data/text.h"
#include "format/compose.h"
#include "names/names.h"
#include "platform/screen.h"
#include "ui/form.h"

namespace q {

void ADDR_FMT(Session& s) {
  const uint8_t heading = attr(kWhite, kCyan);
  Window w(s.scr, centred_top(16), centred_left(37), 16, 37, attr(kBlack, kCyan), Border::Double);
  s.scr.show_cursor(false);
  const AddressBlock block = FMT_LABL(s.nam, NameStyle::Label);
  w.put(2, 7, "Label or Envelope format:", heading);
  for (int i = 0; i < 5; ++i) w.put(4 + i, 3, block[size_t(i)]);
  w.put(10, 9, "Mail Merge Salutation:", heading);
  w.put(12, 3, pad(SLTN_SUB(s.nam, s.set), kNameLineWidth));
  w.put(15, 8, "Press Enter to continue");

  Form f(s, w, "UP_NAME");
  f.add_stop();
  const int prompt = f.add({.waits = true});
  f.rule = [&](int n, Key k) -> Step {
    if (n != prompt) return next();
    if (k.code == K::Enter || k.code == K::Esc) return leave();
    s.scr.beep();
    return stay();
  };
  f.run();
}

}  // namespace q
