#include "ui/form.h"

#include <gtest/gtest.h>

#include "data/text.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Rig;

// A test form: first stop, a 5-wide upper-case code (refuses blank), a 10-wide text,
// last stop that records how it was reached.
struct TwoFieldForm {
  Rig& r;
  std::string code = "     ";
  std::string text = std::string(10, ' ');
  std::vector<std::pair<int, K>> rules;  // every rule call
  bool stored = false;
  int hot = 0;

  Form::End run() {
    Window w(r.scr, 5, 10, 8, 40, attr(kWhite, kBlue), Border::Double);
    Form f(*r.s, w, "TEST");
    f.add_stop();
    int c = f.add({.row = 3, .col = 5, .width = 5, .value = &code, .upper = true,
                   .allow = [](char32_t ch) { return ch != '!'; }});
    f.add({.row = 4, .col = 5, .width = 10, .value = &text});
    int last = f.add_stop();
    f.rule = [&](int n, Key k) -> Step {
      rules.push_back({n, k.code});
      if (n == c && blank(code)) {
        r.scr.beep();
        return stay();
      }
      if (n == last) {
        stored = true;
        return leave();
      }
      return {};
    };
    f.hotkey = [&](int, Key k) {
      if (k.code == K::F6) { ++hot; return Hot::Handled; }
      if (k.code == K::F5) return Hot::Complete;
      return Hot::Ignored;
    };
    return f.run();
  }
};

TEST(FormEngine, EnterAndDownCompleteAndTheLastStopStores) {
  Rig r;
  TwoFieldForm t{r};
  r.kb.type("ab").press(K::Enter).type("hello").press(K::Down);
  EXPECT_EQ(t.run(), Form::End::Left);
  EXPECT_TRUE(t.stored);
  EXPECT_EQ(t.code, "AB   ");  // upper-cased as typed
  EXPECT_EQ(t.text, "hello     ");
}

TEST(FormEngine, TypingIntoTheLastPositionCompletesTheField) {
  Rig r;
  TwoFieldForm t{r};
  r.kb.type("abcde")  // fills the code: on to the text without Enter
      .check([&] { EXPECT_EQ(r.scr.cursor_row(), 5 + 4 - 1); })
      .type("0123456789");
  t.run();
  EXPECT_TRUE(t.stored);
  EXPECT_EQ(t.code, "ABCDE");
  EXPECT_EQ(t.text, "0123456789");
}

TEST(FormEngine, RefusedValueBeepsAndKeepsTheCursor) {
  Rig r;
  TwoFieldForm t{r};
  const Area code_field{7, 14, 1, 5};  // the window's row 3, column 5 on the screen
  r.kb.press(K::Enter)  // blank code refused
      .check([&] {
        EXPECT_EQ(r.scr.beeps(), 1);
        EXPECT_EQ(r.scr.cursor_row(), 7);
        EXPECT_EQ(r.scr.refused(), code_field);  // shown on the field, not only beeped
      })
      .press(K::F1).press(K::Esc)  // a window over the field comes and goes
      .type("!")  // a character the field does not take
      .check([&] {
        EXPECT_EQ(r.scr.beeps(), 2);
        EXPECT_EQ(t.code, "     ");
        EXPECT_EQ(r.scr.refused(), code_field);
      })
      .type("x").press(K::Enter).press(K::Enter);
  t.run();
  EXPECT_TRUE(t.stored);
}

TEST(FormEngine, EscRestoresThenWalksBackThenLeaves) {
  Rig r;
  TwoFieldForm t{r};
  t.code = "OLD  ";
  r.kb.press(K::Enter)
      .type("new")            // changes the text field
      .press(K::Esc)          // restores it
      .check([&] { EXPECT_EQ(t.text, std::string(10, ' ')); })
      .press(K::Esc)          // unchanged: back to the code
      .check([&] { EXPECT_EQ(r.scr.cursor_row(), 7); })
      .press(K::Esc);         // unchanged: back to the first stop, which leaves
  EXPECT_EQ(t.run(), Form::End::Left);
  EXPECT_FALSE(t.stored);
  EXPECT_EQ(t.code, "OLD  ");
}

TEST(FormEngine, UpGoesBackAndStaysOnTheFirstField) {
  Rig r;
  TwoFieldForm t{r};
  r.kb.type("a").press(K::Enter).press(K::Up)
      .check([&] { EXPECT_EQ(r.scr.cursor_row(), 7); })
      .press(K::Up)
      .check([&] { EXPECT_EQ(r.scr.cursor_row(), 7); })
      .press(K::ShiftEsc);
  EXPECT_EQ(t.run(), Form::End::Quit);
  EXPECT_FALSE(t.stored);
}

