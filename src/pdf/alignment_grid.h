// The alignment grid: one page on the system's paper to measure a printer against. Lines
// every 10 mm across and down from the paper's top-left corner, every fifth one heavier,
// each numbered with its distance from the edge in millimetres, and the nudge it was printed
// with. Where a printer puts the 50 line 48 mm from the left edge, the nudge to the right is
// 2 mm short.
#pragma once
#include <ctime>
#include <string>

#include "pdf/pdf_document.h"
#include "pdf/stock.h"

namespace q {

// The grid's page: its numbers and caption as characters on the page, the lines drawn apart.
Page alignment_grid_page(const PaperSize& paper, const Nudge& nudge);
inline constexpr int kGridStep = 10;  // millimetres
// The grid as a PDF document of one page, drawn with the nudge.
std::string alignment_grid(const PaperSize& paper, const Nudge& nudge, std::time_t created);

}  // namespace q
