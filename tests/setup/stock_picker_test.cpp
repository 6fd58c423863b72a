// Label format 8 on Setup 1: the picker of the label database (glabels-data, which
// scripts/install-deps.sh installs), narrowed as words are typed, and the choice kept in
// STOCK.DAT while SETUP.DAT keeps its 325 bytes.
#include "setup/stock_picker.h"

#include <gtest/gtest.h>

#include "data/text.h"
#include "store/setup_file.h"
#include "setup/setup.h"
#include "support/harness.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using test::Rig;

bool shown(const Rig& r, const std::string& text) {
  for (int row = 1; row <= kScreenRows; ++row)
    if (r.row(row).find(text) != std::string::npos) return true;
  return false;
}

TEST(StockPicker, FormatEightPicksAStockByTypedWordsAndKeepsItBesideTheSetup) {
  Rig r;
  r.kb.press(K::Enter).type("5")   // the PDF printer: its adjustment window
      .press(K::Enter, 3)          // ... left as it is
      .press(K::Enter, 4)          // tone, port, speed, sequence
      .type("8")
      .check([&] {
        EXPECT_TRUE(shown(r, "Label Stock")) << r.dump();
        EXPECT_TRUE(shown(r, "F2 New stock by its size")) << r.dump();
      })
      .type("avery l7160")
      .check([&] {
        EXPECT_EQ(r.at(3, 3, 16), "Find: avery l716") << r.dump();
        EXPECT_EQ(r.at(6, 3, 12), "Avery L7160 ") << r.dump();
        EXPECT_EQ(r.at(7, 3, 12), std::string(12, ' ')) << r.dump();  // the only one
      })
      .press(K::Enter)
      .check([&] {
        EXPECT_FALSE(shown(r, "Label Stock"));
        EXPECT_EQ(r.at(15, 54, 14), "8=Sheet (PDF):");
        EXPECT_EQ(r.at(16, 56, 11), "Avery L7160");
      })
      .press(K::ShiftEnter);
  SETUP(*r.s);
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(test::read_file(r.dir.path() / "STOCK.DAT"), "labels Avery L7160\n");
  EXPECT_EQ(fs::file_size(r.dir.path() / "SETUP.DAT"), 325u);
  SetupRec set;
  r.s->setup_file.read(set);
  EXPECT_EQ(set.SET_LABL, 8);
}

// Format 8 is the PDF printer's only: with another printer it is refused like any other
// number out of range.
TEST(StockPicker, FormatEightNeedsThePdfPrinter) {
  Rig r;
  r.kb.press(K::Enter, 6)  // device, type 3, tone, port, speed, sequence
      .type("8")
      .check([&] {
        EXPECT_EQ(r.scr.beeps(), 1);
        EXPECT_FALSE(shown(r, "Label Stock"));
      })
      .press(K::ShiftEsc);
  SETUP(*r.s);
  EXPECT_FALSE(fs::exists(r.dir.path() / "STOCK.DAT"));
}

}  // namespace
}  // namespace q
