// Dates are day numbers: days since 28 December 1800, so 4 is 1 January 1801; 0 is no date.
#pragma once
#include <cstdint>
#include <string>

namespace q {

struct Ymd {
  int year, month, day;
};

int32_t day_number(int year, int month, int day);
Ymd from_day_number(int32_t n);
// mm/dd/yy with leading zeros; no date (0) shows as 8 blanks.
std::string mmddyy(int32_t n);
// Time of day as the menus show it: "5:30PM", at most 7 characters.
std::string time_ampm(int hour, int minute);

}  // namespace q
