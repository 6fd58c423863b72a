/*
 * Runs the autodial window against an emulated serial port and compares the bytes sent, their
 * timing, the chip's registers and the text in the window. A DialRig joins the session, a sample
 * name and the ports; a test queues its keys and checks, then calls run(), which also makes sure
 * that the queue was used up. The emulated chip keeps its record after the window closes, so the
 * hang-up and the release of the port are checked last.
 */
#include "dialing/autodial.h"

#include <gtest/gtest.h>

#include "data/text.h"
#include "dialing/emulated_uart.h"
#include "support/harness.h"

namespace q {
namespace {

using test::EmulatedPorts;
using test::Rig;

// The port is numbered from 1 here but from 0 where it is opened, so port 1 shows up as index 0 in
// ports.indexes.
SetupRec modem_setup() {
  SetupRec set = default_setup();
  set.SET_PORT = 1;
  set.SET_SPEED = 2400;
  set.SET_TONE = "T";
  return set;
}

NameRec caller() {
  NameRec n = test::name("Smith", "John");
  n.NAM_HMPH = pad("555-1234", 15);
  n.NAM_WKPH = pad("(555) 987-6543", 15);
  n.NAM_EXT = pad("12", 4);
  return n;
}

// Counts from midnight, so differences hold only within one day. One second is 100.
int64_t hundredths(const Now& t) {
  return ((int64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
}

// A rig with a name in the buffer and the emulated PC as its serial ports; sent bytes are
// stamped with the rig's clock.
struct DialRig {
  // The session's pointer and the stamp callback both hold addresses inside this object, so it
  // must not be copied or moved after construction.
  explicit DialRig(const SetupRec& set = modem_setup()) : r(set) {
    r.s->serial = &ports;
    r.s->nam = caller();
    ports.pc.stamp = [this] { return hundredths(r.clock.t); };
  }
  Rig r;
  EmulatedPorts ports;
  const int top = centred_top(12), left = centred_left(37);

  // Text in the window's coordinates.
  std::string at(int row, int col, int width) const {
    // Both coordinates count from 1, so at(1, 1) is the corner of the frame.
    return r.at(top + row - 1, left + col - 1, width);
  }
  std::string sent() const { return ports.pc.chips[0].sent; }
  int64_t stamp_of(size_t pos) const { return ports.pc.chips[0].sent_at.at(pos); }
  // The reverse of the armed state the dialing test checks: control lines low, no handler in
  // vector 12, every interrupt masked and no port held.
  bool disarmed() const {
    const auto& pc = ports.pc;
    return pc.chips[0].mcr == 0 && !pc.vectors.at(12) && pc.mask == 0xFF && ports.held == 0;
  }
  void expect_cursor_on_answer() const {
    // Row 9, column 32 of the window, given here in screen coordinates.
    EXPECT_TRUE(r.scr.cursor_on());
    EXPECT_EQ(r.scr.cursor_row(), top + 8);
    EXPECT_EQ(r.scr.cursor_col(), left + 31);
  }
  void run() {
    AUTODIAL(*r.s);
    EXPECT_TRUE(r.kb.finished());
  }
};

const std::string kReset = "ATE0 V1 X1\r";

TEST(Autodial, WindowShowsTheNameAndBothNumbers) {
  struct Case {
    std::string first, last, ext, name_line, work_line;
  };
  // The blank between the names stays when the first name is empty, and the x appears only with an
  // extension. The long name is cut after 4 + 1 + 22 = 27 columns.
  const Case cases[] = {
      {"John", "Smith", "12", "John Smith", "(555) 987-6543 x12"},
      {"", "Smith", "12", " Smith", "(555) 987-6543 x12"},
      {"John", "Smith", "", "John Smith", "(555) 987-6543"},
      {"John", "Abercrombie-Fitzgerald-Smythe", "", "John Abercrombie-Fitzgerald", "(555) 987-6543"},
  };
  for (const Case& c : cases) {
    DialRig d;
    d.r.s->nam.NAM_FRST = pad(c.first, 20);
    d.r.s->nam.NAM_LAST = pad(c.last, 33);
    d.r.s->nam.NAM_EXT = pad(c.ext, 4);
    const std::string before = d.r.dump();
    d.r.kb.check([&] {
      EXPECT_EQ(d.at(1, 1, 1), "╔") << "double frame";
      EXPECT_EQ(d.at(2, 9, 21), "Autodial Phone Number");
      EXPECT_EQ(d.at(4, 3, 5), "Name:");
      // Reads two cells past the name, the blank and the frame, to show that a long name does not
      // run over them.
      EXPECT_EQ(d.at(4, 9, 29), pad(c.name_line, 27) + " ║") << "27 wide";
      EXPECT_EQ(d.at(6, 7, 5), "Home:");
      EXPECT_EQ(d.at(6, 13, 15), pad("555-1234", 15));
      EXPECT_EQ(d.at(7, 7, 5), "Work:");
      EXPECT_EQ(d.at(7, 13, 21), pad(c.work_line, 21));
      EXPECT_EQ(d.at(9, 6, 25), "Home or Work Phone (H/W)?");
      EXPECT_EQ(d.at(11, 11, 17), "Press Esc to Exit");
      EXPECT_EQ(d.at(12, 1, 37), "╚" + [] { std::string s; for (int i = 0; i < 35; ++i) s += "═"; return s; }() + "╝");
      d.expect_cursor_on_answer();
    });
    d.r.kb.press(K::Esc);
    d.run();
    EXPECT_EQ(d.r.dump(), before) << "the window's cells are put back";
    EXPECT_EQ(d.ports.opened, 0) << "nothing dialled, no port opened";
  }
}

TEST(Autodial, DialsTheHomeNumberThenHangsUpOnTheNextKey) {
  DialRig d;
  const auto& pc = d.ports.pc;
  d.r.kb.type("h")
      .check([&] {
        // The answer is one letter and completes at once, so the call goes out with no Enter.
        EXPECT_EQ(d.sent(), kReset + "ATDT555-1234;\r");
        // The reset is 11 bytes, so byte 10 is its carriage return and byte 11 the first of the
        // dial string.
        EXPECT_GT(d.stamp_of(kReset.size()) - d.stamp_of(kReset.size() - 1), 100)
            << "the dial string goes one second after the reset";
        // The divisor is 115200 / 2400 = 48.
        EXPECT_EQ(pc.chips[0].divisor, 48) << "2400 bps";
        EXPECT_EQ(pc.chips[0].lcr, 0x03) << "8 data bits, no parity, 1 stop bit";
        EXPECT_EQ(pc.chips[0].mcr, 0x0B);
        EXPECT_EQ(pc.chips[0].ier, 0x01);
        EXPECT_TRUE(pc.vectors.at(12));
        EXPECT_EQ(pc.mask, 0xEF);
        EXPECT_FALSE(d.r.scr.cursor_on()) << "waiting on the pause";
        EXPECT_EQ(d.at(9, 32, 1), "H");
      })
      .press(K::Enter);
  d.run();
  // The dial string is 14 bytes, so the escape sequence starts at 11 + 14 = 25 and ATH0 three
  // bytes later.
  const size_t hang = kReset.size() + 14;
  EXPECT_EQ(d.sent().substr(hang), "+++ATH0\r");
  EXPECT_GT(d.stamp_of(hang + 3) - d.stamp_of(hang + 2), 100) << "ATH0 one second after +++";
  EXPECT_TRUE(d.disarmed());
  EXPECT_EQ(d.ports.indexes, std::vector<int>{0});
}

TEST(Autodial, OnlyWDialsTheWorkNumberAndTheExtensionIsNeverSent) {
  struct Case {
    std::vector<Key> answer;
    std::string dial;
  };
  // Any answer but W, a blank one included, dials the home number.
  const Case cases[] = {
      {{chr('w')}, "ATDT(555) 987-6543;\r"},
      {{chr('W')}, "ATDT(555) 987-6543;\r"},
      {{chr('h')}, "ATDT555-1234;\r"},
      {{chr('x')}, "ATDT555-1234;\r"},
      {{key(K::Enter)}, "ATDT555-1234;\r"},
      {{key(K::ShiftEnter)}, "ATDT555-1234;\r"},  // takes the blank answer as it stands
  };
  for (const Case& c : cases) {
    DialRig d;
    for (Key k : c.answer) d.r.kb.press(k);
    // Shift-Enter goes on through the pause as well. A further Enter would stay in the queue and
    // fail the check in run().
    if (c.answer[0].code != K::ShiftEnter) d.r.kb.press(K::Enter);
    d.run();
    EXPECT_EQ(d.sent(), kReset + c.dial + "+++ATH0\r") << key_name(c.answer[0]);
    EXPECT_TRUE(d.disarmed());
  }
}

TEST(Autodial, PulseDialingAndABlankNumber) {
  SetupRec set = modem_setup();
  set.SET_TONE = "P";
  DialRig d(set);
  d.r.s->nam.NAM_HMPH = std::string(15, ' ');
  d.r.kb.type("h").press(K::Enter);
  d.run();
  // A blank number is not refused: the command goes out with nothing between the P and the
  // semicolon.
  EXPECT_EQ(d.sent(), kReset + "ATDP;\r+++ATH0\r");
}

// Only going on from the pause hangs up. Leaving by Esc or Shift-Esc sends nothing more, so the
// call stays with the user, but the port is still released.
TEST(Autodial, ClosingAfterADialDisarmsWithoutHangingUp) {
  struct Case {
    const char* how;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"Esc back through the answer", {key(K::Esc), key(K::Esc)}},
      {"Up, then Esc", {key(K::Up), key(K::Esc)}},
      {"Shift-Esc on the pause", {key(K::ShiftEsc)}},
  };
  for (const Case& c : cases) {
    DialRig d;
    d.r.kb.type("h");
    for (Key k : c.keys) d.r.kb.press(k);
    d.run();
    EXPECT_EQ(d.sent(), kReset + "ATDT555-1234;\r") << c.how;
    EXPECT_TRUE(d.disarmed()) << c.how;
  }
}

TEST(Autodial, TheAnswerCanBeGivenAgainAndDialsAgainOnTheSamePort) {
  DialRig d;
  d.r.kb.type("h")
      .press(K::Esc)
      .check([&] { d.expect_cursor_on_answer(); })
      .type("w")
      .press(K::Enter);
  d.run();
  // The second dial sends the reset again but reuses the open port, and a single hang-up follows
  // at the end.
  EXPECT_EQ(d.sent(),
            kReset + "ATDT555-1234;\r" + kReset + "ATDT(555) 987-6543;\r" + "+++ATH0\r");
  EXPECT_EQ(d.ports.opened, 1);
  EXPECT_TRUE(d.disarmed());
}

TEST(Autodial, SetupValuesTheDialerCannotUseShowTheErrorAndDialNothing) {
  struct Case {
    const char* what;
    std::function<void(SetupRec&)> change;
  };
  const Case cases[] = {
      {"port 0", [](SetupRec& s) { s.SET_PORT = 0; }},
      {"port 5", [](SetupRec& s) { s.SET_PORT = 5; }},
      {"speed 0", [](SetupRec& s) { s.SET_SPEED = 0; }},
      {"speed 150", [](SetupRec& s) { s.SET_SPEED = 150; }},
      {"speed 14400", [](SetupRec& s) { s.SET_SPEED = 14400; }},
      {"blank type", [](SetupRec& s) { s.SET_TONE = " "; }},
  };
  for (const Case& c : cases) {
    SetupRec set = modem_setup();
    // The setup is changed before the rig is built, because the constructor takes it from there.
    c.change(set);
    DialRig d(set);
    // No answer is asked for first: the window opens on the pause with the error already shown.
    // Going back and answering only beeps and returns there.
    d.r.kb.check([&] {
          EXPECT_EQ(d.at(9, 6, 25), pad("*Error in SETUP values*", 25)) << c.what;
          EXPECT_FALSE(d.r.scr.cursor_on()) << "the cursor waits on the pause";
        })
        .press(K::Esc)  // back to the answer
        .check([&] { d.expect_cursor_on_answer(); })
        .type("h")  // refused: back on the pause
        .check([&] { EXPECT_EQ(d.r.scr.beeps(), 1); })
        .press(K::Enter);
    d.run();
    // The values are checked before any port is asked for, so not even an attempt to open one is
    // recorded.
    EXPECT_TRUE(d.ports.indexes.empty()) << c.what;
    EXPECT_TRUE(d.sent().empty()) << c.what;
  }
}

TEST(Autodial, APortThatWillNotOpenIsReportedOnTheMessageRow) {
  DialRig d;
  d.ports.refuse = "COM1: not found";
  d.r.kb.type("h")
      .check([&] { EXPECT_EQ(d.at(9, 6, 25), pad("COM1: not found", 25)); })
      .press(K::Esc)  // try again: asks the port again
      .type("w")
      .press(K::Enter);
  d.run();
  // Unlike an error in the setup, a failed opening may be tried again: each of the two answers
  // asks for index 0 once.
  EXPECT_EQ(d.ports.indexes, (std::vector<int>{0, 0}));
  EXPECT_EQ(d.ports.held, 0);
}

TEST(Autodial, ADeviceThatTakesNoDataEndsTheDialAndTheWindowSaysSo) {
  DialRig d;
  // The chip records the first byte handed to it but never reports ready for the next, so the dial
  // ends after the "A" of the reset.
  d.ports.pc.chips[0].transmitter_ready = false;
  d.r.kb.type("h")
      .check([&] {
        EXPECT_EQ(d.at(9, 6, 25), pad("COM1: send timed out", 25));
        EXPECT_EQ(d.sent(), "A") << "nothing after the byte that never left";
      })
      .press(K::Enter);
  d.run();
  EXPECT_EQ(d.sent(), "A") << "no hang-up strings to a device that takes nothing";
  EXPECT_TRUE(d.disarmed()) << "DTR drops all the same";
  EXPECT_LT(d.r.clock.slept, 1000) << "the wait is bounded";
}

}  // namespace
}  // namespace q
