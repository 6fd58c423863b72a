// Envelopes and custom labels, byte for byte: heights and printer types, the return address,
// the indent, the one name of the browse, the selected names, and stops.
#include "printing/envelope.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "data/session.h"
#include "data/text.h"
#include "printing/fixtures.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Rig;
using test::acme;
using test::adams;
using Lines = std::vector<std::string>;

using test::read_file;

// Label framing: LF, CR, the line, CR.
std::string printed(const Lines& lines) {
  std::string out;
  for (const std::string& l : lines) out += "\n\r" + l + "\r";
  return out;
}
std::string blank_lines(int n) { return printed(Lines(size_t(n), std::string(79, ' '))); }
std::string indented(const Lines& lines, size_t indent, size_t width) {
  Lines out;
  for (const std::string& l : lines) out.push_back(pad(std::string(indent, ' ') + l, width));
  return printed(out);
}

const std::string kLandscape = pad("\x1b&l1O", 11) + "\r";
const std::string kPortrait = pad("\x1b&l0O", 11) + "\r";
const std::string kFormFeed = "\x0c\r\r";

const Lines kReturn = {"Ann Lee", "4 Oak Lane", "", "Salem, OR  97301", "USA"};
// The address blocks of the fixture names: a short one moves down one line.
const Lines kAdams = {"", "Mr. John Adams", "12 Main St", "Boston, MA  02134", ""};
const Lines kAcme = {"Acme Hardware", "PO Box 9", "Suite 5", "Dock 2", "Denver, CO  80202"};



struct Fixture {
  Fixture(int mode, int type, int height) : mode(PrtMode(mode - 1)) {
    SetupRec& set = r.s->set;
    set.SET_DVNM = pad("ENV.PRN", 20);
    set.SET_CAT = " ";
    set.SET_SEQ = 1;
    set.SET_PRTYPE = uint8_t(type);
    set.SET_HGHT = uint8_t(height);
    set.SET_MARG = 40;
    set.SET_RTAD = "Y";
    set.SET_RTIND = 2;
    for (size_t i = 0; i < 5; ++i) set.SET_RTLINE[i] = pad(kReturn[i], 33);
    r.add_name(adams());
    r.add_name(acme());
    if (mode == 1) r.s->nam = adams();
  }
  std::string print() {
    ENVELOPE(*r.s, mode);
    return read_file(r.dir.path() / "ENV.PRN");
  }
  PrtMode mode;
  Rig r;
};

const std::string kReturnBlock = indented(kReturn, 2, 79);
std::string address(const Lines& block) { return indented(block, 40, 79); }

// One envelope of the browse's name for each height and printer type: the return address,
// the gaps worked out from the height, the address; a LaserJet gets it landscape, with the
// return address lower down and a form feed to eject it.
TEST(Envelopes, HeightsOnEachPrinterType) {
  struct Case {
    int type, height;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {1, 24, kReturnBlock + blank_lines(7) + address(kAdams) + blank_lines(7)},
      {1, 25, kReturnBlock + blank_lines(7) + address(kAdams) + blank_lines(8)},  // 7.5 cut
      {1, 6, kReturnBlock + address(kAdams)},  // both gaps below 0: still 10 lines
      {1, 11, kReturnBlock + address(kAdams) + blank_lines(1)},  // 0.5 cut to 0
      {3, 24, kReturnBlock + blank_lines(7) + address(kAdams) + blank_lines(7)},
      {4, 66, kReturnBlock + blank_lines(28) + address(kAdams) + blank_lines(28)},
      {2, 24, kLandscape + blank_lines(11) + kReturnBlock + blank_lines(6) + address(kAdams) +
                  kFormFeed + kPortrait},
      {2, 25, kLandscape + blank_lines(10) + kReturnBlock + blank_lines(7) + address(kAdams) +
                  kFormFeed + kPortrait},  // 10.5 cut
      {2, 66, kLandscape + kReturnBlock + blank_lines(27) + address(kAdams) + kFormFeed + kPortrait},
      {2, 49, kLandscape + kReturnBlock + blank_lines(18) + address(kAdams) + kFormFeed + kPortrait},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + ", height " + std::to_string(c.height));
    Fixture x(1, c.type, c.height);
    EXPECT_EQ(x.print(), c.expected);
    EXPECT_EQ(x.r.s->MEM_STATUS, pad("Printed to ENV.PRN", 30));
  }
}

