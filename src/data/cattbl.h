// The category facts every layer shares: the order of the category table CATTBL, and when
// a name belongs to a category.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"

namespace q {

// CATTBL's order: ascending code, bytes compared unsigned.
bool code_before(const CatRec& a, const CatRec& b);
// Puts a category table in code order, keeping the order of equal codes. Lookups halve the
// table, so it must be in this order even when another tool wrote CATS.DAT.
void sort_cattbl(std::vector<CatRec>& table);
// The entry of `code` in a table in that order, or nullptr.
const CatRec* find_cat(const std::vector<CatRec>& table, char code);

// Whether a name belongs to category `code`: the code occurs anywhere in NAM_CATS, or the
// code is a space, which stands for all names. A code missing from CATTBL still selects
// the names that carry it.
bool in_category(const NameRec& r, char code);

// Whether every code of a category string but blanks is in the table.
bool codes_defined(const std::vector<CatRec>& table, std::string_view codes);
// The description of a category code, 30 wide: "** All Names **" for a space,
// "** Invalid Category **" for a code not in the table.
std::string category_description(const std::vector<CatRec>& table, char code);

}  // namespace q
