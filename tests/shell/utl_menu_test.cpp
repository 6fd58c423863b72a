// The utilities menu on the headless screen: its layout, the items, the status line, F6, F9
// and the setup record read afresh on every pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/text.h"
#include "shell/utl_menu.h"
#include "support/harness.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using test::Rig;

// The 22 x 47 window stands centred: its line 1 is screen row 2, its column 1 screen column 17.
std::string line(const Rig& r, int ln, int col, int width) { return r.at(ln + 1, col + 16, width); }
std::string status(const Rig& r) { return line(r, 2, 17, 30); }
uint8_t colour_at(const Rig& r, int ln, int col) { return r.scr.at(ln + 1, col + 16).attr; }
// The text under the highlight bar.
std::string highlighted(const Rig& r) {
  std::string bar;
  for (int ln = 7; ln <= 16; ++ln)
    for (int col = 13; col <= 31; ++col)
      if (colour_at(r, ln, col) == attr(kBlack, kLightGray)) bar += line(r, ln, col, 1);
  return bar;
}

TEST(UtilitiesMenu, Layout) {
  Rig r;
  r.s->MEM_STATUS = pad("left from before", 30);
  r.kb.check([&] {
        const std::string enter = "◄┘";
        EXPECT_EQ(line(r, 1, 1, 19), "╔══Setup/Utilities═") << r.dump();
        EXPECT_EQ(status(r), std::string(30, ' '));  // cleared on entry
        EXPECT_EQ(line(r, 4, 4, 43), "Category:    ** All Names **" + std::string(15, ' '));
        EXPECT_EQ(line(r, 5, 9, 33), "(change above with F9 Initialize)");
        EXPECT_EQ(line(r, 8, 19, 7), "Setup 1");
        EXPECT_EQ(line(r, 9, 19, 7), "Setup 2");
        EXPECT_EQ(line(r, 11, 18, 10), "Mail Merge");
        EXPECT_EQ(line(r, 12, 20, 6), "Export");
        EXPECT_EQ(line(r, 13, 20, 6), "Import");
        EXPECT_EQ(line(r, 14, 13, 19), "    vCard Export   ");
        EXPECT_EQ(line(r, 15, 21, 4), "Quit");
        const std::string arrows = "↓↑";
        EXPECT_EQ(line(r, 20, 4, 37), arrows + " Select       " + enter + " Begin     Esc Quit");
        EXPECT_EQ(line(r, 21, 4, 42), "F6 Categories" + std::string(16, ' ') + "F9 Initialize");
        EXPECT_EQ(colour_at(r, 7, 13), colour_at(r, 16, 31));  // the panel
        EXPECT_NE(colour_at(r, 7, 13), colour_at(r, 6, 13));
        EXPECT_EQ(colour_at(r, 8, 32), colour_at(r, 17, 14));  // its shadow
        EXPECT_NE(colour_at(r, 7, 32), colour_at(r, 8, 32));
        EXPECT_EQ(highlighted(r), "Setup 1");
        EXPECT_FALSE(r.scr.cursor_on());
      })
      .press(K::Esc);
  UTL_MENU(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

TEST(UtilitiesMenu, MovingTheHighlightAndLeaving) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string bar;
  };
  const Case cases[] = {
      {"Down", {key(K::Down)}, "Setup 2"},
      {"Up wraps to the last", {key(K::Up)}, "Quit"},
      {"End", {key(K::End)}, "Quit"},
      {"End, Home", {key(K::End), key(K::Home)}, "Setup 1"},
      {"first letters", {chr('i')}, "Import"},
      {"vCard Export by its first letter", {chr('v')}, "vCard Export"},
      {"the next item with that letter", {chr('s'), chr('s')}, "Setup 1"},
      {"Shift-Enter does nothing", {key(K::Down), key(K::ShiftEnter)}, "Setup 2"},
  };
  for (const Case& c : cases) {
    Rig r;
    for (Key k : c.keys) r.kb.press(k);
    r.kb.check([&] { EXPECT_EQ(highlighted(r), c.bar) << c.what; }).press(K::ShiftEsc);
    UTL_MENU(*r.s);
    EXPECT_TRUE(r.kb.finished()) << c.what;
  }
  Rig r;
  r.kb.press(K::End).press(K::Enter);  // Quit
  UTL_MENU(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

TEST(UtilitiesMenu, ExportShowsWorkingThenItsResult) {
  Rig r;
  r.add_name(test::name("Able"));
  r.add_name(test::name("Baker"));
  r.kb.type("E").press(K::Enter)
      .ahead(K::Esc)  // typed during the run: the quit check asks
      .check([&] { EXPECT_EQ(status(r), pad("Working...", 30)); })
      .type("N")
      .check([&] {
        EXPECT_EQ(status(r), centre("EXPORT.FIL created", 30, OddColumn::Right));
        EXPECT_EQ(highlighted(r), "Export");
      })
      .press(K::Esc);
  UTL_MENU(*r.s);
  EXPECT_TRUE(fs::exists(r.dir.path() / "EXPORT.FIL"));
}

TEST(UtilitiesMenu, VcardExportWritesEXPORT_VCF) {
  Rig r;
  r.add_name(test::name("Able"));
  r.kb.type("V").press(K::Enter)
      .check([&] { EXPECT_EQ(status(r), centre("EXPORT.VCF created", 30, OddColumn::Right)); })
      .press(K::Esc);
  UTL_MENU(*r.s);
  EXPECT_NE(test::read_file(r.dir.path() / "EXPORT.VCF").find("\r\nFN:Able\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(r.dir.path() / "EXPORT.FIL"));
}

TEST(UtilitiesMenu, TheSetupScreensOpenFromTheirItems) {
  Rig r;
  auto shown = [&](const char* text) { return r.dump().find(text) != std::string::npos; };
  r.kb.press(K::Enter)
      .check([&] { EXPECT_TRUE(shown("Mailing Label Format (1-7):")) << r.dump(); })
      .press(K::ShiftEsc)
      .press(K::Down).press(K::Enter)
      .check([&] { EXPECT_TRUE(shown("Envelopes/Custom Labels:")) << r.dump(); })
      .press(K::ShiftEsc)
      .check([&] {
        EXPECT_FALSE(shown("Envelopes/Custom Labels:"));
        EXPECT_EQ(highlighted(r), "Setup 2");
      })
      .press(K::Esc);
  UTL_MENU(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

TEST(UtilitiesMenu, ImportAndMailMergeFromTheMenu) {
  Rig r;
  std::ofstream(r.dir.path() / "IMPORT.FIL", std::ios::binary) << ",,\r\n,,Smith\r\n";
  r.kb.type("I").press(K::Enter)
      .check([&] { EXPECT_EQ(status(r), centre("Skipped 1 blank Last names", 30, OddColumn::Right)); })
      .type("M").press(K::Enter)
      .check([&] { EXPECT_EQ(status(r), centre("MERGE.FIL created", 30, OddColumn::Right)); })
      .press(K::Esc);
  UTL_MENU(*r.s);
  EXPECT_EQ(r.files->names->count(), 1);
}

TEST(UtilitiesMenu, TheSetupRecordIsReadAfreshAndF9ChangesTheCategory) {
  Rig r;
  r.add_category('F', "Family");
  r.s->set.SET_CAT = "Z";  // an edit left in memory only
  r.kb.check([&] { EXPECT_EQ(line(r, 4, 14, 33), "   ** All Names **" + std::string(15, ' ')); })
      .press(K::F9).type("F").press(K::ShiftEnter)
      .check([&] {
        EXPECT_EQ(line(r, 4, 14, 33), "F  " + pad("Family", 30));
        EXPECT_EQ(highlighted(r), "Setup 1");
      })
      .press(K::F6)
      .check([&] { EXPECT_EQ(r.at(4, 36, 10), "Categories") << r.dump(); })
      .press(K::Esc)
      .check([&] { EXPECT_EQ(line(r, 4, 14, 1), "F"); })
      .press(K::Esc);
  UTL_MENU(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

}  // namespace
}  // namespace q
