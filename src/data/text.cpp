#include "data/text.h"

namespace q {

std::string pad(std::string_view s, size_t width) {
  std::string r;
  pad_into(r, s, width);
  return r;
}

void pad_into(std::string& out, std::string_view s, size_t width) {
  out.assign(s.substr(0, width));
  out.resize(width, ' ');
}

std::string clip(std::string_view s) { return std::string(clipped(s)); }

std::string cut(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

std::string centre(std::string_view s, size_t width, OddColumn odd) {
  if (s.size() >= width) return std::string(s.substr(0, width));
  const size_t spare = width - s.size();
  const size_t left = odd == OddColumn::Left ? spare - spare / 2 : spare / 2;
  return std::string(left, ' ') + std::string(s) + std::string(spare - left, ' ');
}

std::string right(std::string_view s, size_t width) {
  if (s.size() >= width) return std::string(s.substr(0, width));
  return std::string(width - s.size(), ' ') + std::string(s);
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = upper(c);
  return r;
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace q
