// The setup screens on the headless screen: layout, every check with its beep, the
// custom-codes window, the return-address jump, the margin check and the write.
#include <gtest/gtest.h>

#include "data/text.h"
#include "pdf/nudge_file.h"
#include "store/setup_file.h"
#include "setup/setup.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Rig;
namespace fs = std::filesystem;

SetupRec on_file(Rig& r) {
  SetupRec rec;
  EXPECT_TRUE(r.files->setup.read(rec));
  return rec;
}

struct Text {
  int row, col;
  std::string text;
};

void expect_texts(const Rig& r, const std::vector<Text>& texts) {
  for (const Text& t : texts)
    EXPECT_EQ(r.at(t.row, t.col, int(t.text.size())), t.text)
        << "row " << t.row << " col " << t.col << "\n" << r.dump();
}

void expect_cursor(const Rig& r, int row, int col) {
  EXPECT_EQ(r.scr.cursor_row(), row);
  EXPECT_EQ(r.scr.cursor_col(), col);
}

TEST(Setup1, PromptsAndValuesStandAtTheirPlaces) {
  Rig r;
  r.kb.check([&] {
        expect_texts(r, {
            {1, 5, "Setup 1"},
            {3, 4, "Printer:  Device Name (LPT1, COM1, etc.): PRINTER.TXT         "},
            {4, 7, "Type (1=Std.Dot Matrix, 2=LaserJet, 3=ASCII Dot Matrix, 4=Other): 3"},
            {6, 4, "Modem (for Autodial):  Telephone type (T=Touchtone, P=Pulse (rotary): T"},
            {7, 7, "Communication Port (1-4): 1"},
            {7, 39, "Speed (300,1200,2400,9600):    0"},
            {9, 4, "Label/Envelope Sequence (1=Name, 2=Zip): 1"},
            {11, 4, "Mailing Label Format (1-7): 2"},
            {12, 11, "One Across"}, {12, 34, "Two Across"}, {12, 57, "Three Across"},
            {13, 8, "1=Compress, 2\" - 3\""}, {14, 8, "2=Normal, 3 1/2\""},
            {13, 31, "3=Normal, 3 1/2\""}, {14, 31, "4=Normal, 4\""}, {15, 31, "5=Laser, 4\""},
            {13, 54, "6=Compress, 2 3/4\""}, {14, 54, "7=Laser, 2 5/8\""},
            {17, 4, "For Mail Merge, include Salutation (Y/N): N"},
            {18, 7, "Default Salutation: " + std::string(20, ' ')},
            {18, 49, "Use Default always (Y/N): N"},
            {20, 4, "When adding names, show data from prior name (Y/N): N"},
            {24, 6, "Shift<Enter>"}, {24, 19, "Update"}, {24, 61, "Shift<Esc>"}, {24, 72, "Quit"},
        });
        EXPECT_EQ(r.scr.at(1, 1).ch, U'╔');  // double-line frame
        expect_cursor(r, 3, 46);
      })
      .press(K::ShiftEsc);
  SETUP(*r.s);
  EXPECT_EQ(r.s->ACTION, 2);  // quit: nothing written
}

TEST(Setup1, DeviceName) {
  struct Case {
    const char* typed;
    const char* shown;
    bool accepted;
  };
  // Typed as it stands: a file name is a Linux file name, and the device words are known
  // in any case.
  for (const Case& c : std::vector<Case>{{"con", "con", false},
                                         {"Con:", "Con:", false},
                                         {"", "", false},
                                         {"LPT1", "LPT1", true},
                                         {"prn", "prn", true},
                                         {"report.txt", "report.txt", true},
                                         {"/tmp/Out.txt", "/tmp/Out.txt", true}}) {
    SCOPED_TRACE(c.typed);
    Rig r;
    r.kb.press(K::Del, 20).type(c.typed).press(K::Enter).check([&] {
      EXPECT_EQ(r.at(3, 46, 20), pad(c.shown, 20));
      EXPECT_EQ(r.scr.beeps(), c.accepted ? 0 : 1);
      expect_cursor(r, c.accepted ? 4 : 3, c.accepted ? 73 : 46);
    });
    if (c.accepted) r.kb.press(K::ShiftEnter);
    else r.kb.press(K::ShiftEsc);
    SETUP(*r.s);
    EXPECT_EQ(on_file(r).SET_DVNM, c.accepted ? pad(c.shown, 20) : pad("PRINTER.TXT", 20));
  }
}

