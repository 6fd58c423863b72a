// Label format 8 on Setup 1, and the envelope and the custom labels' stock on Setup 2: the
// picker of the label database (glabels-data, which scripts/install-deps.sh installs),
// narrowed as words are typed, and the choice kept in STOCK.DAT while SETUP.DAT keeps its 325
// bytes.
#include "setup/stock_picker.h"

#include <gtest/gtest.h>

#include <fstream>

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

// Setup 2 with the PDF printer: F2 on a field of envelopes and custom labels picks an envelope
// of the database, F3 a label stock for custom labels; line 4 shows both, STOCK.DAT keeps them.
TEST(StockPicker, SetupTwoChoosesTheEnvelopeAndTheCustomLabelsStock) {
  SetupRec set = default_setup();
  set.SET_PRTYPE = 5;
  Rig r(set);
  r.kb.check([&] {
        EXPECT_EQ(r.at(4, 4, 38), "F2 Envelope: (Lines high)" + std::string(11, ' ') + "F3") << r.dump();
        EXPECT_EQ(r.at(4, 43, 27), "Custom labels: (one a page)");
      })
      .press(K::F2)
      .check([&] {
        EXPECT_TRUE(shown(r, "Envelope")) << r.dump();
        EXPECT_EQ(r.at(6, 3, 5), "None:") << r.dump();
      })
      .type("dl")
      .check([&] {
        EXPECT_EQ(r.at(6, 3, 33), "DL                   110 x 220 mm") << r.dump();
        EXPECT_EQ(r.at(7, 3, 12), std::string(12, ' '));
      })
      .press(K::Enter)
      .check([&] { EXPECT_EQ(r.at(4, 7, 14), "Envelope: DL  ") << r.dump(); })
      .press(K::Enter)  // on to "Lines high", where F3 works too
      .press(K::F3)
      .check([&] { EXPECT_EQ(r.at(6, 3, 5), "None:") << r.dump(); })
      .type("avery l7163")
      .press(K::Enter)
      .check([&] { EXPECT_EQ(r.at(4, 43, 26), "Custom labels: Avery L7163") << r.dump(); })
      .press(K::ShiftEnter);
  SETUP_2(*r.s);
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(test::read_file(r.dir.path() / "STOCK.DAT"), "envelopes DL\ncustom Avery L7163\n");
  EXPECT_EQ(fs::file_size(r.dir.path() / "SETUP.DAT"), 325u);
}

// An envelope of a size typed as width x height is listed first; "None" takes the choice
// back to the classic envelope.
TEST(StockPicker, AnEnvelopeByItsSizeAndNone) {
  SetupRec set = default_setup();
  set.SET_PRTYPE = 5;
  Rig r(set);
  std::ofstream(r.dir.path() / "STOCK.DAT") << "labels Avery L7160\ncustom Avery L7163\n";
  r.kb.press(K::F2)
      .type("120x235")
      .check([&] { EXPECT_EQ(r.at(6, 3, 33), "120x235              120 x 235 mm") << r.dump(); })
      .press(K::Enter)
      .check([&] { EXPECT_EQ(r.at(4, 7, 17), "Envelope: 120x235") << r.dump(); })
      .press(K::ShiftEnter);
  SETUP_2(*r.s);
  EXPECT_EQ(test::read_file(r.dir.path() / "STOCK.DAT"),
            "labels Avery L7160\nenvelopes 120x235\ncustom Avery L7163\n");

  r.kb.press(K::F2).press(K::Home).press(K::Enter)
      .check([&] { EXPECT_EQ(r.at(4, 7, 22), "Envelope: (Lines high)") << r.dump(); })
      .press(K::ShiftEnter);
  SETUP_2(*r.s);
  EXPECT_EQ(test::read_file(r.dir.path() / "STOCK.DAT"), "labels Avery L7160\ncustom Avery L7163\n");
}

// Another printer has no stocks: line 4 stays blank and F2 opens nothing.
TEST(StockPicker, SetupTwoOffersStocksOnlyToThePdfPrinter) {
  Rig r;
  r.kb.press(K::F2)
      .check([&] {
        EXPECT_EQ(r.at(4, 2, 78), std::string(78, ' ')) << r.dump();
        EXPECT_FALSE(shown(r, "Envelope "));
      })
      .press(K::ShiftEsc);
  SETUP_2(*r.s);
  EXPECT_FALSE(fs::exists(r.dir.path() / "STOCK.DAT"));
}

}  // namespace
}  // namespace q
