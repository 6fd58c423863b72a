// "Find Duplicates": the selected names that are likely one person (or one household)
// entered twice, shown pair by pair, best first, to merge, to mark as not the same (the
// names file remembers it, and the pair never comes back) or to skip.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/records.h"
#include "match/matcher.h"

namespace q {

struct Session;

// The selected names (the current category, or all), in name order, with their record
// numbers, and the likely pairs among them that were not marked "not the same".
struct LikelyPairs {
  std::vector<int64_t> ids;
  std::vector<NameRec> names;
  std::vector<match::Pair> pairs;  // best first
  std::string error;               // the store's, when the names could not be read
};
LikelyPairs find_likely_pairs(Session& s, match::Level level);

// The window, from the print menu; MEM_STATUS tells how many pairs were merged.
void FIND_DUP(Session& s);

// The merge form: the kept name with every differing field to be taken from either side,
// categories and notes joined. On the user's word the kept name is rewritten and the other
// deleted in one transaction; returns true then, with the merged name in `kept`.
bool MERGE_NME(Session& s, NameRec& kept, int64_t kept_id, const NameRec& other, int64_t other_id);

}  // namespace q