// Type 4 opens the codes window, centred: 10 x 45 from row 8, column 18.
TEST(Setup1, PrinterTypeFourAsksForTheCustomCodes) {
  Rig r;
  r.kb.press(K::Enter).type("4")
      .check([&] {
        expect_texts(r, {{9, 27, "Custom Printer Control Codes"},
                         {11, 21, "Code for 8 LPI:" + std::string(20, ' ')},
                         {13, 21, "Code for Compress:" + std::string(20, ' ')},
                         {14, 26, "(condense to approx. 16-17 CPI)"},
                         {16, 24, "Enclose decimals as follows: <27>"}});
        expect_cursor(r, 11, 37);
      })
      .type("<27>0").press(K::Enter).type("<27>SI").press(K::Enter)
      .check([&] {
        EXPECT_EQ(r.row(9).find("Custom"), std::string::npos);  // closed
        expect_cursor(r, 6, 74);  // on to the telephone type
      })
      .press(K::ShiftEsc);  // quitting Setup 1 keeps the codes off the file
  SETUP(*r.s);
  EXPECT_EQ(on_file(r).SET_PRTYPE, 3);
  EXPECT_EQ(on_file(r).SET_CODECOMP, std::string(20, ' '));
  EXPECT_EQ(r.s->set.SET_CODECOMP, pad("<27>SI", 20));  // in memory until the next reload

  // A Shift+Enter sweep opens the window too; Shift+Esc leaves only the window, keeping
  // what was typed, and the sweep goes on to write it.
  SetupRec type4 = on_file(r);
  type4.SET_PRTYPE = 4;
  ASSERT_TRUE(r.files->setup.write(type4));
  r.kb.press(K::ShiftEnter)
      .check([&] { expect_cursor(r, 11, 37); })
      .type("<27>E").press(K::ShiftEsc);
  SETUP(*r.s);
  EXPECT_EQ(r.s->ACTION, 0);
  EXPECT_EQ(on_file(r).SET_PRTYPE, 4);
  EXPECT_EQ(on_file(r).SET_CODE8LPI, pad("<27>E", 20));
  EXPECT_TRUE(r.kb.finished());
}

// Type 5 is listed on a line of its own and opens the PDF printer's adjustment window in the
// custom-codes window's place; its values go to their own file with the setup, SETUP.DAT
// keeps its layout.
TEST(Setup1, PrinterTypeFiveOpensTheAdjustmentWindowAndKeepsItsOwnFile) {
  Rig r;
  r.kb.check([&] {
        expect_texts(r, {{4, 7, "Type (1=Std.Dot Matrix, 2=LaserJet, 3=ASCII Dot Matrix, 4=Other):"},
                         {5, 2, std::string(11, ' ') + "5=PDF (pages drawn as a LaserJet prints them)"},
                         {5, 58, std::string(22, ' ')}});  // the rest of the line clear
      })
      .press(K::Enter).type("5")
      .check([&] {
        expect_texts(r, {{9, 29, "PDF Printer Adjustment"},
                         {11, 21, "Move right (-50 to 50 mm):    0.0"},
                         {12, 21, "Move down (-50 to 50 mm):     0.0"},
                         {13, 21, "Scale (50 to 200 %):" + std::string(8, ' ') + "100"},
                         {16, 21, "F5 Print an alignment grid"}});
        expect_cursor(r, 11, 49);
      })
      .press(K::Del, 5).type("51").press(K::Enter)  // out of range
      .check([&] { EXPECT_EQ(r.scr.beeps(), 1); expect_cursor(r, 11, 49); })
      .press(K::Del, 5).type("-2.5").press(K::Enter)
      .press(K::Del, 5).type("1").press(K::Enter)
      .press(K::Del, 3).type("40").press(K::Enter)  // below 50 %
      .check([&] { EXPECT_EQ(r.scr.beeps(), 2); expect_cursor(r, 13, 49); })
      .press(K::Del, 3).type("90").press(K::Enter)
      .check([&] {
        EXPECT_EQ(r.row(9).find("PDF Printer"), std::string::npos);  // closed
        expect_cursor(r, 6, 74);
      })
      .press(K::ShiftEnter);
  SETUP(*r.s);
  EXPECT_EQ(on_file(r).SET_PRTYPE, 5);
  EXPECT_EQ(test::read_file(r.dir.path() / "PDF.DAT"), "right -2.5\ndown 1.0\nscale 90\n");
  EXPECT_EQ(fs::file_size(r.dir.path() / "SETUP.DAT"), 325u);
  const Nudge n = read_nudge(r.dir.path());
  EXPECT_EQ(n.right_mm, -2.5);
  EXPECT_EQ(n.down_mm, 1.0);
  EXPECT_EQ(n.scale_percent, 90);
  EXPECT_TRUE(r.kb.finished());

  // Quitting Setup 1 leaves the file as it was. The type is 5 already: F5 opens the window.
  r.kb.press(K::Enter).press(K::F5).press(K::Del, 5).type("7").press(K::Enter, 3).press(K::ShiftEsc);
  SETUP(*r.s);
  EXPECT_EQ(read_nudge(r.dir.path()).right_mm, -2.5);
}

