/*
 * Opens the format window over a prepared name and compares its cells with the expected text. Keys
 * and checks are queued first and run while ADDR_FMT waits for input, so the checks in the queue
 * see the open window and those after the call see the screen it leaves.
 */
#include "names/names.h"

#include <gtest/gtest.h>

#include "data/text.h"
#include "format/addressed.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Rig;

using test::Addr;
using test::record;

// The window stands centred: 16 x 37 from row 5, column 22.
constexpr int kTop = 5, kLeft = 22;
// Reads by window position, counted from 1: row 2, column 7 is screen row 6, column 28.
std::string win(const Rig& r, int row, int col, int width) {
  return r.at(kTop + row - 1, kLeft + col - 1, width);
}

TEST(FormatsDisplay, ShowsTheBlockInLabelOrderAndTheSalutation) {
  Rig r;
  r.s->nam = record({.title = "Dr.", .first = "Ann", .last = "Lee", .a1 = "1 Elm St",
                     .city = "Springfield", .st = "IL", .zip = "62701"});
  r.kb.check([&] {
        EXPECT_EQ(win(r, 2, 7, 25), "Label or Envelope format:");
        // The three address lines fill rows 5 to 7 and the row above them stays blank.
        EXPECT_EQ(win(r, 4, 3, 33), std::string(33, ' '));
        EXPECT_EQ(win(r, 5, 3, 33), pad("Dr. Ann Lee", 33));
        EXPECT_EQ(win(r, 6, 3, 33), pad("1 Elm St", 33));
        EXPECT_EQ(win(r, 7, 3, 33), pad("Springfield, IL  62701", 33));
        EXPECT_EQ(win(r, 10, 9, 22), "Mail Merge Salutation:");
        EXPECT_EQ(win(r, 12, 3, 33), pad("Dr. Lee:", 33));
        EXPECT_EQ(win(r, 15, 8, 23), "Press Enter to continue");
        EXPECT_FALSE(r.scr.cursor_on());
      })
      .type("x")  // any other key beeps and waits
      .check([&] { EXPECT_EQ(r.scr.beeps(), 1); })
      .press(K::Enter);
  // Taken before the window opens, from a row it will cover, to compare once it has closed.
  const std::string under = r.row(kTop + 3);
  ADDR_FMT(*r.s);
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(r.row(kTop + 3), under);  // the window is gone

  r.kb.press(K::Esc);  // Esc closes too
  ADDR_FMT(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

}  // namespace
}  // namespace q
