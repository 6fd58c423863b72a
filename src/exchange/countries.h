// Countries as address books write them ("Deutschland", "United Kingdom", "Viet Nam"), and
// what a label needs to know of each: a name short enough for the 10-character ZIP/Country
// field, and whether the post there writes the postcode after the town.
#pragma once
#include <string_view>

namespace q {

struct Country {
  std::string_view short_name;  // in capitals, at most 10 characters
  bool code_after_town = false;   // "LONDON SW1A 1AA", not "10623 BERLIN"
};

// The country a name (CP437, any letter case) stands for; null for one the table lacks.
const Country* country_named(std::string_view name);

}  // namespace q