// A scale that takes the page off the system's paper is said once, in the window, which
// stays open until the scale is left again.
TEST(Setup1, TheAdjustmentWindowSaysWhenTheScaledPageRunsOffThePaper) {
  test::Env paper("PAPERSIZE", "letter");
  Rig r;
  r.kb.press(K::Enter).type("5")
      .press(K::Enter, 2)
      .press(K::Del, 3).type("150")  // the field full: it is left
      .check([&] {
        expect_texts(r, {{14, 21, pad("The page runs off the letter paper", 38)}});
        expect_cursor(r, 13, 49);
        EXPECT_EQ(r.scr.beeps(), 0);
      })
      .press(K::Enter)
      .check([&] { EXPECT_EQ(r.row(9).find("PDF Printer"), std::string::npos); })
      .press(K::ShiftEnter);
  SETUP(*r.s);
  EXPECT_EQ(read_nudge(r.dir.path()).scale_percent, 150);
  EXPECT_TRUE(r.kb.finished());
}

TEST(NudgeFits, APageMayRunOffItsPaperByFiveMillimetresAtMost) {
  const PaperSize letter = *paper_named("letter");
  EXPECT_TRUE(nudge_keeps_page({0, 0, 100}, letter));
  EXPECT_TRUE(nudge_keeps_page({-5, 5, 100}, letter));
  EXPECT_FALSE(nudge_keeps_page({-5.5, 0, 100}, letter));
  EXPECT_FALSE(nudge_keeps_page({0, 5.5, 100}, letter));
  EXPECT_TRUE(nudge_keeps_page({0, 0, 101}, letter));   // 2.8 mm longer
  EXPECT_FALSE(nudge_keeps_page({0, 0, 102}, letter));  // 5.6 mm longer
  EXPECT_TRUE(nudge_keeps_page({20, 20, 80}, letter));
}

// The window comes when the type becomes 5, and on F5 (the message line says so), never
// only because the cursor passes the type; Shift+Enter from the device field stores at once.
// The first character typed into an offset replaces it, also after a grid was printed.
TEST(Setup1, TheAdjustmentWindowComesWhenTheTypeBecomesFiveOrOnF5) {
  SetupRec set = default_setup();
  set.SET_PRTYPE = 5;
  set.SET_DVNM = pad("GRID.PDF", 20);
  Rig r(set);
  auto window_open = [&] { return r.row(9).find("PDF Printer Adjustment") != std::string::npos; };
  r.kb.press(K::Enter)
      .check([&] {
        expect_cursor(r, 4, 73);
        expect_texts(r, {{2, 35, "F5: PDF printer adjustment    "}});
        EXPECT_FALSE(window_open());
      })
      .press(K::Enter)  // passing the type: no window
      .check([&] {
        EXPECT_FALSE(window_open());
        expect_cursor(r, 6, 74);
        expect_texts(r, {{2, 35, std::string(30, ' ')}});
      })
      .press(K::Up).press(K::F5)
      .check([&] { EXPECT_TRUE(window_open()); expect_cursor(r, 11, 49); })
      .type("5").press(K::Enter)  // replaces "0.0"
      .check([&] {
        EXPECT_EQ(r.scr.beeps(), 0);
        expect_texts(r, {{11, 21, "Move right (-50 to 50 mm):    5.0"}});
        expect_cursor(r, 12, 49);
      })
      .press(K::F5)  // the grid
      .type("-1.5").press(K::Enter)  // replaces "0.0" after the grid too
      .check([&] {
        EXPECT_EQ(r.scr.beeps(), 0);
        expect_texts(r, {{12, 21, "Move down (-50 to 50 mm):    -1.5"}});
      })
      .press(K::Enter)  // scale: the window closes
      .check([&] { EXPECT_FALSE(window_open()); expect_cursor(r, 4, 73); })
      .press(K::Up)
      .press(K::ShiftEnter);  // from the device field: stored, no window on the way
  SETUP(*r.s);
  EXPECT_EQ(r.s->ACTION, 0);
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(test::read_file(r.dir.path() / "PDF.DAT"), "right 5.0\ndown -1.5\nscale 100\n");
  EXPECT_FALSE(test::read_file(r.dir.path() / "GRID.PDF").empty());

  // A type changed to 5 opens the window at once, and only then.
  set.SET_PRTYPE = 2;
  Rig r2(set);
  r2.kb.press(K::Enter).type("5")
      .check([&] { EXPECT_NE(r2.row(9).find("PDF Printer Adjustment"), std::string::npos); })
      .press(K::Esc)  // closes it
      .press(K::ShiftEnter);
  SETUP(*r2.s);
  EXPECT_EQ(on_file(r2).SET_PRTYPE, 5);
  EXPECT_TRUE(r2.kb.finished());
}

