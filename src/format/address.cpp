// The address block every label, envelope, report, card, book page and merge file prints.
#include <algorithm>

#include "data/records.h"
#include "data/text.h"
#include "format/compose.h"

namespace q {

namespace {

constexpr size_t kWidth = kNameLineWidth;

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
  out.resize(bytes_in_columns(out, kWidth));
  out.append(kWidth - columns(out), ' ');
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

void FMT_LABL(const NameRec& n, NameStyle style, AddressBlock& line) {
  // Written over the lines of the name before: no allocation per name.
  line.resize(6);
  NAM_LINE(n, style, line[0]);
  pad_into(line[1], n.NAM_ADDR1, kWidth);
  pad_into(line[2], n.NAM_ADDR2, kWidth);
  pad_into(line[3], n.NAM_ADDR3, kWidth);
  city_line(line[4], n);
  line[5].assign(kWidth, ' ');
  squeeze(line);
  // A block of three lines or fewer starts one line down: the blank fourth line goes on top.
  if (blank(line[2]) || blank(line[3])) std::rotate(line.begin(), line.begin() + 3, line.begin() + 4);
}

AddressBlock FMT_LABL(const NameRec& n, NameStyle style) {
  AddressBlock block;
  FMT_LABL(n, style, block);
  return block;
}

}  // namespace q
