// The PDF printer's nudge, kept in a small text file of its own in the data directory,
// PDF.DAT, so that SETUP.DAT keeps its layout. Three lines, each a word and a number:
//   right 1.5
//   down -2
//   scale 100
// millimetres to the right (negative: left), millimetres down (negative: up), and percent.
#pragma once
#include <filesystem>
#include <string>

#include "pdf/pdf_document.h"
#include "pdf/stock.h"

namespace q {

inline constexpr const char* kNudgeFile = "PDF.DAT";
// What the setup window accepts.
inline constexpr double kMostOffsetMm = 50;
inline constexpr int kLeastScale = 50, kMostScale = 200;

bool nudge_in_range(const Nudge& n);
// Whether a page of `paper`, scaled and moved by the nudge, still lies on the paper, give
// or take the 5 mm a printer can't print anyway: more, and the ink beyond is lost.
bool nudge_keeps_page(const Nudge& n, const PaperSize& paper);

// The nudge on file. No file means no nudge; a line that can't be read, or a value out of
// range, leaves its value at none (0 mm, 100%).
Nudge read_nudge(const std::filesystem::path& data_dir);
// Writes the file whole: under a temporary name first, which then takes the file's name, so
// a failure leaves the old file as it was. False, with `error`, when it failed.
bool write_nudge(const std::filesystem::path& data_dir, const Nudge& nudge, std::string& error);

}  // namespace q