// The screen itself, or any terminal, as the print device would get reports written over
// the screen: refused, with the reason.
TEST(Setup1, ATerminalIsRefusedAsThePrintDevice) {
  for (const char* device : {"/dev/tty", "/dev/stdout", "/dev/pts/0", "/dev/fd/1"}) {
    SCOPED_TRACE(device);
    Rig r;
    r.kb.press(K::Del, 20).type(device).press(K::Enter).check([&] {
      EXPECT_EQ(r.scr.beeps(), 1);
      expect_cursor(r, 3, 46);
      expect_texts(r, {{2, 35, "A terminal can't be a printer "}});
    })
    .press(K::ShiftEsc);
    SETUP(*r.s);
    EXPECT_EQ(on_file(r).SET_DVNM, pad("PRINTER.TXT", 20));
  }
}

TEST(Setup1, SpeedTakesOnlyTheListedRatesAndANewNumberReplacesTheOld) {
  SetupRec set = default_setup();
  set.SET_SPEED = 2400;
  Rig r(set);
  r.kb.press(K::Enter, 4)  // device, type, telephone, port
      .check([&] { EXPECT_EQ(r.at(7, 67, 4), "2400"); expect_cursor(r, 7, 67); })
      .type("4800")  // fills the field: completed and refused
      .check([&] { EXPECT_EQ(r.scr.beeps(), 1); expect_cursor(r, 7, 67); })
      .type("300").press(K::Enter)  // the first digit replaces the old number
      .check([&] { EXPECT_EQ(r.at(7, 67, 4), " 300"); EXPECT_EQ(r.scr.beeps(), 1); })
      .press(K::Up).type("0").press(K::Enter)  // 0: no speed chosen
      .type("x")  // not a digit
      .check([&] { EXPECT_EQ(r.scr.beeps(), 2); EXPECT_EQ(r.at(9, 45, 1), "1"); })
      .press(K::ShiftEnter);
  SETUP(*r.s);
  EXPECT_EQ(on_file(r).SET_SPEED, 0);
}

TEST(Setup1, RangesOfTheNumbers) {
  struct Case {
    int enters;  // to reach the field
    const char* typed;
    bool accepted;
  };
  for (const Case& c : std::vector<Case>{{1, "0", false}, {1, "6", false}, {1, "2", true},
                                         {3, "0", false}, {3, "5", false}, {3, "4", true},
                                         {5, "3", false}, {5, "2", true},
                                         {6, "8", false}, {6, "0", false}, {6, "7", true}}) {
    SCOPED_TRACE(testing::Message() << c.enters << " " << c.typed);
    Rig r;
    r.kb.press(K::Enter, c.enters).type(c.typed);
    if (c.accepted) r.kb.press(K::ShiftEnter);
    else r.kb.check([&] { EXPECT_EQ(r.scr.beeps(), 1); }).press(K::ShiftEsc);
    SETUP(*r.s);
    EXPECT_EQ(r.s->ACTION, c.accepted ? 0 : 2);
  }
}

