#include "platform/screen.h"

#include <gtest/gtest.h>

namespace q {
namespace {

// A refusal shows where the user is looking: the entry field the cursor is in, else the
// cursor's row (the browse's find line), else, with no cursor, the whole screen.
TEST(Screen, ARefusalShowsOnTheFieldTheCursorsRowOrTheWholeScreen) {
  Screen scr;
  scr.show_cursor(false);
  scr.beep();
  EXPECT_EQ(scr.refused(), Area{});

  scr.show_cursor(true);
  scr.cursor(2, 12);
  scr.beep();
  EXPECT_EQ(scr.refused(), (Area{2, 1, 1, kScreenCols}));

  {
    Window w(scr, 5, 10, 8, 40, attr(kWhite, kBlue));
    w.cursor_in_field(4, 7, 3, 5, 2, 30);  // a field of two lines of 30
    scr.beep();
    EXPECT_EQ(scr.refused(), (Area{7, 14, 2, 30}));
    {
      Window over(scr, 1, 1, 3, 20, attr(kWhite, kRed));
      over.cursor(2, 2);
      scr.beep();
      EXPECT_EQ(scr.refused(), (Area{2, 1, 1, kScreenCols}));
    }
    scr.beep();  // the window closed: the field is back with the cursor
    EXPECT_EQ(scr.refused(), (Area{7, 14, 2, 30}));
  }
  scr.beep();  // the cursor as it was before the window, in no field
  EXPECT_EQ(scr.refused(), (Area{2, 1, 1, kScreenCols}));
  EXPECT_EQ(scr.beeps(), 6);
  EXPECT_EQ(scr.take_refusal(), (Area{2, 1, 1, kScreenCols}));  // the last one, once
  EXPECT_EQ(scr.take_refusal(), std::nullopt);
}

// Text, a fill or a scroll over part of a row of wide characters leaves no half of one: the
// half that loses its partner becomes a blank, and what scrolls keeps its characters whole.
TEST(Screen, WritesOverWideCharactersLeaveNoHalfOfOne) {
  Screen scr;
  scr.put(1, 1, "漢字漢字漢字", 0x07);
  scr.put(1, 2, "ab", 0x07);  // over the tail of one and the head of the next
  EXPECT_EQ(scr.text(1, 1, 12), " ab 漢字漢字");
  scr.fill(1, 6, 1, 9, '-', 0x07);
  EXPECT_EQ(scr.text(1, 1, 12), " ab  ---- 字");
  scr.put(1, -1, "xyz漢", 0x07);  // starts left of the screen
  EXPECT_EQ(scr.text(1, 1, 12), "z漢  ---- 字");
  scr.put(2, 1, "字a漢", 0x07);
  scr.scroll(1, 1, 2, 20, 1, 0x07);
  EXPECT_EQ(scr.text(1, 1, 5), "字a漢");
  EXPECT_EQ(scr.text(2), std::string(kScreenCols, ' '));
}

}  // namespace
}  // namespace q
