#include "pdf/stock.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace q {

namespace {

constexpr int kTenthInch = kInch / 10;  // a column at 10 characters per inch

struct Paper {
  const char* name;
  int width, height;
};

const std::array<Paper, 8> kPapers{{
    {"a3", from_mm(297), from_mm(420)},
    {"a4", from_mm(210), from_mm(297)},
    {"a5", from_mm(148), from_mm(210)},
    {"b5", from_mm(176), from_mm(250)},
    {"letter", 8 * kInch + kInch / 2, 11 * kInch},
    {"legal", 8 * kInch + kInch / 2, 14 * kInch},
    {"executive", 7 * kInch + kInch / 4, 10 * kInch + kInch / 2},
    {"tabloid", 11 * kInch, 17 * kInch},
}};

std::string first_word(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string word;
  in >> word;
  return word;
}

// The first line of the papersize file that is neither blank nor a comment.
std::string papersize_file_name(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string word = first_word(line);
    if (!word.empty() && word[0] != '#') return word;
  }
  return "";
}

// A row of continuous labels: the labels' width and the pitch they stand at across the row
// (the column of the second label), the row's count, and where column 0 lies.
struct LabelRoll {
  int across;
  int pitch;        // from one label's left edge to the next
  int label_width;
  int left;
};

LabelRoll label_roll(int format) {
  switch (format) {
    case 1: return {1, 0, 3 * kInch, kTenthInch};                        // 2 to 3 inches
    case 3: return {2, 36 * kTenthInch, 3 * kInch + kInch / 2, kTenthInch};  // 3 1/2 inches
    case 4: return {2, 41 * kTenthInch, 4 * kInch, 0};  // its own 3 blanks stand in the label
    case 6: return {3, 49 * kCompressedColumn, 2 * kInch + 3 * kInch / 4, kTenthInch};  // 2 3/4 inches
    default: return {1, 0, 3 * kInch + kInch / 2, kTenthInch};  // format 2, 3 1/2 inches
  }
}

}  // namespace

int from_mm(double mm) { return int(std::lround(mm * kInch / 25.4)); }

std::optional<PaperSize> paper_named(std::string_view name) {
  std::string wanted(name);
  for (char& c : wanted) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const Paper& p : kPapers)
    if (wanted == p.name) return PaperSize{p.name, p.width, p.height};
  return std::nullopt;
}

PaperSize system_paper(const char* papersize_variable, const std::filesystem::path& papersize_file) {
  if (papersize_variable)
    if (auto p = paper_named(first_word(papersize_variable))) return *p;
  if (auto p = paper_named(papersize_file_name(papersize_file))) return *p;
  return *paper_named("letter");
}

PaperSize system_paper() {
  const char* conf = std::getenv("PAPERCONF");
  return system_paper(std::getenv("PAPERSIZE"), conf && *conf ? conf : "/etc/papersize");
}

Stock sheet_stock(const PaperSize& paper) {
  return {paper.width, paper.height, kInch / 4, kInch / 2, kInch / 2};
}

Stock sheet_stock(const PaperSize& paper, int line_width) {
  Stock s = sheet_stock(paper);
  const int margin = from_mm(5);
  if (s.left + line_width <= paper.width - margin) return s;
  s.scale = std::min(1.0, double(paper.width - 2 * margin) / line_width);
  s.left = int(std::lround((paper.width - line_width * s.scale) / 2));
  return s;
}

Stock label_sheet_stock(const PaperSize& paper) {
  Stock s = sheet_stock(paper);
  s.bottom = std::max(0, paper.height - s.top - 60 * kLine);
  return s;
}

// The label's five lines come after the line feed that opens each row, so the row's first
// line, always blank, lies half above the page and the five lines are centred on it.
Stock label_roll_stock(int format) {
  const LabelRoll r = label_roll(format);
  return {(r.across - 1) * r.pitch + r.label_width, kInch, r.left, -kLine / 2, kLine / 2};
}

Stock custom_label_stock(int lines_high, int indent) {
  const int lines = std::max(lines_high, 6);
  const int width = std::max(4 * kInch, (indent + 33 + 2) * kTenthInch);
  return {width, lines * kLine, kTenthInch, -kLine / 2, kLine / 2};
}

Stock envelope_stock(int lines_high, int top_gap, int widest_column) {
  const int high = std::max(lines_high, 12) * kLine;
  const int wide = std::max(9 * kInch + kInch / 2, widest_column * kTenthInch + kInch / 2);
  const int return_address_line = std::max(top_gap, 0) + 1;
  return {high, wide, kInch / 4, kInch / 4 - return_address_line * kLine, 0};
}

Stock card_stock(bool large) {
  if (large) return {5 * kInch, 18 * kLine, kInch / 5, 0, 0};
  return {4 * kInch, 13 * kLine, kInch / 5, 0, 0};
}

}  // namespace q
