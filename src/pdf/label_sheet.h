// Addresses on labels of any size: where on a label the text may go, and the largest size of
// the PDF font, up to 12 points, at which a block of lines fits there.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "pdf/label_templates.h"

namespace q {

inline constexpr double kLargestPoints = 12, kSmallestPoints = 6;
// Lines stand 1.25 times the font's size apart: the baseline three quarters down the line
// leaves room above for the font's ascent and below for its descent.
inline constexpr double kLineSpacing = 1.25;

// Where the text of a label may go: inside the template's markup margin, or 2 mm in from
// the label's edges where it gives none.
Box text_area(const LabelTemplate& t, const Box& label);

// A block of lines set in an area: the character's width (the pitch, which sets the font's
// size) and the line spacing, in 1/7200 inch; how many characters of a line and how many
// lines fit; and where the first line's top lies.
struct BlockFit {
  int pitch = 0, spacing = 0;
  size_t columns = 0, lines = 0;
  int x = 0, top = 0;
};

// The largest size up to 12 points at which every line fits the area's width and all the
// lines its height, never below 6 points: there the lines are cut to the width and the
// block to the height. `char_width` is the width of a character at 1 point, in points. The
// block is centred from top to bottom, or at the top when `centred` is false.
BlockFit fit_block(const std::vector<std::string_view>& lines, const Box& area, double char_width,
                   bool centred = true);

}  // namespace q
