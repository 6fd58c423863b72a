#include "printing/address.h"

#include <gtest/gtest.h>

#include "data/text.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Rig;

struct Addr {
  const char *title = "", *first = "", *last = "", *a1 = "", *a2 = "", *a3 = "", *city = "",
             *st = "", *zip = "";
};

NameRec record(const Addr& a) {
  NameRec n;
  n.NAM_TITLE = pad(a.title, 12);
  n.NAM_FRST = pad(a.first, 20);
  n.NAM_LAST = pad(a.last, 33);
  n.NAM_ADDR1 = pad(a.a1, 33);
  n.NAM_ADDR2 = pad(a.a2, 33);
  n.NAM_ADDR3 = pad(a.a3, 33);
  n.NAM_CITY = pad(a.city, 18);
  n.NAM_ST = pad(a.st, 2);
  n.NAM_ZIP = pad(a.zip, 10);
  return n;
}

TEST(AddressBlock, LinesSqueezedAndShortBlocksMovedDown) {
  struct Case {
    Addr a;
    std::vector<std::string> lines;  // lines 1 to 5
  };
  const Case cases[] = {
      {{.first = "Ann", .last = "Lee", .a1 = "1 Elm St", .city = "Springfield", .st = "IL", .zip = "62701"},
       {"", "Ann Lee", "1 Elm St", "Springfield, IL  62701", ""}},
      {{.first = "Ann", .last = "Lee", .a1 = "Acme Inc", .a2 = "Suite 5", .a3 = "1 Elm St",
        .city = "Springfield", .st = "IL", .zip = "62701"},
       {"Ann Lee", "Acme Inc", "Suite 5", "1 Elm St", "Springfield, IL  62701"}},
      {{.first = "Ann", .last = "Lee", .a1 = "Acme Inc", .a3 = "1 Elm St", .city = "Springfield",
        .st = "IL", .zip = "62701"},
       {"Ann Lee", "Acme Inc", "1 Elm St", "Springfield, IL  62701", ""}},
      {{.last = "Acme Hardware", .a1 = "PO Box 9", .st = "CA", .zip = "94000"},
       {"", "Acme Hardware", "PO Box 9", "CA  94000", ""}},
      {{.last = "Acme Hardware", .a1 = "PO Box 9", .a2 = "Dock 4"},  // blank city line squeezed
       {"", "Acme Hardware", "PO Box 9", "Dock 4", ""}},
      {{.last = "Acme Hardware", .a1 = "PO Box 9", .city = "Llanfairpwllgwyngy", .st = "GB",
        .zip = "LL61 5UJ UK"},
       {"", "Acme Hardware", "PO Box 9", "Llanfairpwllgwyngy, GB LL61 5UJ U", ""}},
      {{.last = "Acme Hardware", .city = "Llanfairpwllgwyngy", .st = "GB", .zip = "LL61"},
       {"", "Acme Hardware", "Llanfairpwllgwyngy, GB  LL61", "", ""}},
      {{.last = "Acme", .a2 = "Dock 4", .zip = "94000"},  // blank city and state keep their places
       {"", "Acme", "Dock 4", "    94000", ""}},
      {{.last = "Acme", .a3 = "Dock 4", .city = "Fresno", .zip = "94000"},
       {"", "Acme", "Dock 4", "Fresno,     94000", ""}},
      {{.title = "Dr.", .first = "Ann", .last = "Lee", .a1 = "1 Elm St", .city = "Springfield",
        .st = "IL", .zip = "62701"},
       {"", "Dr. Ann Lee", "1 Elm St", "Springfield, IL  62701", ""}},
  };
  Rig r;
  for (const Case& c : cases) {
    r.s->nam = record(c.a);
    r.s->MEM_NAMESTYLE = 1;
    FMT_LABL(*r.s);
    ASSERT_EQ(r.s->MEM_LINE.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
      EXPECT_EQ(r.s->MEM_LINE[i], pad(c.lines[i], 33)) << c.a.last << " line " << i + 1;
    EXPECT_EQ(r.s->MEM_LINE[5], std::string(33, ' '));
  }
  // The full city and full ZIP line is exactly 33 long.
  r.s->nam = record(cases[5].a);
  FMT_LABL(*r.s);
  EXPECT_EQ(r.s->MEM_LINE[3], "Llanfairpwllgwyngy, GB LL61 5UJ U");
}

TEST(AddressBlock, ListOrderComesFromTheNameStyle) {
  Rig r;
  r.s->nam = record({.title = "Dr.", .first = "Ann", .last = "Lee", .a1 = "1 Elm St"});
  r.s->MEM_NAMESTYLE = 20;
  FMT_LABL(*r.s);
  EXPECT_EQ(r.s->MEM_LINE[1], pad("Lee, Ann", 33));
}

// The window stands centred: 16 x 37 from row 5, column 22.
constexpr int kTop = 5, kLeft = 22;
std::string win(const Rig& r, int row, int col, int width) {
  return r.at(kTop + row - 1, kLeft + col - 1, width);
}

TEST(FormatsDisplay, ShowsTheBlockInLabelOrderAndTheSalutation) {
  Rig r;
  r.s->nam = record({.title = "Dr.", .first = "Ann", .last = "Lee", .a1 = "1 Elm St",
                     .city = "Springfield", .st = "IL", .zip = "62701"});
  r.s->MEM_NAMESTYLE = 20;
  r.kb.check([&] {
        EXPECT_EQ(win(r, 2, 7, 25), "Label or Envelope format:");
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
  const std::string under = r.row(kTop + 3);
  ADDR_FMT(*r.s);
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(r.s->MEM_NAMESTYLE, 1);
  EXPECT_EQ(r.row(kTop + 3), under);  // the window is gone

  r.kb.press(K::Esc);  // Esc closes too
  ADDR_FMT(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

}  // namespace
}  // namespace q
