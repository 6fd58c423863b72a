#include "format/compose.h"

#include <gtest/gtest.h>

#include "data/text.h"
#include "format/addressed.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Addr;
using test::record;

TEST(AddressBlock, LinesSqueezedAndShortBlocksMovedDown) {
  struct Case {
    Addr a;
    std::vector<std::string> lines;  // lines 1 to 5
  };
  // The city line is city, comma, blank, state, two blanks, ZIP. With an 18-character city and a
  // 10-character ZIP that would be 34, so one blank goes: 18 + 2 + 2 + 1 + 10 = 33. A missing
  // state still takes its two places, hence five blanks after "Fresno,".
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
  AddressBlock kept;  // written over from case to case, as the print jobs do
  for (const Case& c : cases) {
    const AddressBlock block = FMT_LABL(record(c.a), NameStyle::Label);
    // `kept` still holds the previous case's block, so comparing it with a fresh one shows any
    // leftover text. The third case, for example, must blank the fifth line that the second one
    // filled.
    FMT_LABL(record(c.a), NameStyle::Label, kept);
    EXPECT_EQ(kept, block) << c.a.last;
    // Checked before the indexing below. The sixth line must stay blank.
    ASSERT_EQ(block.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
      EXPECT_EQ(block[i], pad(c.lines[i], 33)) << c.a.last << " line " << i + 1;
    EXPECT_EQ(block[5], std::string(33, ' '));
  }
  // The full city and full ZIP line is exactly 33 long.
  EXPECT_EQ(FMT_LABL(record(cases[5].a), NameStyle::Label)[3], "Llanfairpwllgwyngy, GB LL61 5UJ U");
}

TEST(AddressBlock, ListOrderComesFromTheNameStyle) {
  // Two filled lines, so the name is at index 1. List order leaves the title out here.
  const NameRec n = record({.title = "Dr.", .first = "Ann", .last = "Lee", .a1 = "1 Elm St"});
  EXPECT_EQ(FMT_LABL(n, NameStyle::List)[1], pad("Lee, Ann", 33));
  EXPECT_EQ(FMT_LABL(n, NameStyle::Label)[1], pad("Dr. Ann Lee", 33));
}

}  // namespace
}  // namespace q
