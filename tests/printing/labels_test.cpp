// Mailing labels, byte for byte: the seven formats on the four printer types, the
// identification row, laser sheets and their form feed, copies of one name, and stops.
#include "printing/labels.h"

#include <gtest/gtest.h>

#include <array>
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
using test::full_width_name;
using Label = std::array<std::string, 5>;

// The printed labels of the fixture names (label order, blocks of three lines moved down).
const Label kAdams = {"", "Mr. John Adams", "12 Main St", "Boston, MA  02134", ""};
const Label kAcme = {"Acme Hardware", "PO Box 9", "Suite 5", "Dock 2", "Denver, CO  80202"};
const Label kZed = {"", "Zed", "", "", ""};  // every field blank but the last name
// Title centred in 30, the category, a blank line, the date of the rig's clock.
const Label kIdent = {"          XMAS CARDS", "** All Names **", "", "DEC 13,2026", ""};



using test::read_file;

// A control string of a label job: padded to 20, then CR.
std::string code(const std::string& bytes) { return pad(bytes, 20) + "\r"; }

// One printed row: each label's lines at their columns in a line `width` wide, every line
// framed LF CR text CR, then the 69-blank line that parts the rows.
std::string row(size_t width, const std::vector<size_t>& cols, const std::vector<Label>& labels) {
  std::string out;
  for (size_t i = 0; i < 5; ++i) {
    std::string line(width, ' ');
    for (size_t k = 0; k < labels.size(); ++k) line.replace(cols[k], labels[k][i].size(), labels[k][i]);
    out += "\n\r" + line + "\r";
  }
  return out + "\n\r" + std::string(69, ' ') + "\r";
}

// Where the labels of a format stand: the printed line's width and the labels' columns.
struct Place {
  size_t width;
  std::vector<size_t> cols;
};
const Place kOneOrTwo = {69, {0, 36}};        // formats 1, 2, 3
const Place kTwoFourInch = {77, {3, 44}};     // formats 4, 5
const Place kThreeCompressed = {131, {0, 49, 98}};  // format 6
const Place kThreeLaser = {129, {6, 51, 96}};       // format 7

std::string rows(const Place& p, const std::vector<std::vector<Label>>& labels) {
  std::string out;
  for (const auto& r : labels) out += row(p.width, p.cols, r);
  return out;
}

const std::string kFormFeed = "\x0c\r\r";

// N01, N02, ...: names with a last name only.
std::string numbered_last(int i) { return "N" + std::string(i < 10 ? "0" : "") + std::to_string(i); }

struct Fixture {
  explicit Fixture(int format, int type = 1, test::Engine engine = test::Engine::Sqlite) : r(engine) {
    r.s->set.SET_DVNM = pad("LABELS.PRN", 20);
    r.s->set.SET_TITL = pad("XMAS CARDS", 30);
    r.s->set.SET_CAT = " ";
    r.s->set.SET_SEQ = 1;
    r.s->set.SET_LABL = uint8_t(format);
    r.s->set.SET_PRTYPE = uint8_t(type);
    r.s->set.SET_CODECOMP = pad("<27>g", 20);
  }
  // Acme, Adams and Zed in name order; added in another.
  void three_names() {
    NameRec zed;
    zed.NAM_LAST = pad("Zed", 33);
    r.add_name(zed);
    r.add_name(adams());
    r.add_name(acme());
  }
  void numbered_names(int n) {
    for (int i = 1; i <= n; ++i) r.add_name(test::name(numbered_last(i)));
  }
  std::string print() {
    PRT_LBLS(*r.s, mode);
    return read_file(r.dir.path() / "LABELS.PRN");
  }
  PrtMode mode = PrtMode::Selected;
  Rig r;
};

Label numbered(int i) { return {"", numbered_last(i), "", "", ""}; }

struct Codes {
  std::string start, end;
};
// By printer type 1 to 4; type 4 sends its decoded compress code (<27>g) and no end code.
const std::array<Codes, 4> kCompressedCodes = {{{code("\x1b\x0f"), code("\x12")},
                                                {"", code("\x12")},
                                                {code("\x0f"), code("\x12")},
                                                {code("\x1bg"), ""}}};
