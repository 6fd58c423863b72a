// Phonetic keys and string similarity for telling the same name spelt two ways: Soundex and
// Jaro-Winkler, on ASCII capitals (other bytes compare as they are).
#pragma once
#include <string>
#include <string_view>

namespace q::match {

// The American Soundex code of a word: its first letter and three digits ("R163" for Robert
// and Rupert); letters other than A-Z are passed over; empty for a word without letters.
std::string soundex(std::string_view word);

// Jaro similarity, 0 (nothing alike) to 1 (equal); two empty texts are equal.
double jaro(std::string_view a, std::string_view b);
// Jaro-Winkler: Jaro raised for a common prefix of up to 4 characters, by 0.1 per character.
double jaro_winkler(std::string_view a, std::string_view b);

// Whether b is a within one typing slip: a letter wrong, left out, added, or two neighbours
// swapped (optimal string alignment distance of at most 1).
bool one_slip(std::string_view a, std::string_view b);

}  // namespace q::match
