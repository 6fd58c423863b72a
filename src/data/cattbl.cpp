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

bool in_category(const NameRec& r, char code) {
  return code == ' ' || r.NAM_CATS.find(code) != std::string::npos;
}

}  // namespace q
