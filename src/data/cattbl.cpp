#include "data/cattbl.h"

#include <algorithm>
#include <cstdint>

#include "data/text.h"

namespace q {

bool code_before(const CatRec& a, const CatRec& b) {
  return uint8_t(a.CAT_CODE[0]) < uint8_t(b.CAT_CODE[0]);
}

void sort_cattbl(std::vector<CatRec>& table) {
  std::stable_sort(table.begin(), table.end(), code_before);
}

const CatRec* find_cat(const std::vector<CatRec>& table, char code) {
  CatRec probe;
  probe.CAT_CODE = std::string(1, code);
  auto it = std::lower_bound(table.begin(), table.end(), probe, code_before);
  return it != table.end() && it->CAT_CODE[0] == code ? &*it : nullptr;
}

bool codes_defined(const std::vector<CatRec>& table, std::string_view codes) {
  for (char c : codes)
    if (c != ' ' && !find_cat(table, c)) return false;
  return true;
}

std::string category_description(const std::vector<CatRec>& table, char code) {
  if (code == ' ') return pad("** All Names **", 30);
  const CatRec* c = find_cat(table, code);
  return c ? c->CAT_DESC : pad("** Invalid Category **", 30);
}

bool in_category(const NameRec& r, char code) {
  return code == ' ' || r.NAM_CATS.find(code) != std::string::npos;
}

}  // namespace q
