// A list of names with planted duplicates, and the truth about them, for measuring the
// duplicate finder: 5 % of the names have a second entry with one to three of the changes
// people make (a nickname, an initial, a typing slip, the street written another way, ZIP+4,
// the phone written another way or missing, the title dropped, first and last name swapped,
// a move to another address with the same phone); households add members at one address,
// some with look-alike given names (Mary and Mark, Paul and Paula); namesakes, the same name
// at another house number with another phone, are not the same person.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "data/records.h"

namespace q::bench {

struct DuplicateSet {
  std::vector<NameRec> names;
  std::vector<std::pair<size_t, size_t>> same;  // positions of one person's two entries, a < b
};

// Exactly n names; the same seed makes the same set.
DuplicateSet make_duplicate_set(size_t n, uint32_t seed);

}  // namespace q::bench
