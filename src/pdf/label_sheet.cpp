#include "pdf/label_sheet.h"

#include <algorithm>
#include <cmath>

#include "pdf/stock.h"

namespace q {

namespace {

constexpr double kUnitsPerPoint = kInch / 72.0;

}  // namespace

Box text_area(const LabelTemplate& t, const Box& label) {
  const int in = t.margin > 0 ? t.margin : from_mm(2);
  return {label.x + in, label.y + in, std::max(0, label.width - 2 * in), std::max(0, label.height - 2 * in)};
}

BlockFit fit_block(const std::vector<std::string_view>& lines, const Box& area, double char_width, bool centred) {
  size_t widest = 1;
  for (std::string_view l : lines) widest = std::max(widest, l.size());
  const size_t count = std::max<size_t>(lines.size(), 1);
  const double by_width = area.width / (double(widest) * char_width * kUnitsPerPoint);
  const double by_height = area.height / (double(count) * kLineSpacing * kUnitsPerPoint);
  // In half points: neighbouring labels mostly share a size, and the page draws them as one
  // run of text.
  const double points =
      std::clamp(std::floor(std::min(by_width, by_height) * 2) / 2, kSmallestPoints, kLargestPoints);
  BlockFit f;
  // Rounded down, so that what fits at the size fits at the pitch too.
  f.pitch = std::max(1, int(points * char_width * kUnitsPerPoint));
  f.spacing = std::max(1, int(points * kLineSpacing * kUnitsPerPoint));
  f.columns = size_t(area.width / f.pitch);
  f.lines = std::min(lines.size(), size_t(area.height / f.spacing));
  f.x = area.x;
  f.top = area.y + (centred ? (area.height - int(f.lines) * f.spacing) / 2 : 0);
  return f;
}

}  // namespace q
