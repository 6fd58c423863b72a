#include "pdf/alignment_grid.h"

#include <cstdio>
#include <string_view>

namespace q {

namespace {

constexpr int kPitch = kInch / 10;  // the characters at 10 to the inch

// Characters from (x, y), the top-left corner of the first one's cell.
void put(Page& page, int x, int y, std::string_view text) {
  for (const char c : text) {
    if (c != ' ') page.glyphs.push_back({x, y, kPitch, kLine, uint8_t(c)});
    x += kPitch;
  }
}

}  // namespace

Page alignment_grid_page(const PaperSize& paper, const Nudge& nudge) {
  Page page{paper.width, paper.height, {}};
  const int step = from_mm(kGridStep);
  const int gap = from_mm(1);  // between a line and its number
  // The numbers stand in the second row and column of squares, clear of the paper's edges
  // where a printer prints nothing.
  for (int mm = kGridStep; from_mm(mm) < paper.width; mm += kGridStep)
    put(page, from_mm(mm) + gap, step + gap, std::to_string(mm));
  for (int mm = 2 * kGridStep; from_mm(mm) < paper.height; mm += kGridStep)
    put(page, step + gap, from_mm(mm) + gap, std::to_string(mm));
  char nudged[80];
  std::snprintf(nudged, sizeof nudged, "Printed with: right %.1f mm, down %.1f mm, scale %d%%",
                nudge.right_mm, nudge.down_mm, nudge.scale_percent);
  const int left = 4 * step + gap, top = 6 * step + gap;
  put(page, left, top, "QUILLORY alignment grid, " + paper.name);
  put(page, left, top + kLine, "Lines every 10 mm from the paper's top and left edges.");
  put(page, left, top + 2 * kLine, nudged);
  put(page, left, top + 3 * kLine, "Measure where the lines fall and adjust in Setup 1.");
  return page;
}

std::string alignment_grid(const PaperSize& paper, const Nudge& nudge, std::time_t created) {
  PdfDocument doc(nudge, created);
  doc.add_with_grid(alignment_grid_page(paper, nudge), from_mm(kGridStep));
  doc.finish();
  return doc.take();
}

}  // namespace q
