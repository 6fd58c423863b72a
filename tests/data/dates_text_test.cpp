/*
 * Checks the day numbers, the clock text and the fixed-width helpers at their edges by direct
 * calls; the tests share no state.
 */
#include <gtest/gtest.h>

#include "data/dates.h"
#include "data/records.h"
#include "data/text.h"

namespace q {
namespace {

TEST(Dates, DayNumbersCountFrom28December1800) {
  EXPECT_EQ(day_number(1800, 12, 28), 0);
  // Four days on from 28 December: the 29th, 30th, 31st and then 1 January.
  EXPECT_EQ(day_number(1801, 1, 1), 4);
  EXPECT_EQ(day_number(1900, 3, 1) - day_number(1900, 2, 28), 1);  // 1900 is no leap year
  EXPECT_EQ(day_number(2000, 3, 1) - day_number(2000, 2, 28), 2);  // 2000 is
  for (int32_t n : {4, 36524, 73000, day_number(2099, 12, 31)}) {
    Ymd d = from_day_number(n);
    EXPECT_EQ(day_number(d.year, d.month, d.day), n);
  }
  EXPECT_EQ(mmddyy(4), "01/01/01");
  EXPECT_EQ(mmddyy(day_number(2026, 12, 13)), "12/13/26");
  // Day 0 stands for no date and prints as eight blanks.
  EXPECT_EQ(mmddyy(0), "        ");
}

TEST(Dates, TimeOfDay) {
  // Hour 0 is shown as 12, and a one-digit hour gets no leading blank or zero.
  EXPECT_EQ(time_ampm(0, 5), "12:05AM");
  EXPECT_EQ(time_ampm(12, 0), "12:00PM");
  EXPECT_EQ(time_ampm(17, 30), "5:30PM");
}

TEST(Text, FixedWidthHelpers) {
  EXPECT_EQ(pad("ab", 4), "ab  ");
  EXPECT_EQ(pad("abcdef", 4), "abcd");
  EXPECT_EQ(clip("ab  "), "ab");
  EXPECT_EQ(clip("    "), "");
  // Of the 5 spare columns, the named side gets the odd one: 2 and 3 for Right, 3 and 2 for Left.
  EXPECT_EQ(centre("ab", 7, OddColumn::Right), "  ab   ");
  EXPECT_EQ(centre("ab", 7, OddColumn::Left), "   ab  ");
  EXPECT_EQ(centre("abcdef", 4, OddColumn::Left), "abcd");
  EXPECT_EQ(right("ab", 5), "   ab");
  EXPECT_EQ(upper("smith \x82"), "SMITH \x82");  // only ASCII letters change
  EXPECT_TRUE(blank(""));
  EXPECT_TRUE(blank("   "));
  EXPECT_FALSE(blank(" a "));
}

}  // namespace
}  // namespace q