const Codes kLaserStart = {code("\x1b(s16.66H") + code("\x1b&l6D"), code("\x1b(s10H")};
const std::array<Codes, 4> kLaserCodes = {{kLaserStart, kLaserStart, kLaserStart, {code("\x1bg"), ""}}};
const std::array<Codes, 4> kNoCodes = {};

// Acme, Adams and Zed in every format on every printer type: the identification row on
// continuous stock, the labels filling the rows from the left, a partly printed laser
// sheet ejected, the codes of the format and type around it all.
TEST(MailingLabels, EveryFormatOnEveryPrinterType) {
  struct Format {
    int format;
    Place place;
    std::vector<std::vector<Label>> rows;
    const std::array<Codes, 4>& codes;
    bool form_feed;
  };
  const std::vector<Format> formats = {
      {1, kOneOrTwo, {{kIdent}, {kAcme}, {kAdams}, {kZed}}, kCompressedCodes, false},
      {2, kOneOrTwo, {{kIdent}, {kAcme}, {kAdams}, {kZed}}, kNoCodes, false},
      {3, kOneOrTwo, {{kIdent}, {kAcme, kAdams}, {kZed}}, kNoCodes, false},
      {4, kTwoFourInch, {{kIdent}, {kAcme, kAdams}, {kZed}}, kNoCodes, false},
      {5, kTwoFourInch, {{kAcme, kAdams}, {kZed}}, kNoCodes, true},
      {6, kThreeCompressed, {{kIdent}, {kAcme, kAdams, kZed}}, kCompressedCodes, false},
      {7, kThreeLaser, {{kAcme, kAdams, kZed}}, kLaserCodes, true},
  };
  for (const Format& f : formats) {
    for (int type = 1; type <= 4; ++type) {
      SCOPED_TRACE("format " + std::to_string(f.format) + ", type " + std::to_string(type));
      Fixture x(f.format, type);
      x.three_names();
      const Codes& c = f.codes[size_t(type - 1)];
      EXPECT_EQ(x.print(), c.start + rows(f.place, f.rows) + (f.form_feed ? kFormFeed : "") + c.end);
      EXPECT_EQ(x.r.s->MEM_STATUS, pad("Printed to LABELS.PRN", 30));
    }
  }
}

// Laser sheets hold 10 rows; the sheet is ejected only when the job ends part-way through one.
TEST(MailingLabels, LaserSheetsAreEjectedOnlyWhenPartlyPrinted) {
  struct Case {
    int format, names;
    bool form_feed;
  };
  for (const Case& c : {Case{7, 25, true}, Case{5, 20, false}, Case{5, 21, true}}) {
    SCOPED_TRACE(std::to_string(c.names) + " names on format " + std::to_string(c.format));
    Fixture x(c.format);
    x.numbered_names(c.names);
    const bool laser7 = c.format == 7;
    const Place& place = laser7 ? kThreeLaser : kTwoFourInch;
    std::vector<std::vector<Label>> labels(1);
    for (int i = 1; i <= c.names; ++i) {
      if (labels.back().size() == place.cols.size()) labels.emplace_back();
      labels.back().push_back(numbered(i));
    }
    EXPECT_EQ(labels.size(), laser7 ? 9u : c.names == 20 ? 10u : 11u);
    const Codes codes = laser7 ? kLaserStart : kNoCodes[0];
    EXPECT_EQ(x.print(), codes.start + rows(place, labels) + (c.form_feed ? kFormFeed : "") + codes.end);
  }
}

// Only the names of the current category print; the identification label names it. A
// category nobody carries prints the identification label alone, or nothing on laser stock.
// The same bytes on either engine.
class MailingLabelsOn : public ::testing::TestWithParam<test::Engine> {};
INSTANTIATE_TEST_SUITE_P(Engines, MailingLabelsOn, ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::engine_name);