TEST(FormEngine, ShiftEnterRunsTheRemainingRulesInOrder) {
  Rig r;
  {
    TwoFieldForm t{r};
    r.kb.press(K::ShiftEnter)  // from the blank code: its rule refuses
        .check([&] { EXPECT_FALSE(t.stored); EXPECT_EQ(r.scr.beeps(), 1); })
        .type("k").press(K::ShiftEnter);
    t.run();
    EXPECT_TRUE(t.stored);
    ASSERT_GE(t.rules.size(), 4u);
    // after the refusal: code, text, last stop, each seeing Shift-Enter
    auto n = t.rules.size();
    EXPECT_EQ(t.rules[n - 3], std::make_pair(2, K::ShiftEnter));
    EXPECT_EQ(t.rules[n - 2], std::make_pair(3, K::ShiftEnter));
    EXPECT_EQ(t.rules[n - 1], std::make_pair(4, K::ShiftEnter));
  }
}

TEST(FormEngine, InsertModeShiftsTheRestAndEditingKeysWork) {
  Rig r;
  TwoFieldForm t{r};
  t.code = "ACE  ";
  r.kb.press(K::Right).press(K::Ins).type("b")  // A b C E -> ABCE
      .press(K::End).press(K::Backspace)         // End: after the last letter... removes E
      .press(K::Home).press(K::Del)              // removes A
      .press(K::Ins).press(K::Enter).press(K::Enter);
  t.run();
  EXPECT_EQ(t.code, "BC   ");
}

TEST(FormEngine, InsertingIntoAFullFieldBeepsAndLosesNothing) {
  Rig r;
  TwoFieldForm t{r};
  t.code = "ABCDE";
  r.kb.press(K::Ins).type("x")
      .check([&] { EXPECT_EQ(r.scr.beeps(), 1); EXPECT_EQ(t.code, "ABCDE"); })
      .press(K::Ins).press(K::Enter).press(K::Enter);
  t.run();
}

// Characters of any script go in as typed: a wide one takes two columns, the cursor moves a
// whole character at a time, overwriting never leaves half of one, and a character the
// field has no room for is refused.
TEST(FormEngine, WideCharactersTakeTwoColumnsAndNeverHalfOfOne) {
  Rig r;
  TwoFieldForm t{r};
  constexpr int kRow = 8, kCol = 14;  // the text field on the screen
  r.kb.type("é").press(K::Enter)
      .type("山田ab")
      .check([&] { EXPECT_EQ(r.scr.cursor_col(), kCol + 6); })
      .press(K::Left).press(K::Left).press(K::Left)
      .check([&] { EXPECT_EQ(r.scr.cursor_col(), kCol + 2); })  // on 田, not inside it
      .press(K::Left).press(K::Right)
      .check([&] { EXPECT_EQ(r.scr.cursor_col(), kCol + 2); })
      .press(K::Home).type("x")  // over 山: x and a blank
      .check([&] { EXPECT_EQ(r.at(kRow, kCol, 10), "x 田ab    "); })
      .press(K::End).type("漢字");  // the last columns complete the field
  EXPECT_EQ(t.run(), Form::End::Left);
  EXPECT_EQ(t.code, "É    ");
  EXPECT_EQ(t.text, "x 田ab漢字");
  EXPECT_EQ(r.scr.beeps(), 0);

  TwoFieldForm full{r};
  r.kb.type("A").press(K::Enter).type("abcdefghi").type("山").type("j");  // 山 has one column left
  EXPECT_EQ(full.run(), Form::End::Left);
  EXPECT_EQ(full.text, "abcdefghij");
  EXPECT_EQ(r.scr.beeps(), 1);
}

TEST(FormEngine, EscAfterAHotKeyStillRestoresWhatWasTyped) {
  Rig r;
  TwoFieldForm t{r};
  t.code = "OLD  ";
  r.kb.type("NE").press(K::F6).press(K::Esc)
      .check([&] { EXPECT_EQ(t.code, "OLD  "); EXPECT_EQ(t.hot, 1); })
      .press(K::ShiftEsc);
  t.run();
}

TEST(FormEngine, HotKeysAndHelp) {
  Rig r;
  r.help.add("TEST", "Help for the test form.");
  TwoFieldForm t{r};
  r.kb.press(K::F6)
      .check([&] { EXPECT_EQ(t.hot, 1); })
      .press(K::F1)
      .check([&] {
        bool found = false;
        for (int row = 1; row <= 25; ++row)
          if (r.row(row).find("Help for the test form.") != std::string::npos) found = true;
        EXPECT_TRUE(found) << r.dump();
      })
      .press(K::Esc)  // closes the help, the form goes on
      .type("z").press(K::F5)  // completes the field like Enter
      .press(K::Enter);
  t.run();
  EXPECT_TRUE(t.stored);
  EXPECT_EQ(t.rules[1], std::make_pair(2, K::F5));
}

TEST(FormEngine, HelpForAMissingTopic) {
  Rig r;
  TwoFieldForm t{r};
  r.kb.press(K::F1)
      .check([&] {
        bool found = false;
        for (int row = 1; row <= 25; ++row)
          if (r.row(row).find("No help for this topic can be found") != std::string::npos) found = true;
        EXPECT_TRUE(found) << r.dump();
      })
      .press(K::Enter)
      .press(K::ShiftEsc);
  t.run();
}

}  // namespace
}  // namespace q
