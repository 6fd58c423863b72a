// Common English given names and their nicknames: Bob is Robert, Peggy is Margaret.
#pragma once
#include <string_view>
#include <vector>

namespace q::match {

// Whether two given names (capitals) can name the same person by the table: one is a
// nickname of the other, or both are nicknames of one name. Equal names are not asked.
bool nicknames(std::string_view a, std::string_view b);

// The names of the table that can stand for a given name (capitals): its full names and
// their nicknames, the name itself among them; empty when the table does not know it.
std::vector<std::string_view> aliases(std::string_view name);

// Whether a given name (capitals) is one the table or the list of common given names knows:
// two such names that differ and are no nicknames of each other are two people (Mary and
// Mark, Paul and Paula), however alike they look.
bool known_given_name(std::string_view name);

}  // namespace q::match
