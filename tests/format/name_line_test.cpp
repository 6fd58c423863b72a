/*
 * Checks three functions that build text for printing, each against a table of inputs and exact
 * results. NAM_LINE sets a name on a line of 33 in label or list order, SLTN_SUB picks a
 * salutation from the record and the setup, and PRSE_SUB turns a printer code typed as text into
 * the bytes to send.
 */
#include <gtest/gtest.h>

#include "data/text.h"
#include "format/compose.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Rig;

NameRec person(std::string_view title, std::string_view first, std::string_view last) {
  NameRec n;
  n.NAM_TITLE = pad(title, 12);
  n.NAM_FRST = pad(first, 20);
  n.NAM_LAST = pad(last, 33);
  return n;
}

TEST(NameLine, LabelAndListOrder) {
  struct Case {
    const char *title, *first, *last, *label, *list;
  };
  const std::string w18 = "Worthington-Smythe";
  const std::string last19 = "Abcdefghijklmnopqrs", last20 = "Abcdefghijklmnopqrst";
  // In the titled label cases a first name with "and" or "&" is cut at its first separator: "Ann,
  // Bob & Sue" gives "Ann". A comma alone, as in "Mary, Jr.", cuts nothing, and list order keeps
  // the whole first name. The two blanks between the parts count as well: 3 + 9 + 19 + 2 = 33
  // fits, while a last name of 20 makes 34 and turns Alexander into "A.". In the last case "Rev.
  // Dr. C. " takes 12 places and leaves 21 for the last name.
  const Case cases[] = {
      {"", "", "Acme Hardware", "Acme Hardware", "Acme Hardware"},
      {"Dr.", "", "Jones", "Dr. Jones", "Jones, Dr."},
      {"", "Ann", "Lee", "Ann Lee", "Lee, Ann"},
      {"Mr. & Mrs.", "John AND Mary", "Smith", "Mr. & Mrs. John Smith", "Smith, John AND Mary"},
      {"Mr. & Mrs.", "Jim & Sue", "Smith", "Mr. & Mrs. Jim Smith", "Smith, Jim & Sue"},
      {"", "John and Mary", "Smith", "John and Mary Smith", "Smith, John and Mary"},
      {"Ms.", "Mary, Jr.", "Smith", "Ms. Mary, Jr. Smith", "Smith, Mary, Jr."},
      {"Messrs.", "Ann, Bob & Sue", "Lee", "Messrs. Ann Lee", "Lee, Ann, Bob & Sue"},
      {"Messrs.", "Ann and Bob, Jr.", "Lee", "Messrs. Ann Lee", "Lee, Ann and Bob, Jr."},
      // 3 + 9 + 19 = 31 fits in full; one more character takes the initial.
      {"Dr.", "Alexander", last19.c_str(), "Dr. Alexander Abcdefghijklmnopqrs", "Abcdefghijklmnopqrs, Alexander"},
      {"Dr.", "Alexander", last20.c_str(), "Dr. A. Abcdefghijklmnopqrst", "Abcdefghijklmnopqrst, Alexander"},
      {"Dr.", "Archibald Ian", w18.c_str(), "Dr. A. Worthington-Smythe", "Worthington-Smythe, Archibald Ian"},
      // cut at 33
      {"Rev. Dr.", "Christopher", "Abcdefghijklmnopqrstuvwxyz0123456",
       "Rev. Dr. C. Abcdefghijklmnopqrstu", "Abcdefghijklmnopqrstuvwxyz0123456"},
  };
  for (const Case& c : cases) {
    const NameRec n = person(c.title, c.first, c.last);
    EXPECT_EQ(NAM_LINE(n, NameStyle::Label), pad(c.label, 33)) << c.first << " " << c.last;
    EXPECT_EQ(NAM_LINE(n, NameStyle::List), pad(c.list, 33)) << c.first << " " << c.last;
    // Written over a line that held a longer name before.
    std::string over(40, 'x');
    // The string starts 40 long, so a match also shows that it was brought to 33.
    NAM_LINE(n, NameStyle::List, over);
    EXPECT_EQ(over, pad(c.list, 33)) << c.first << " " << c.last;
  }
}

TEST(Salutation, FirstRuleThatAppliesWins) {
  struct Case {
    const char *always, *dflt, *saln, *title, *last, *expect;
  };
  // The order is: the default if it is set to apply to all and is not blank, the name's own
  // salutation, title and last name with a colon, the default, and finally "Sir or Madam:". Mrs.
  // Brown shows that a titled name comes before the default. The longest result is 12 + 1 + 33 + 1
  // = 47.
  const Case cases[] = {
      {"Y", "Dear Friend:", "Dear John:", "Mr.", "Doe", "Dear Friend:"},
      {"Y", "", "Dear John:", "Mr.", "Doe", "Dear John:"},  // a blank default is never "always"
      {"N", "Dear Friend:", "Dear John:", "Mr.", "Doe", "Dear John:"},
      {"N", "Dear Friend:", "", "Mrs.", "Brown", "Mrs. Brown:"},
      {"N", "Dear Member:", "", "", "Acme", "Dear Member:"},
      {"Y", "", "", "", "Acme Hardware", "Sir or Madam:"},
      {" ", "", "", "Prof. Emerit", "Abcdefghijklmnopqrstuvwxyz0123456",
       "Prof. Emerit Abcdefghijklmnopqrstuvwxyz0123456:"},  // the longest: 47
  };
  for (const Case& c : cases) {
    SetupRec set;
    set.SET_SALNALL = c.always;
    set.SET_SALN = pad(c.dflt, 20);
    NameRec n = person(c.title, "", c.last);
    n.NAM_SALN = pad(c.saln, 20);
    EXPECT_EQ(SLTN_SUB(n, set), c.expect) << c.title << " " << c.last;
  }
}

TEST(PrinterCode, DecodesBracketedBytes) {
  struct Case {
    std::string code, bytes;
  };
  // Plain blanks in a code are dropped, so a blank to be sent is written <32>. In "<0027>" the
  // number keeps "002", which is byte 2. "\x1b" and "E" are separate literals because E is a hex
  // digit and would be read as part of the escape; the result with a zero byte needs its length
  // given, or it would end at that byte.
  const Case cases[] = {
      {"<27>E", "\x1b" "E"},
      {"<27> & l 8 D", "\x1b&l8D"},
      {"", ""},
      {std::string(20, ' '), ""},
      {"< 2 7 >(s16.67H", "\x1b(s16.67H"},
      {"<27><15>", "\x1b\x0f"},
      {"<0>A", std::string("\0A", 2)},
      {"<255>", "\xff"},
      {"A<27 E", "A"},           // a bracket left open swallows the rest
      {"<32>X", " X"},           // 32 is sent with something after it
      {"X<32>", "X"},            // ...and dropped at the end, like padding
      {"X<32><32>Y", "X  Y"},
      {"a>b", "a>b"},            // ">" without "<" is a character
      {"<<27>", "\x1b"},         // "<" starts the number afresh
      {"<0027>", "\x02"},        // the number keeps three characters
      {"<256>A", "A"},           // above 255: no byte
      {"<2a>B", "B"},            // not a number: no byte
      {"<>C", "C"},              // nothing between: no byte
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRST"},  // only 20 positions are read
  };
  for (const Case& c : cases) EXPECT_EQ(PRSE_SUB(c.code), c.bytes) << "code: " << c.code;
}

}  // namespace
}  // namespace q
