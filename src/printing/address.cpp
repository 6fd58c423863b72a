#include "printing/address.h"

#include <algorithm>

#include "data/session.h"
#include "data/text.h"
#include "names/names.h"
#include "platform/screen.h"
#include "ui/form.h"

namespace q {

namespace {

constexpr size_t kWidth = 33;

// City, state and ZIP on one line. The state is never clipped, so a blank state still takes
// its two places; only a full city with a full ZIP gives up one blank to stay within 33.
std::string city_line(const NameRec& n) {
  if (blank(n.NAM_CITY)) return pad(n.NAM_ST + "  " + n.NAM_ZIP, kWidth);
  const std::string city = clip(n.NAM_CITY);
  const bool both_full = city.size() == n.NAM_CITY.size() && clip(n.NAM_ZIP).size() == n.NAM_ZIP.size();
  return pad(city + ", " + n.NAM_ST + (both_full ? " " : "  ") + n.NAM_ZIP, kWidth);
}

// Lines 2 to 5 (indexes 1 to 4) close up under the name line, blanks collecting at the end.
void squeeze(std::vector<std::string>& lines) {
  std::stable_partition(lines.begin() + 1, lines.begin() + 5,
                        [](const std::string& l) { return !blank(l); });
}

}  // namespace

void FMT_LABL(Session& s) {
  NAM_LINE(s);
  const NameRec& n = s.nam;
  std::vector<std::string>& line = s.MEM_LINE;
  line = {s.MEM_NAMELINE,     pad(n.NAM_ADDR1, kWidth), pad(n.NAM_ADDR2, kWidth),
          pad(n.NAM_ADDR3, kWidth), city_line(n),       std::string(kWidth, ' ')};
  squeeze(line);
  // A block of three lines or fewer starts one line down.
  if (blank(line[2]) || blank(line[3])) {
    line[3] = line[2];
    line[2] = line[1];
    line[1] = line[0];
    line[0] = std::string(kWidth, ' ');
  }
}

void ADDR_FMT(Session& s) {
  const uint8_t heading = attr(kWhite, kCyan);
  Window w(s.scr, centred_top(16), centred_left(37), 16, 37, attr(kBlack, kCyan), Border::Double);
  s.scr.show_cursor(false);
  s.MEM_NAMESTYLE = 1;
  FMT_LABL(s);
  w.put(2, 7, "Label or Envelope format:", heading);
  for (int i = 0; i < 5; ++i) w.put(4 + i, 3, s.MEM_LINE[size_t(i)]);
  w.put(10, 9, "Mail Merge Salutation:", heading);
  w.put(12, 3, pad(SLTN_SUB(s), kWidth));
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
