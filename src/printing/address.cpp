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

// City, state and ZIP on one line, written over `out`. The state is never clipped, so a blank
// state still takes its two places; only a full city with a full ZIP gives up one blank to
// stay within 33.
void city_line(std::string& out, const NameRec& n) {
  if (blank(n.NAM_CITY)) {
    out.assign(n.NAM_ST);
    out += "  ";
  } else {
    const std::string_view city = clipped(n.NAM_CITY);
    const bool both_full = city.size() == n.NAM_CITY.size() && clipped(n.NAM_ZIP).size() == n.NAM_ZIP.size();
    out.assign(city);
    out += ", ";
    out += n.NAM_ST;
    out += both_full ? " " : "  ";
  }
  out += n.NAM_ZIP;
  out.resize(kWidth, ' ');
}

// Lines 2 to 5 (indexes 1 to 4) close up under the name line, blanks collecting at the end
// (every blank line is 33 blanks, so their order does not matter).
void squeeze(std::vector<std::string>& lines) {
  size_t to = 1;
  for (size_t i = 1; i < 5; ++i) {
    if (blank(lines[i])) continue;
    if (i != to) std::swap(lines[i], lines[to]);
    ++to;
  }
}

}  // namespace

void FMT_LABL(Session& s) {
  NAM_LINE(s);
  const NameRec& n = s.nam;
  // Written over the lines of the name before: no allocation per name.
  std::vector<std::string>& line = s.MEM_LINE;
  line.resize(6);
  line[0] = s.MEM_NAMELINE;
  pad_into(line[1], n.NAM_ADDR1, kWidth);
  pad_into(line[2], n.NAM_ADDR2, kWidth);
  pad_into(line[3], n.NAM_ADDR3, kWidth);
  city_line(line[4], n);
  line[5].assign(kWidth, ' ');
  squeeze(line);
  // A block of three lines or fewer starts one line down: the blank fourth line goes on top.
  if (blank(line[2]) || blank(line[3])) std::rotate(line.begin(), line.begin() + 3, line.begin() + 4);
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