TEST(Setup1, AnswersAcceptBlankAndRefuseOtherLetters) {
  Rig r;
  r.kb.press(K::Enter, 2).type("x")  // telephone type: T, P or blank
      .check([&] { EXPECT_EQ(r.scr.beeps(), 1); EXPECT_EQ(r.at(6, 74, 1), "X"); })
      .type(" ")
      .press(K::Enter, 4)  // port, speed, sequence, label format
      .type("q")  // mail-merge salutation
      .check([&] { EXPECT_EQ(r.scr.beeps(), 2); })
      .type(" ")
      .type("Dear Friend:").press(K::Enter)  // default salutation keeps its case
      .type(" ").type(" ");  // use default always, prior name: the last stop writes
  SETUP(*r.s);
  SetupRec rec = on_file(r);
  EXPECT_EQ(rec.SET_TONE, " ");
  EXPECT_EQ(rec.SET_MMSALN, " ");
  EXPECT_EQ(rec.SET_SALN, pad("Dear Friend:", 20));
  EXPECT_EQ(rec.SET_SALNALL, " ");
  EXPECT_EQ(rec.SET_PRIOR, " ");
  EXPECT_EQ(r.s->ACTION, 0);
}

TEST(Setup1, ReadsTheFileOnEntry) {
  Rig r;
  r.s->set.SET_DVNM = pad("EDITED", 20);  // an edit left in memory by a quit screen
  r.kb.check([&] { EXPECT_EQ(r.at(3, 46, 20), pad("PRINTER.TXT", 20)); }).press(K::ShiftEsc);
  SETUP(*r.s);
}

// Values written by another program that no screen would take are shown as they are (a
// number too wide for its field as asterisks) and must be fixed before the screen completes.
TEST(SetupScreens, OutOfRangeValuesOnFileAreShownAndRefused) {
  SetupRec set = default_setup();
  set.SET_PRTYPE = 9;
  set.SET_LABL = 0;
  set.SET_BKLINES = 200;
  set.SET_SPEED = -5;
  Rig r(set);
  r.kb.check([&] {
        EXPECT_EQ(r.at(4, 73, 1), "9");
        EXPECT_EQ(r.at(11, 32, 1), "0");
        EXPECT_EQ(r.at(7, 67, 4), "****");
      })
      .press(K::ShiftEnter)
      .check([&] { EXPECT_EQ(r.scr.beeps(), 1); expect_cursor(r, 4, 73); })
      .type("2").press(K::ShiftEnter)
      .check([&] { EXPECT_EQ(r.scr.beeps(), 2); expect_cursor(r, 7, 67); })
      .type("1200").press(K::ShiftEnter)
      .check([&] { EXPECT_EQ(r.scr.beeps(), 3); expect_cursor(r, 11, 32); })
      .type("5").press(K::ShiftEnter);
  SETUP(*r.s);
  SetupRec rec = on_file(r);
  EXPECT_EQ(rec.SET_PRTYPE, 2);
  EXPECT_EQ(rec.SET_SPEED, 1200);
  EXPECT_EQ(rec.SET_LABL, 5);

  r.kb.check([&] { EXPECT_EQ(r.at(18, 74, 2), "**"); })
      .press(K::ShiftEnter)
      .check([&] { EXPECT_EQ(r.scr.beeps(), 4); expect_cursor(r, 18, 74); })
      .type("*")  // digits only
      .check([&] { EXPECT_EQ(r.scr.beeps(), 5); })
      .type("60").press(K::ShiftEnter);
  SETUP_2(*r.s);
  EXPECT_EQ(on_file(r).SET_BKLINES, 60);
}

