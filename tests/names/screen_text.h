// Expected screen rows for the names tests.
#pragma once
#include <initializer_list>
#include <string>
#include <utility>

namespace q::test {

// Columns 2 to 79 of a screen row holding the given texts at the given columns.
inline std::string layout(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string row(80, ' ');
  for (const auto& [col, text] : parts) row.replace(size_t(col - 1), text.size(), text);
  return row.substr(1, 78);
}

}  // namespace q::test
