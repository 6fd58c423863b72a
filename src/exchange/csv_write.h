// Names as a table with a header row, for spreadsheets and scripts: UTF-8, every field in
// double quotes (a quote inside doubled), CR LF line ends. The categories are their
// descriptions separated by semicolons (a backslash before a \ , ; or ::: that belongs to a
// description); the last update is an ISO date. The header names are ones the import
// knows, so the file imports back to the same names.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"

namespace q {

// The header row, without its line end.
std::string_view csv_header();
// Appends one name as a row, without its line end.
void append_csv_row(std::string& out, const NameRec& r, const std::vector<CatRec>& cats);

}  // namespace q
