// Finding the same person (or household) entered twice among names: candidates are blocked
// cheaply (ZIP and family-name sound, house number and street, phone digits), so the work
// grows with the names rather than their square, and each candidate pair is scored 0-100 on
// its names (nicknames, initials, typing slips, first and last swapped), its address and its
// phones. A pure function of the records.
#pragma once
#include <cstddef>
#include <vector>

#include "data/records.h"

namespace q::match {

// A person: the same one entered twice. A household: anyone at the same address.
enum class Level { Person, Household };

// The score from which a pair is offered.
constexpr int kDefaultThreshold = 80;

struct Pair {
  size_t a, b;  // positions in the names, a < b
  int score;    // 0-100
  bool operator==(const Pair&) const = default;
};

// How alike two names are at that level, 0-100.
int score(const NameRec& a, const NameRec& b, Level level);

// The pairs of names scoring at least `threshold`, best first (equal scores in the order of
// their positions).
std::vector<Pair> find_pairs(const std::vector<NameRec>& names, Level level,
                             int threshold = kDefaultThreshold);

// Whether a field differs between two names beyond letter case and trailing blanks.
bool differs(const NameRec& a, const NameRec& b, const NameField& f);

}  // namespace q::match