TEST_P(MailingLabelsOn, TheCurrentCategoryOnly) {
  Fixture x(3, 1, GetParam());
  x.r.add_category('F', "Friends");
  x.r.add_category('Z', "Nobody yet");
  x.three_names();
  Label ident = kIdent;
  x.r.s->set.SET_CAT = "F";
  ident[1] = "Friends";
  EXPECT_EQ(x.print(), rows(kOneOrTwo, {{ident}, {kAdams}}));
  x.r.s->set.SET_CAT = "Z";
  ident[1] = "Nobody yet";
  EXPECT_EQ(x.print(), rows(kOneOrTwo, {{ident}}));
  x.r.s->set.SET_LABL = 7;
  EXPECT_EQ(x.print(), kLaserStart.start + kLaserStart.end);
}

TEST_P(MailingLabelsOn, ZipOrderWhenTheSequenceSaysSo) {
  Fixture x(2, 1, GetParam());
  x.three_names();  // ZIPs: Zed none, Adams 02134, Acme 80202
  x.r.s->set.SET_SEQ = 2;
  EXPECT_EQ(x.print(), rows(kOneOrTwo, {{kIdent}, {kZed}, {kAdams}, {kAcme}}));
}

// Every field at its full width: the 33-character lines meet the layout's gaps exactly.
TEST(MailingLabels, FullWidthFieldsFillTheirPlaces) {
  Fixture x(6);
  NameRec n = full_width_name();
  x.r.add_name(n);
  x.r.add_name(n);
  // Title, initial and last name cut at 33; city and ZIP both full take one blank.
  const Label full = {"TTTTTTTTTTTT F. " + std::string(17, 'L'), std::string(33, '1'),
                      std::string(33, '2'), std::string(33, '3'),
                      std::string(18, 'C') + ", ST " + std::string(10, 'Z')};
  const std::string out = x.print();
  EXPECT_EQ(out, kCompressedCodes[0].start + rows(kThreeCompressed, {{kIdent}, {full, full}}) +
                     kCompressedCodes[0].end);
  const std::string line = std::string(33, '1') + std::string(16, ' ') + std::string(33, '1');
  EXPECT_NE(out.find("\n\r" + line + std::string(49, ' ') + "\r"), std::string::npos);
}

// A form feed or an Esc in a name (an import lets them in) must not eject the label stock
// or switch the printer's mode in mid-label: they print as blanks.
TEST(MailingLabels, ControlBytesPrintAsBlanks) {
  Fixture x(2);
  NameRec n = adams();
  n.NAM_ADDR1 = pad("12\x0cMain\x1bSt", 33);
  x.r.add_name(n);
  EXPECT_EQ(x.print(), rows(kOneOrTwo, {{kIdent}, {kAdams}}));
}