TEST(Setup2, PromptsAndValuesStandAtTheirPlaces) {
  SetupRec set = default_setup();
  set.SET_RTLINE[0] = pad("Jane Doe", 33);
  set.SET_RTLINE[4] = pad("Springfield", 33);
  Rig r(set);
  r.kb.check([&] {
        expect_texts(r, {
            {1, 5, "Setup 2"},
            {3, 4, "Envelopes/Custom Labels:"},
            {3, 30, "Indent Address (0-66): 40"},
            {3, 58, "Lines high (6-66): 24"},
            {5, 4, "Envelopes:"},
            {5, 16, "Print Return Address (Y/N): N"},
            {5, 48, "Indent Address (0-46):  0"},
            {6, 10, "Return Address:  " + pad("Jane Doe", 33)},
            {10, 27, pad("Springfield", 33)},
            {12, 4, "Address Book:"},
            {12, 19, "Print pages on back side also (Y/N): N"},
            {12, 60, "Compressed (Y/N): N"},
            {14, 6, "Left Margin (0-30):  5"},
            {14, 45, "Text line width (33-54 chars): 40"},
            {16, 6, "Book page margin (0-20):  3"},
            {16, 45, "Print lines per inch (6/8): 6"},
            {18, 6, "Bind pages Left or Center (L/C): L"},
            {18, 45, "Lines per book page (18-78): 42"},
            {20, 6, "Start new page when 1st letter of name changes (Y/N): N"},
            {22, 6, "Print:  Phone Numbers (Y/N): Y"},
            {22, 39, "Address (Y/N): Y"},
            {22, 58, "Notes (Y/N): N"},
            {24, 6, "Shift<Enter>"}, {24, 19, "Update"}, {24, 61, "Shift<Esc>"}, {24, 72, "Quit"},
        });
        EXPECT_EQ(r.scr.at(11, 2).ch, U'─');  // the separator
        expect_cursor(r, 3, 53);
      })
      .press(K::ShiftEsc);
  SETUP_2(*r.s);
}

TEST(Setup2, MarginsPlusTextMayNotExceed109) {
  struct Case {
    int left_margin;
    bool accepted;
  };
  for (const Case& c : {Case{2, false}, Case{1, true}}) {
    SCOPED_TRACE(c.left_margin);
    SetupRec set = default_setup();
    set.SET_TXWD = 54;
    set.SET_BKPMARG = 0;
    set.SET_BKLMARG = uint8_t(c.left_margin);
    set.SET_BKCOMP = "Y";  // 132 columns at most: the printer's compressed line
    Rig r(set);
    r.kb.press(K::ShiftEnter);
    if (!c.accepted) {
      r.kb.check([&] {
            EXPECT_EQ(r.scr.beeps(), 1);
            EXPECT_EQ(r.at(2, 35, 30), pad("Margins plus Text too big", 30));
            expect_cursor(r, 16, 31);
          })
          .press(K::Up, 2).type("1").press(K::Enter)  // a field completed: the message goes
          .check([&] { EXPECT_EQ(r.at(2, 35, 30), std::string(30, ' ')); })
          .press(K::ShiftEnter);
    }
    SETUP_2(*r.s);
    EXPECT_EQ(r.s->ACTION, 0);
    EXPECT_EQ(on_file(r).SET_BKLMARG, 1);
  }
}

// A book wider than the printer's line at its pitch is said on the message row when the
// fields that make its width are left; the PDF printer draws it smaller instead.
TEST(Setup2, SaysWhenTheBookIsWiderThanThePrintersLine) {
  struct Case {
    int type;
    const char* compressed;
    const char* message;
  };
  for (const Case& c : {Case{3, "N", "Book 102 wide: printer line 80"},  // 5 + 3 + 6 + 80 + 8
                        Case{5, "N", "Book 102 wide: PDF scaled down"},
                        Case{3, "Y", ""}}) {  // 114 of 132 columns
    SCOPED_TRACE(c.type);
    SetupRec set = default_setup();
    set.SET_PRTYPE = uint8_t(c.type);
    set.SET_BKCOMP = c.compressed;
    Rig r(set);
    r.kb.press(K::Enter, 4)  // to "Compressed (Y/N):"
        .check([&] { EXPECT_EQ(r.at(2, 35, 30), std::string(30, ' ')); })
        .press(K::Enter)
        .check([&] {
          EXPECT_EQ(r.at(2, 35, 30), pad(c.message, 30));
          expect_cursor(r, 14, 26);
          EXPECT_EQ(r.scr.beeps(), 0);
        })
        .press(K::ShiftEsc);
    SETUP_2(*r.s);
  }
}

