#include <gtest/gtest.h>

#include "data/text.h"
#include "ui/confirm.h"
#include "shell/menu.h"
#include "shell/start.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Rig;

TEST(MainMenu, ShowsTitleTimeDateItemsAndDescription) {
  Rig r;
  r.clock.t = {2026, 12, 13, 17, 30, 0, 0};
  r.kb.check([&] {
        EXPECT_EQ(r.at(1, 1, 54), "QUILLORY (1.31)" + std::string(26, ' ') + "(Esc to Quit)");
        EXPECT_EQ(r.at(1, 62, 7), "5:30PM ");
        EXPECT_EQ(r.at(1, 72, 8), "12/13/26");
        EXPECT_EQ(r.at(3, 1, 80),
                  " Names   Categories   Print   Views   Initialize   Setup/Utilities   Help"
                  "       ");
        EXPECT_EQ(r.at(5, 9, 60), pad("Show all names; add, change, & delete; phone dialing; labels", 60));
      })
      .press(K::Esc)
      .type("Y");
  MENU(*r.s);
  EXPECT_TRUE(r.kb.finished());
}

// Where the terminal did not announce that it reports Shift+Enter and Shift+Esc, the first
// screen says which keys stand in for them, once, below the menu; the legends stay.
TEST(MainMenu, SaysOnceWhichKeysStandInForUnreportedShiftKeys) {
  const std::string hint =
      "Shift<Enter> and Shift<Esc> may not reach QUILLORY here: use Ctrl+S and Ctrl+Q";
  for (bool reported : {true, false}) {
    Rig r;
    r.kb.shift_keys = reported;
    r.kb.check([&] {
          EXPECT_EQ(r.at(7, 2, int(hint.size())), reported ? std::string(hint.size(), ' ') : hint);
          EXPECT_EQ(r.at(1, 1, 54), "QUILLORY (1.31)" + std::string(26, ' ') + "(Esc to Quit)");
        })
        .press(K::Esc)
        .type("Y");
    NAMES(*r.s);
    EXPECT_TRUE(r.kb.finished());
  }
}

TEST(MainMenu, HighlightMovesWrapsAndFollowsLetters) {
  Rig r;
  auto desc = [&] { return clip(r.at(5, 9, 60)); };
  auto expect_desc = [&](const char* d) { r.kb.check([&r, &desc, d] { EXPECT_EQ(desc(), d) << r.dump(); }); };
  r.kb.press(K::Left);
  expect_desc("Introduction");  // wraps from the first to the last
  r.kb.press(K::Tab);
  expect_desc("Show all names; add, change, & delete; phone dialing; labels");
  r.kb.press(K::End);
  expect_desc("Introduction");
  r.kb.press(K::Home).press(K::Right);
  expect_desc("Display Categories; add, change, and delete Categories");
  r.kb.press(K::ShiftTab);
  expect_desc("Show all names; add, change, & delete; phone dialing; labels");
  r.kb.type("s");  // next item beginning with S, case ignored, not chosen
  expect_desc("Setup system values, Mail Merge, Import, Export");
  r.kb.press(K::Up).press(K::ShiftEnter);  // no effect
  expect_desc("Setup system values, Mail Merge, Import, Export");
  r.kb.press(K::Esc).type("Y");
  MENU(*r.s);
}

TEST(MainMenu, HelpItemShowsIntroductionUntilAnyKey) {
  Rig r;
  r.kb.press(K::End).press(K::Enter)
      .check([&] {
        EXPECT_EQ(r.at(2, 5, 15), "Q U I L L O R Y");
        EXPECT_EQ(r.at(23, 53, 23), "Press any key to return");
        EXPECT_EQ(r.at(15, 4, 15), std::string("press Enter (◄┘"));
        EXPECT_EQ(r.scr.at(1, 1).ch, U'╔');  // double-line frame
      })
      .press(K::Esc)
      .check([&] { EXPECT_EQ(r.at(1, 1, 15), "QUILLORY (1.31)"); })
      .press(K::Esc)
      .type("Y");
  MENU(*r.s);
}

