#include "data/text.h"

#include "data/unicode.h"

namespace q {

namespace {
// The part of s that fits in width columns, and the columns it takes.
std::string_view fitting(std::string_view s, size_t width, size_t& cols) {
  const Fit fit = fit_columns(s, width);
  cols = fit.cols;
  return s.substr(0, fit.bytes);
}
}  // namespace

std::string pad(std::string_view s, size_t width) {
  std::string r;
  pad_into(r, s, width);
  return r;
}

void pad_into(std::string& out, std::string_view s, size_t width) {
  size_t cols;
  out.assign(fitting(s, width, cols));
  out.append(width - cols, ' ');
}

std::string clip(std::string_view s) { return std::string(clipped(s)); }

std::string cut(std::string_view s, size_t n) { return std::string(s.substr(0, bytes_in_columns(s, n))); }

std::string centre(std::string_view s, size_t width, OddColumn odd) {
  size_t cols;
  const std::string_view part = fitting(s, width, cols);
  const size_t spare = width - cols;
  const size_t left = odd == OddColumn::Left ? spare - spare / 2 : spare / 2;
  return std::string(left, ' ') + std::string(part) + std::string(spare - left, ' ');
}

std::string right(std::string_view s, size_t width) {
  size_t cols;
  const std::string_view part = fitting(s, width, cols);
  return std::string(width - cols, ' ') + std::string(part);
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = upper(c);
  return r;
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace q
