// Rolodex cards, byte for byte: the small and the large card for names with and without
// phones and notes, fields at their full width, the category, and stops.
#include "printing/rolodex.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "data/session.h"
#include "data/text.h"
#include "printing/fixtures.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Rig;
using test::full_width_name;
using Lines = std::vector<std::string>;

using test::read_file;

// Every line of a card is a block of its own: the line at 45 (the large card's phone line
// is 47 already), LF, CR, and the CR that ends the block.
std::string card(const Lines& lines) {
  std::string out;
  for (const std::string& l : lines) out += (l.size() > 45 ? l : pad(l, 45)) + "\n\r\r";
  return out;
}
Lines empty(int n) { return Lines(size_t(n), ""); }
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// The large card's phone line: 2 blanks, the work text in 26, the home text in 19.
std::string phones(const std::string& work, const std::string& home) {
  return "  " + pad(work, 26) + pad(home, 19);
}

NameRec smith() {
  NameRec n;
  n.NAM_TITLE = "Mr.";
  n.NAM_FRST = "John";
  n.NAM_LAST = "Smith";
  n.NAM_ADDR1 = "1 Elm St";
  n.NAM_ADDR2 = "Apt 4";
  n.NAM_CITY = "Reno";
  n.NAM_ST = "NV";
  n.NAM_ZIP = "89501";
  n.NAM_HMPH = "555-1111";
  n.NAM_WKPH = "555-2222";
  n.NAM_EXT = "12";
  n.NAM_CATS = "F";
  n.NAM_CMTS = pad("Call after six", 32) + "Birthday in May";
  n.normalise();
  return n;
}

struct Fixture {
  explicit Fixture(int browse) : size(browse == 2 ? CardSize::Large : CardSize::Small) {
    r.s->set.SET_DVNM = pad("CARDS.PRN", 20);
    r.s->set.SET_CAT = " ";
  }
  std::string print() {
    ROLODEX(*r.s, size);
    return read_file(r.dir.path() / "CARDS.PRN");
  }
  CardSize size;
  Rig r;
};

