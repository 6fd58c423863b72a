// The parts of a name record that matching compares, each in one written form: given and
// family name in capitals without punctuation, the street with its words abbreviated the
// postal way (Street and St. both ST, North N), the ZIP's five digits and its +4, phone
// digits.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"

namespace q::match {

// Capitals, digits and single blanks: every other byte below 128 is a separator; bytes of
// other scripts are kept.
std::string plain_words(std::string_view text);

// An address line with each word in its postal abbreviation ("123 North Vine Street, Apt. 4"
// -> "123 N VINE ST APT 4").
std::string street_line(std::string_view line);

// The digits of a phone number without a leading 1 before ten more; empty when fewer than 7.
std::string phone_digits(std::string_view phone);

struct Prepared {
  std::string first;                // the first given name, as plain_words
  std::string first_joined;         // every given name, letters and digits only
  std::string last;                 // the family or business name, letters and digits only
  std::string last_word;            // its first word (a given name typed as the last)
  std::string last_code;            // Soundex of the family name
  std::string number;               // house number, "" when the street line has none
  std::string street;               // the street line after the number
  std::string unit;                 // apartment or suite, "" when there is none
  std::string zip5, zip4;           // the ZIP's parts, "" when it is no US ZIP
  std::string place;                // where: zip5, else city and state, else the country
  std::vector<std::string> phones;  // home and work, as phone_digits
};

Prepared prepare(const NameRec& r);

}  // namespace q::match