// From the print menu: one envelope, or one custom label, for each selected name in order.
TEST(Envelopes, SelectedNamesAndCustomLabels) {
  struct Case {
    const char* what;
    int mode, type, height;
    std::string expected;
  };
  const std::string envelope24 = blank_lines(7);
  const std::vector<Case> cases = {
      {"envelopes", 2, 1, 24,
       kReturnBlock + envelope24 + address(kAcme) + envelope24 + kReturnBlock + envelope24 +
           address(kAdams) + envelope24},
      {"envelopes on a LaserJet", 2, 2, 24,
       kLandscape + blank_lines(11) + kReturnBlock + blank_lines(6) + address(kAcme) + kFormFeed +
           blank_lines(11) + kReturnBlock + blank_lines(6) + address(kAdams) + kFormFeed + kPortrait},
      {"custom labels 9 high", 3, 1, 9,
       address(kAcme) + blank_lines(4) + address(kAdams) + blank_lines(4)},
      {"custom labels on a LaserJet: portrait at the end only", 3, 2, 9,
       address(kAcme) + blank_lines(4) + address(kAdams) + blank_lines(4) + kPortrait},
      {"custom labels 6 high: one blank line each", 3, 1, 6,
       address(kAcme) + blank_lines(1) + address(kAdams) + blank_lines(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture x(c.mode, c.type, c.height);
    EXPECT_EQ(x.print(), c.expected);
  }
}

TEST(Envelopes, OrderCategoryAndEmptySelection) {
  Fixture x(3, 2, 6);
  x.r.s->set.SET_SEQ = 2;  // ZIP order: Adams 02134 before Acme 80202
  EXPECT_EQ(x.print(), address(kAdams) + blank_lines(1) + address(kAcme) + blank_lines(1) + kPortrait);
  x.r.s->set.SET_CAT = "F";
  EXPECT_EQ(x.print(), address(kAdams) + blank_lines(1) + kPortrait);
  x.r.s->set.SET_CAT = "Q";  // nobody: only the control strings
  EXPECT_EQ(x.print(), kPortrait);
  x.mode = PrtMode::Selected;
  EXPECT_EQ(x.print(), kLandscape + kPortrait);
}

// The return address left out still takes its five lines; an indent past 46 widens the
// address lines to 99; indents and lines at their widest meet the line's end exactly.
TEST(Envelopes, ReturnAddressAndIndents) {
  struct Case {
    const char* what;
    std::function<void(SetupRec&)> set;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"no return address", [](SetupRec& s) { s.SET_RTAD = "N"; },
       blank_lines(5) + blank_lines(7) + address(kAdams) + blank_lines(7)},
      {"indent 50", [](SetupRec& s) { s.SET_MARG = 50; },
       kReturnBlock + blank_lines(7) + indented(kAdams, 50, 99) + blank_lines(7)},
      {"indent 46 keeps 79", [](SetupRec& s) { s.SET_MARG = 46; },
       kReturnBlock + blank_lines(7) + indented(kAdams, 46, 79) + blank_lines(7)},
      {"widest indents and return lines",
       [](SetupRec& s) {
         s.SET_MARG = 66;
         s.SET_RTIND = 46;
         for (std::string& l : s.SET_RTLINE) l = std::string(33, 'R');
       },
       printed(Lines(5, std::string(46, ' ') + std::string(33, 'R'))) + blank_lines(7) +
           indented(kAdams, 66, 99) + blank_lines(7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture x(1, 1, 24);
    c.set(x.r.s->set);
    EXPECT_EQ(x.print(), c.expected);
  }
}

// A form feed or an Esc in a name or the return address must not eject the envelope or
// switch the printer's mode: they print as blanks.
TEST(Envelopes, ControlBytesPrintAsBlanks) {
  Fixture x(1, 1, 24);
  x.r.s->nam.NAM_ADDR1 = pad("12\x0cMain\x1bSt", 33);
  x.r.s->set.SET_RTLINE[1] = pad("4\x1bOak\rLane", 33);
  EXPECT_EQ(x.print(), kReturnBlock + blank_lines(7) + address(kAdams) + blank_lines(7));
}

// The Esc check runs before each piece. A stop prints nothing more, but the LaserJet still
// gets its portrait string.
TEST(Envelopes, StoppingWithEsc) {
  struct Case {
    const char* what;
    int mode, type, pieces_before_stop;
    const char* answer;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the browse's envelope", 1, 2, 0, "Y", kLandscape + kPortrait},
      {"the browse's envelope, N", 1, 1, 0, "N",
       kReturnBlock + blank_lines(7) + address(kAdams) + blank_lines(7)},
      {"before the first envelope", 2, 1, 0, "Y", ""},
      {"before the second envelope", 2, 2, 1, "Y",
       kLandscape + blank_lines(11) + kReturnBlock + blank_lines(6) + address(kAcme) + kFormFeed +
           kPortrait},
      {"before the second custom label", 3, 1, 1, "Y", address(kAcme) + blank_lines(19)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture x(c.mode, c.type, 24);
    for (int i = 0; i < c.pieces_before_stop; ++i) x.r.kb.ahead(chr('x'));
    x.r.kb.ahead(K::Esc).type(c.answer);
    EXPECT_EQ(x.print(), c.expected);
    EXPECT_TRUE(x.r.kb.finished());
  }
}

}  // namespace
}  // namespace q