TEST(Setup2, RangesOfTheNumbers) {
  struct Case {
    int enters;  // from the first field, with the return address printed
    const char* typed;
    bool accepted;
  };
  for (const Case& c : std::vector<Case>{
           {0, "67", false}, {0, "66", true},                      // indent
           {1, "5\r", false}, {1, "67", false}, {1, "6\r", true},  // lines high
           {3, "47", false}, {3, "46", true},                      // return-address indent
           {11, "31", false}, {11, "30", true},                    // left margin
           {12, "32", false}, {12, "55", false}, {12, "33", true},  // text width
           {13, "21", false}, {13, "20", true},                    // book page margin
           {14, "7", false}, {14, "8", true},                      // lines per inch
           {16, "17", false}, {16, "79", false}, {16, "78", true},  // lines per page
       }) {
    SCOPED_TRACE(testing::Message() << c.enters << " " << c.typed);
    SetupRec set = default_setup();
    set.SET_RTAD = "Y";
    set.SET_TXWD = 33;  // the margin check stays out of the way
    set.SET_BKLMARG = 0;
    Rig r(set);
    r.kb.press(K::Enter, c.enters);
    for (char ch : std::string(c.typed)) {
      if (ch == '\r') r.kb.press(K::Enter);
      else r.kb.type(std::string(1, ch));
    }
    if (c.accepted) r.kb.press(K::ShiftEnter);
    else r.kb.check([&] { EXPECT_EQ(r.scr.beeps(), 1) << r.dump(); }).press(K::ShiftEsc);
    SETUP_2(*r.s);
    EXPECT_EQ(r.s->ACTION, c.accepted ? 0 : 2);
  }
}

TEST(Setup2, ReturnAddressAnswer) {
  SetupRec set = default_setup();
  set.SET_RTIND = 99;  // out of range: only a check of the indent notices
  {
    Rig r(set);
    r.kb.press(K::Enter, 2).type(" ")  // blank is refused here
        .check([&] { EXPECT_EQ(r.scr.beeps(), 1); expect_cursor(r, 5, 44); })
        .type("N")  // completes with a letter: past the indent and the lines
        .check([&] { expect_cursor(r, 12, 56); })
        .press(K::ShiftEnter);
    SETUP_2(*r.s);
    EXPECT_EQ(r.s->ACTION, 0);
    EXPECT_EQ(on_file(r).SET_RTIND, 99);
  }
  {
    Rig r(set);
    r.kb.press(K::Enter, 2).press(K::Enter)  // "N" with Enter: the jump
        .check([&] { expect_cursor(r, 12, 56); })
        .press(K::ShiftEsc);
    SETUP_2(*r.s);
  }
  {
    Rig r(set);
    r.kb.press(K::Enter, 2).press(K::ShiftEnter)  // "N" with Shift+Enter: the indent is checked
        .check([&] { EXPECT_EQ(r.scr.beeps(), 1); expect_cursor(r, 5, 71); })
        .press(K::ShiftEsc);
    SETUP_2(*r.s);
    EXPECT_EQ(r.s->ACTION, 2);
  }
}

TEST(Setup2, ReturnAddressLinesAreStoredOnlyWhenTheScreenCompletes) {
  SetupRec set = default_setup();
  set.SET_RTAD = "Y";
  set.SET_RTLINE[0] = pad("Old Street", 33);
  Rig r(set);
  r.kb.press(K::Enter, 4).press(K::Del, 10).type("New Street").press(K::Enter)
      .press(K::ShiftEsc);
  SETUP_2(*r.s);
  EXPECT_EQ(on_file(r).SET_RTLINE[0], pad("Old Street", 33));
  EXPECT_EQ(r.s->set.SET_RTLINE[0], pad("Old Street", 33));

  r.kb.press(K::Enter, 4).press(K::Del, 10).type("New Street").press(K::ShiftEnter);
  SETUP_2(*r.s);
  EXPECT_EQ(on_file(r).SET_RTLINE[0], pad("New Street", 33));
}

TEST(SetupScreens, AFailedWriteStopsInTheFatalErrorWindow) {
  Rig r;
  SetupFile unopened;  // every write fails
  Session s(r.scr, r.kb, r.clock, *r.files->names, *r.files->cats, unopened, r.help, r.print,
            r.serial, r.dir.path());
  s.set = default_setup();
  r.kb.press(K::ShiftEnter)
      .check([&] {
        EXPECT_NE(r.dump().find("'SETUP.DAT is not open'"), std::string::npos) << r.dump();
        EXPECT_NE(r.dump().find("Press Esc to quit program, Enter to continue"), std::string::npos);
      })
      .press(K::Enter);  // carries on: the screen returns as completed
  SETUP_2(s);
  EXPECT_EQ(s.ACTION, 0);

  r.kb.press(K::ShiftEnter).press(K::Esc);
  EXPECT_THROW(SETUP(s), EndProgram);
}

}  // namespace
}  // namespace q
