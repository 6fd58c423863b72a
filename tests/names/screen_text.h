// Expected screen rows for the names tests, and the names browse's rows as shown.
#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "data/text.h"
#include "platform/screen.h"
#include "data/unicode.h"
#include "support/harness.h"

namespace q::test {

// Columns 2 to 79 of a screen row holding the given texts at the given columns.
inline std::string layout(std::initializer_list<std::pair<int, std::string>> parts) {
  std::vector<std::string> cells(80, " ");  // a column each; a wide character's second is empty
  for (const auto& [col, text] : parts) {
    size_t c = size_t(col - 1);
    for (size_t i = 0; i < text.size(); c += char_at(text, i).cols, i += char_at(text, i).bytes) {
      cells[c] = text.substr(i, char_at(text, i).bytes);
      if (char_at(text, i).cols == 2) cells[c + 1].clear();
    }
  }
  std::string row;
  for (size_t c = 1; c < 79; ++c) row += cells[c];
  return row;
}

constexpr int kListTop = 5;

// The name column of list row n.
inline std::string shown(const Rig& r, int n) { return clip(r.at(kListTop + n - 1, 3, 28)); }
// The names of the filled rows, top to bottom.
inline std::vector<std::string> page(const Rig& r) {
  std::vector<std::string> v;
  for (int n = 1; n <= 17 && !shown(r, n).empty(); ++n) v.push_back(shown(r, n));
  return v;
}
// The list row the bar is on, 0 when none.
inline int bar_row(const Rig& r) {
  for (int n = 1; n <= 17; ++n)
    if (r.scr.at(kListTop + n - 1, 3).attr == attr(kBlack, kLightGray)) return n;
  return 0;
}

}  // namespace q::test
