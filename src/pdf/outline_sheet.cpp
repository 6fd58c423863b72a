/*
 * Lays out a page of text from the template's label boxes, then draws it with the boxes' outlines
 * into a PDF held in memory. The page itself is laid out unmoved: the nudge appears there only as
 * words, and the document applies it when drawing.
 */
#include "pdf/outline_sheet.h"

#include <cstdio>
#include <string_view>

namespace q {

namespace {

constexpr int kPitch = kInch / 10;  // the characters at 10 to the inch

// Characters from (x, y), the top-left corner of the first one's cell, cut at `right`.
void put(Page& page, int x, int y, int right, std::string_view text) {
  for (const char c : text) {
    // Only whole cells are placed: a width of 3.5 pitches takes three characters. A blank makes no
    // glyph but still moves x on.
    if (x + kPitch > right) return;
    if (c != ' ') page.glyphs.push_back({x, y, kPitch, kLine, uint8_t(c)});
    x += kPitch;
  }
}

}  // namespace

Page outline_page(const LabelTemplate& t, const Nudge& nudge) {
  Page page{t.page_width, t.page_height, {}};
  const std::vector<Box> boxes = label_boxes(t);
  char nudged[3][32];
  std::snprintf(nudged[0], sizeof nudged[0], "right %.1f mm", nudge.right_mm);
  std::snprintf(nudged[1], sizeof nudged[1], "down %.1f mm", nudge.down_mm);
  std::snprintf(nudged[2], sizeof nudged[2], "scale %d%%", nudge.scale_percent);
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box area = text_area(t, boxes[i]);
    const int right = area.x + area.width;
    put(page, area.x, area.y, right, std::to_string(i + 1));
    if (i > 0) continue;
    put(page, area.x, area.y + kLine, right, t.name());
    for (int k = 0; k < 3; ++k) put(page, area.x, area.y + (2 + k) * kLine, right, nudged[k]);
  }
  return page;
}

std::string outline_sheet(const LabelTemplate& t, const Nudge& nudge, std::time_t created) {
  PdfDocument doc(nudge, created);
  doc.add_with_outlines(outline_page(t, nudge), label_boxes(t), t.round);
  // Must come before take(), as the document's closing bytes are made here.
  doc.finish();
  return doc.take();
}

}  // namespace q
