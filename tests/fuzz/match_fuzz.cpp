// Fuzz target for the duplicate matcher: any bytes in any fields give scores from 0 to 100
// that do not depend on which name comes first, and pairs that are well formed, at or above
// the threshold, best first, each once.
// fuzz-sources: src/match/similarity.cpp src/match/nicknames.cpp src/match/normalise.cpp src/match/matcher.cpp src/data/text.cpp src/data/unicode.cpp src/data/records.cpp
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

#include "match/matcher.h"
#include "match/similarity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace q;
  // Names of the fields that matter, separated by byte 0; a byte 1 starts the next name.
  std::vector<NameRec> names(1);
  size_t field = 0;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string NameRec::*const fields[] = {&NameRec::NAM_FRST, &NameRec::NAM_LAST, &NameRec::NAM_ADDR1,
                                          &NameRec::NAM_ADDR2, &NameRec::NAM_CITY, &NameRec::NAM_ZIP,
                                          &NameRec::NAM_HMPH, &NameRec::NAM_WKPH};
  std::string text;
  auto flush = [&] {
    if (field < std::size(fields)) names.back().*fields[field] = text;
    text.clear();
  };
  for (char c : in) {
    if (c == 0) {
      flush();
      ++field;
    } else if (c == 1) {
      flush();
      names.back().normalise();
      names.emplace_back();
      field = 0;
    } else {
      text += c;
    }
  }
  flush();
  for (NameRec& r : names) r.normalise();

  for (size_t i = 0; i + 1 < names.size(); ++i)
    for (match::Level l : {match::Level::Person, match::Level::Household}) {
      const int s = match::score(names[i], names[i + 1], l);
      if (s < 0 || s > 100 || s != match::score(names[i + 1], names[i], l)) std::abort();
    }
  if (names.size() >= 2) {
    const double jw = match::jaro_winkler(names[0].NAM_LAST, names[1].NAM_LAST);
    if (!(jw >= 0 && jw <= 1.0000001)) std::abort();
    const std::string code = match::soundex(names[0].NAM_LAST);
    if (!code.empty() && code.size() != 4) std::abort();
  }
  for (match::Level l : {match::Level::Person, match::Level::Household}) {
    const std::vector<match::Pair> pairs = match::find_pairs(names, l);
    std::set<std::pair<size_t, size_t>> seen;
    for (size_t i = 0; i < pairs.size(); ++i) {
      const match::Pair& p = pairs[i];
      if (p.a >= p.b || p.b >= names.size() || p.score < match::kDefaultThreshold || p.score > 100 ||
          !seen.insert({p.a, p.b}).second || (i > 0 && pairs[i - 1].score < p.score))
        std::abort();
    }
  }
  return 0;
}
