// Soundex and Jaro-Winkler, small enough to read against their published definitions.
#include "match/similarity.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace q::match {

namespace {

char capital(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The digit of a letter; '0' for vowels and Y, which separate equal digits; 'H' and 'W'
// for the two letters that do not.
char soundex_digit(char c) {
  static constexpr std::string_view kDigits = "01230120022455012623010202";
  return c == 'H' || c == 'W' ? c : kDigits[size_t(c - 'A')];
}

}  // namespace

std::string soundex(std::string_view word) {
  std::string code;
  char last = 0;
  for (char raw : word) {
    const char c = capital(raw);
    if (c < 'A' || c > 'Z') continue;
    const char d = soundex_digit(c);
    if (code.empty()) {
      code += c;
      last = d;
      continue;
    }
    if (d == 'H' || d == 'W') continue;  // the digit before them still counts
    if (d != '0' && d != last) code += d;
    last = d;
    if (code.size() == 4) break;
  }
  if (!code.empty()) code.resize(4, '0');
  return code;
}

double jaro(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  // Names are short; longer texts are compared on their first 64 characters.
  constexpr size_t kMax = 64;
  a = a.substr(0, kMax);
  b = b.substr(0, kMax);
  const size_t window = std::max<size_t>(std::max(a.size(), b.size()) / 2, 1) - 1;
  std::array<bool, kMax> used_a{}, used_b{};
  size_t matches = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const size_t lo = i > window ? i - window : 0;
    const size_t hi = std::min(b.size(), i + window + 1);
    for (size_t j = lo; j < hi; ++j) {
      if (used_b[j] || capital(a[i]) != capital(b[j])) continue;
      used_a[i] = used_b[j] = true;
      ++matches;
      break;
    }
  }
  if (matches == 0) return 0.0;
  size_t out_of_order = 0;
  for (size_t i = 0, j = 0; i < a.size(); ++i) {
    if (!used_a[i]) continue;
    while (!used_b[j]) ++j;
    if (capital(a[i]) != capital(b[j])) ++out_of_order;
    ++j;
  }
  const double m = double(matches);
  return (m / double(a.size()) + m / double(b.size()) + (m - double(out_of_order) / 2) / m) / 3;
}

double jaro_winkler(std::string_view a, std::string_view b) {
  const double j = jaro(a, b);
  size_t prefix = 0;
  while (prefix < 4 && prefix < a.size() && prefix < b.size() &&
         capital(a[prefix]) == capital(b[prefix]))
    ++prefix;
  return j + double(prefix) * 0.1 * (1 - j);
}

bool one_slip(std::string_view a, std::string_view b) {
  if (a.size() < b.size()) std::swap(a, b);
  if (a.size() - b.size() > 1) return false;
  size_t i = 0;
  while (i < b.size() && capital(a[i]) == capital(b[i])) ++i;
  if (i == b.size()) return true;  // equal, or one added at the end
  auto same = [](std::string_view x, std::string_view y) {
    if (x.size() != y.size()) return false;
    for (size_t k = 0; k < x.size(); ++k)
      if (capital(x[k]) != capital(y[k])) return false;
    return true;
  };
  if (a.size() > b.size()) return same(a.substr(i + 1), b.substr(i));  // one added
  if (same(a.substr(i + 1), b.substr(i + 1))) return true;              // one wrong
  return i + 1 < a.size() && capital(a[i]) == capital(b[i + 1]) &&
         capital(a[i + 1]) == capital(b[i]) && same(a.substr(i + 2), b.substr(i + 2));  // swapped
}

}  // namespace q::match