// F3 in the names browse: copies of the name in the buffer, asked for in the "Label" window.
TEST(MailingLabels, CopiesOfOneName) {
  struct Case {
    const char* what;
    int format;
    std::function<void(test::ScriptedKeyboard&)> keys;
    std::vector<std::vector<Label>> rows;
  };
  const std::vector<Case> cases = {
      {"1 copy as offered", 2, [](auto& kb) { kb.press(K::Enter); }, {{kAdams}}},
      {"4 copies on format 6", 6, [](auto& kb) { kb.type("4").press(K::Enter); },
       {{kAdams, kAdams, kAdams}, {kAdams}}},
      {"5 copies two across", 3, [](auto& kb) { kb.type("5").press(K::Enter); },
       {{kAdams, kAdams}, {kAdams, kAdams}, {kAdams}}},
      {"three digits complete the field", 2, [](auto& kb) { kb.type("002"); },
       {{kAdams}, {kAdams}}},
      {"Shift-Enter takes the number", 2, [](auto& kb) { kb.type("2").press(K::ShiftEnter); },
       {{kAdams}, {kAdams}}},
      {"letters and signs are refused", 2, [](auto& kb) { kb.type("x-2").press(K::Enter); },
       {{kAdams}, {kAdams}}},
      {"0 prints nothing", 6, [](auto& kb) { kb.type("0").press(K::Enter); }, {}},
      {"a blank field prints nothing", 6, [](auto& kb) { kb.press(K::Del).press(K::Enter); }, {}},
      {"Esc prints nothing", 6, [](auto& kb) { kb.press(K::Esc); }, {}},
      {"Esc after typing restores, a second Esc leaves", 6,
       [](auto& kb) { kb.type("7").press(K::Esc).press(K::Esc); }, {}},
      {"Shift-Esc prints nothing", 6, [](auto& kb) { kb.press(K::ShiftEsc); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture x(c.format);
    x.r.add_name(acme());
    x.r.s->nam = adams();
    x.mode = PrtMode::OneName;
    // The 6 x 28 window stands centred: window row 2, column 12 is screen row 11, column 38.
    x.r.kb.check([&] {
      EXPECT_EQ(x.r.at(11, 38, 5), "Label") << x.r.dump();
      EXPECT_EQ(x.r.at(13, 31, 16), "How many copies?") << x.r.dump();
      EXPECT_EQ(x.r.at(13, 48, 3), "1  ") << x.r.dump();  // the number being edited
    });
    c.keys(x.r.kb);
    const bool three = c.format == 6;
    const Codes& codes = three ? kCompressedCodes[0] : kNoCodes[0];
    EXPECT_EQ(x.print(), codes.start + rows(three ? kThreeCompressed : kOneOrTwo, c.rows) + codes.end);
    EXPECT_TRUE(x.r.kb.finished());
    EXPECT_EQ(x.r.at(11, 38, 5), "     ");  // the window is gone
  }
}

// The Esc check runs before every row. A stop prints nothing more but still ejects a partly
// printed laser sheet and sends the end codes; "N" goes on; other keys are swallowed.
TEST(MailingLabels, StoppingWithEsc) {
  const Label n1 = numbered(1), n2 = numbered(2), n3 = numbered(3), n4 = numbered(4),
              n5 = numbered(5), n6 = numbered(6);
  struct Case {
    const char* what;
    int format;
    int copies;            // 0: a batch of the six names N01 to N06
    int rows_before_stop;  // rows printed before the Esc check that stops
    const char* answer;
    std::string expected;
  };
  const Codes compressed = kCompressedCodes[0];
  const std::vector<Case> cases = {
      {"after the identification row", 3, 0, 0, "Y", rows(kOneOrTwo, {{kIdent}})},
      {"before the second row", 3, 0, 1, "Y", rows(kOneOrTwo, {{kIdent}, {n1, n2}})},
      {"answered N", 3, 0, 0, "N", rows(kOneOrTwo, {{kIdent}, {n1, n2}, {n3, n4}, {n5, n6}})},
      {"laser, before the first row", 7, 0, 0, "Y", kLaserStart.start + kLaserStart.end},
      {"laser, before the second row", 7, 0, 1, "Y",
       kLaserStart.start + rows(kThreeLaser, {{n1, n2, n3}}) + kFormFeed + kLaserStart.end},
      {"copies, before the first row", 6, 4, 0, "Y", compressed.start + compressed.end},
      {"copies, before the second row", 6, 4, 1, "Y",
       compressed.start + rows(kThreeCompressed, {{kAdams, kAdams, kAdams}}) + compressed.end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture x(c.format);
    x.numbered_names(6);
    if (c.copies > 0) {
      x.mode = PrtMode::OneName;
      x.r.s->nam = adams();
      x.r.kb.type(std::to_string(c.copies)).press(K::Enter);
    }
    for (int i = 0; i < c.rows_before_stop; ++i) x.r.kb.ahead(chr('x'));
    x.r.kb.ahead(K::Esc).type(c.answer);
    EXPECT_EQ(x.print(), c.expected);
    EXPECT_TRUE(x.r.kb.finished());
  }
}

}  // namespace
}  // namespace q