TEST(MainMenu, FreshTimeAfterReturningFromAnItem) {
  Rig r;
  r.kb.press(K::End).press(K::Enter)
      .check([&] { r.clock.t.hour = 9; r.clock.t.minute = 5; })
      .press(K::Esc)
      .check([&] { EXPECT_EQ(r.at(1, 62, 7), "9:05AM "); })
      .press(K::Esc).type("Y");
  MENU(*r.s);
}

TEST(ExitCheck, OnlyYLeaves) {
  struct Case { const char* name; std::function<void(test::ScriptedKeyboard&)> answer; };
  for (const Case& c : std::vector<Case>{
           {"N", [](auto& kb) { kb.type("N"); }},
           {"X", [](auto& kb) { kb.type("X"); }},
           {"Esc", [](auto& kb) { kb.press(K::Esc); }},
           {"Enter", [](auto& kb) { kb.press(K::Enter); }}}) {
    Rig r;
    r.kb.press(K::Esc);
    c.answer(r.kb);
    r.kb.check([&] { EXPECT_EQ(r.at(1, 1, 15), "QUILLORY (1.31)") << c.name; })
        .press(K::Esc)
        .type("y");  // lower case is taken as a capital
    MENU(*r.s);  // returns only on the Y
  }
}

TEST(ExitCheck, WindowShowsPromptAndRestoresScreen) {
  Rig r;
  std::string before = r.dump();
  r.kb.check([&] {
    bool found = false;
    for (int row = 1; row <= 25; ++row)
      if (r.row(row).find("Exit to DOS? Y/N") != std::string::npos) found = true;
    EXPECT_TRUE(found) << r.dump();
  }).type("N");
  EXPECT_FALSE(EXIT_DOS(*r.s));
  EXPECT_EQ(r.dump(), before);
}

TEST(QuitCheck, NoKeyWaitingReturnsAtOnce) {
  Rig r;
  r.kb.press(K::Enter);  // typed later, not during the run: must not be taken
  EXPECT_FALSE(ESC_CHEK(*r.s));
  EXPECT_FALSE(r.kb.finished());
}

TEST(QuitCheck, OtherKeyIsSwallowed) {
  Rig r;
  r.kb.ahead(chr('x'));
  EXPECT_FALSE(ESC_CHEK(*r.s));
  EXPECT_TRUE(r.kb.finished());
}

TEST(QuitCheck, AnswersYAndNAndRefusesOthers) {
  Rig r;
  r.kb.ahead(K::Esc)
      .check([&] {
        bool found = false;
        for (int row = 1; row <= 25; ++row)
          if (r.row(row).find("Quit this? Y/N") != std::string::npos) found = true;
        EXPECT_TRUE(found) << r.dump();
      })
      .type("x")
      .check([&] { EXPECT_EQ(r.scr.beeps(), 1); })
      .type("y");
  EXPECT_TRUE(ESC_CHEK(*r.s));
  EXPECT_TRUE(r.kb.finished());

  r.kb.ahead(K::Esc).type("n");
  EXPECT_FALSE(ESC_CHEK(*r.s));
}

TEST(FatalError, EnterContinuesEscEndsOtherKeysBeep) {
  Rig r;
  r.kb.check([&] {
        bool found = false;
        for (int row = 1; row <= 25; ++row)
          if (r.row(row).find("'disk full'") != std::string::npos &&
              r.row(row + 2).find("Press Esc to quit program, Enter to continue") != std::string::npos)
            found = true;
        EXPECT_TRUE(found) << r.dump();
      })
      .type("a")
      .press(K::Enter);
  fatal_error(*r.s, "disk full");
  EXPECT_EQ(r.scr.beeps(), 1);
  r.kb.press(K::Esc);
  EXPECT_THROW(fatal_error(*r.s, "disk full"), EndProgram);
}

}  // namespace
}  // namespace q