// One card for each of a set of names: the address block in list order, the phones and
// (on the large card) the notes, completed with empty lines to 13 or 18 lines.
TEST(Rolodex, BothCardSizes) {
  NameRec work_only = smith();
  work_only.NAM_HMPH = std::string(15, ' ');
  work_only.NAM_EXT = std::string(4, ' ');
  work_only.NAM_CMTS = std::string(128, ' ');
  NameRec no_phones = smith();
  no_phones.NAM_HMPH = std::string(15, ' ');
  no_phones.NAM_WKPH = std::string(15, ' ');
  no_phones.NAM_CMTS = pad(std::string(64, ' ') + "\"Quoted\", 'notes'", 128);  // third piece only
  NameRec home_only = smith();
  home_only.NAM_WKPH = std::string(15, ' ');  // the extension alone shows nothing
  NameRec control_bytes = smith();  // a form feed in the notes must not eject the card stock
  control_bytes.NAM_CMTS = pad(pad("Call\x0c after\x1b six", 32) + "Birthday\tin May", 128);
  NameRec zed;  // every field blank but the last name
  zed.NAM_LAST = pad("Zed", 33);

  const Lines block3 = {"   Smith, John", "   1 Elm St", "   Apt 4", "   Reno, NV  89501"};
  const Lines block9 = {"         Smith, John", "         1 Elm St", "         Apt 4",
                        "         Reno, NV  89501"};
  const Lines notes = {"          Call after six", "          Birthday in May"};
  struct Case {
    const char* what;
    int browse;
    NameRec name;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"small, both phones", 1, smith(),
       empty(1) + block3 + empty(1) + Lines{"          (H) 555-1111", "          (W) 555-2222 x12"} +
           empty(5)},
      {"small, work phone only", 1, work_only,
       empty(1) + block3 + empty(1) + Lines{"", "          (W) 555-2222"} + empty(5)},
      {"small, home phone only", 1, home_only,
       empty(1) + block3 + empty(1) + Lines{"          (H) 555-1111", ""} + empty(5)},
      {"small, no phones", 1, no_phones, empty(1) + block3 + empty(1) + empty(7)},
      {"small, last name only", 1, zed, empty(1) + Lines{"   Zed"} + empty(11)},
      {"large, phones and two lines of notes", 2, smith(),
       empty(1) + block9 + empty(1) + Lines{phones("(W) 555-2222 x12", "(H) 555-1111")} +
           empty(1) + notes + empty(8)},
      {"large, work phone only", 2, work_only,
       empty(1) + block9 + empty(1) + Lines{phones("(W) 555-2222", "")} + empty(1) + empty(10)},
      {"large, home phone only", 2, home_only,
       empty(1) + block9 + empty(1) + Lines{phones("", "(H) 555-1111")} + empty(1) + notes +
           empty(8)},
      {"large, no phones, notes with quotes", 2, no_phones,
       empty(1) + block9 + empty(1) + Lines{"          \"Quoted\", 'notes'"} + empty(11)},
      {"large, control bytes in the notes print as blanks", 2, control_bytes,
       empty(1) + block9 + empty(1) + Lines{phones("(W) 555-2222 x12", "(H) 555-1111")} +
           empty(1) + Lines{"          Call  after  six", "          Birthday in May"} + empty(8)},
      {"large, last name only", 2, zed, empty(1) + Lines{"         Zed"} + empty(16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture x(c.browse);
    x.r.add_name(c.name);
    ASSERT_EQ(c.lines.size(), c.browse == 1 ? 13u : 18u);
    EXPECT_EQ(x.print(), card(c.lines));
    EXPECT_EQ(x.r.s->MEM_STATUS, pad("Printed to CARDS.PRN", 30));
  }
}

// A card with every line it can have, each field at its full width, still fits its card.
TEST(Rolodex, FullWidthFieldsFitTheCard) {
  NameRec n = full_width_name();
  n.NAM_HMPH = "123456789012345";
  n.NAM_WKPH = "W23456789012345";
  n.NAM_EXT = "9999";
  n.NAM_CMTS = std::string(32, 'a') + std::string(32, 'b') + std::string(32, 'c') + std::string(32, 'd');
  // The name line in list order: last name, ", " and first names, cut at 33.
  const Lines block = {std::string(33, 'L'), std::string(33, '1'), std::string(33, '2'),
                       std::string(33, '3'), std::string(18, 'C') + ", ST " + std::string(10, 'Z')};
  auto indent = [](size_t n, const Lines& lines) {
    Lines out;
    for (const std::string& l : lines) out.push_back(std::string(n, ' ') + l);
    return out;
  };
  const Lines notes = indent(10, {std::string(32, 'a'), std::string(32, 'b'), std::string(32, 'c'),
                                  std::string(32, 'd')});
  for (int browse : {1, 2}) {
    SCOPED_TRACE(browse);
    Fixture x(browse);
    x.r.add_name(n);
    const Lines lines =
        browse == 1 ? empty(1) + indent(3, block) + empty(1) +
                          Lines{"          (H) 123456789012345", "          (W) W23456789012345 x9999"} +
                          empty(4)
                    : empty(1) + indent(9, block) + empty(1) +
                          Lines{"  (W) W23456789012345 x9999 (H) 123456789012345"} + empty(1) +
                          notes + empty(5);
    EXPECT_EQ(x.print(), card(lines));
  }
}

// Cards follow one another without form feeds, for the selected names in name order; none
// selected prints nothing at all. A stop ends the run before the next card.
TEST(Rolodex, SelectedNamesAndStops) {
  Fixture x(1);
  NameRec adams = smith();
  adams.NAM_LAST = pad("Adams", 33);
  adams.NAM_CATS = pad("", 8);
  x.r.add_name(smith());
  x.r.add_name(adams);
  const auto small = [](const std::string& name) {
    return card(empty(1) + Lines{"   " + name, "   1 Elm St", "   Apt 4", "   Reno, NV  89501"} +
                empty(1) + Lines{"          (H) 555-1111", "          (W) 555-2222 x12"} + empty(5));
  };
  EXPECT_EQ(x.print(), small("Adams, John") + small("Smith, John"));
  x.r.s->set.SET_CAT = "F";
  EXPECT_EQ(x.print(), small("Smith, John"));
  x.r.s->set.SET_CAT = "Q";
  EXPECT_EQ(x.print(), "");

  x.r.s->set.SET_CAT = " ";
  x.r.kb.ahead(K::Esc).type("Y");
  EXPECT_EQ(x.print(), "");
  x.r.kb.ahead(chr('x')).ahead(K::Esc).type("Y");
  EXPECT_EQ(x.print(), small("Adams, John"));
  x.r.kb.ahead(K::Esc).type("N");
  EXPECT_EQ(x.print(), small("Adams, John") + small("Smith, John"));
  EXPECT_TRUE(x.r.kb.finished());
}

}  // namespace
}  // namespace q
