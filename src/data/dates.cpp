#include "data/dates.h"

#include <cstdio>

namespace q {

namespace {
// Days from 1 March of year 0 in the proleptic Gregorian calendar.
constexpr long civil_days(long y, long m, long d) {
  y -= m <= 2;
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}
// Fixed when compiled, so a date worked out while statics are set up is right too.
constexpr long kEpoch = civil_days(1800, 12, 28);
}  // namespace

int32_t day_number(int year, int month, int day) {
  return int32_t(civil_days(year, month, day) - kEpoch);
}

Ymd from_day_number(int32_t n) {
  long z = n + kEpoch;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  long d = doy - (153 * mp + 2) / 5 + 1;
  long m = mp + (mp < 10 ? 3 : -9);
  return {int(y + (m <= 2)), int(m), int(d)};
}

std::string mmddyy(int32_t n) {
  if (n == 0) return std::string(8, ' ');
  Ymd d = from_day_number(n);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.month % 100, d.day % 100, d.year % 100);
  return buf;
}

std::string time_ampm(int hour, int minute) {
  int h12 = hour % 12 == 0 ? 12 : hour % 12;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d%s", h12, minute % 60, hour < 12 ? "AM" : "PM");
  return buf;
}

}  // namespace q
