// Small views of text shared by the vCard and CSV readers and writers: letters compared
// without regard to case (ASCII, as the keys compare), blanks cut off.
#pragma once
#include <string_view>

#include "data/text.h"

namespace q {

inline bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

inline bool starts_letters(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && same_letters(s.substr(0, prefix.size()), prefix);
}

// Without blanks and tabs at either end.
inline std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace q
