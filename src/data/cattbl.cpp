#include "data/cattbl.h"

#include <algorithm>
#include <cstdint>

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

bool in_category(const NameRec& r, char code) {
  return code == ' ' || r.NAM_CATS.find(code) != std::string::npos;
}

}  // namespace q
