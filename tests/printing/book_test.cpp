// The pocket address book: entries, pages, sheets, page orders, printer codes and stops,
// as the exact bytes that reach the print device.
#include "printing/book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "data/session.h"
#include "data/text.h"
#include "store/store.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Rig;
using Script = std::vector<std::string>;

constexpr size_t kControlWidth = 20;

// The printed output in a readable script, one entry per block sent:
//   "~"      a blank line (the control string LF CR);
//   "FF"     the form-feed block;
//   "^..."   any other control string;
//   text     a print line, written without its trailing blanks.
// encode() turns a script into the exact bytes; decode() reads bytes back strictly, so a
// failing comparison shows where the output went wrong line by line.
std::string encode(const Script& script, size_t width) {
  std::string out;
  for (const std::string& t : script) {
    if (t == "~") out += pad("\n\r", kControlWidth) + "\r";
    else if (t == "FF") out += "\f\r\r";
    else if (t.starts_with("^")) out += pad(t.substr(1), kControlWidth) + "\r";
    else out += pad(t, width) + "\n\r\r";
  }
  return out;
}

Script decode(const std::string& bytes, size_t width) {
  Script out;
  auto printable = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return uint8_t(c) >= 32; });
  };
  for (size_t i = 0; i < bytes.size();) {
    std::string_view rest = std::string_view(bytes).substr(i);
    if (rest.starts_with("\f\r\r")) {
      out.push_back("FF");
      i += 3;
    } else if (rest.size() >= width + 3 && printable(rest.substr(0, width)) &&
               rest.substr(width, 3) == "\n\r\r") {
      out.push_back(clip(rest.substr(0, width)));
      i += width + 3;
    } else if (rest.size() > kControlWidth && rest[kControlWidth] == '\r') {
      const std::string code = clip(rest.substr(0, kControlWidth));
      out.push_back(code == "\n\r" ? "~" : "^" + code);
      i += kControlWidth + 1;
    } else {
      out.push_back("?" + std::string(rest));
      break;
    }
  }
  return out;
}

using test::read_file;

// The book settings of most cases: the smallest book pages (12 text lines), text 33 wide,
// no margins, not compressed, so that a sheet line takes 77 of 80 columns; left binding,
// one side; addresses and phones, no notes; a printer that needs no codes.
SetupRec book_setup() {
  SetupRec set = default_setup();
  set.SET_DVNM = pad("BOOK.PRN", 20);
  set.SET_PRTYPE = 3;
  set.SET_BKLMARG = 0;
  set.SET_BKPMARG = 0;
  set.SET_BKCOMP = "N";
  set.SET_BKBACK = "N";
  set.SET_BKBIND = "L";
  set.SET_BKNEWPG = "N";
  set.SET_BKLPI = 6;
  set.SET_BKLINES = 18;
  set.SET_BKPHONE = "Y";
  set.SET_BKADDR = "Y";
  set.SET_BKNOTES = "N";
  set.SET_TXWD = 33;
  return set;
}

struct Person {
  std::string last, first, addr, addr2, addr3, city, st, zip, home, work, ext, notes, cats;
};

NameRec record(const Person& p) {
  NameRec n = test::name(p.last, p.first);
  n.NAM_ADDR1 = p.addr;
  n.NAM_ADDR2 = p.addr2;
  n.NAM_ADDR3 = p.addr3;
  n.NAM_CITY = p.city;
  n.NAM_ST = p.st;
  n.NAM_ZIP = p.zip;
  n.NAM_HMPH = p.home;
  n.NAM_WKPH = p.work;
  n.NAM_EXT = p.ext;
  n.NAM_CMTS = p.notes;
  n.NAM_CATS = p.cats;
  n.normalise();
  return n;
}

struct BookRig : Rig {
  BookRig() { s->set = book_setup(); }
  void add(const std::vector<Person>& people) {
    for (const Person& p : people) add_name(record(p));
  }
  std::string print() {
    PRT_BOOK(*s);
    return read_file(dir.path() / "BOOK.PRN");
  }
};

void expect_printed(const std::string& bytes, size_t width, const Script& script) {
  EXPECT_EQ(decode(bytes, width), script);
  EXPECT_EQ(bytes, encode(script, width));
}

// Where the run's window stands: 7 rows by 32, from row 4, centred across.
std::string window_text(const Rig& r, int row, int col, int width) {
  return r.at(3 + row, centred_left(32) - 1 + col, width);
}

const std::vector<Person> kThree = {
    {.last = "Adams", .first = "John", .home = "555-1234"},
    {.last = "Baker", .first = "Ann", .work = "555-9876", .ext = "12"},
    {.last = "Clark Hardware", .home = "555-0001", .work = "555-0002"},
};

// Three names and phones, one page each (the letter changes), on sheets with a left margin
// and a binding margin of 1 each: exactly 80 columns. A LaserJet with neither compressed
// print nor 8 lines per inch gets no set-up codes but is reset at the end.
TEST(AddressBook, EachPageOrderPrintsItsSheets) {
  const std::string cut_front = " +   -    -    -    -    -    -    -    +   -    -    -    -    -    -    -    +";
  const std::string cut_back = " +  -    -    -    -    -    -    -     +  -    -    -    -    -    -    -     +";
  const std::string cut_centre = " +  -    -    -    -    -    -    -     +   -    -    -    -    -    -    -    +";
  struct Case {
    const char* binding;
    const char* back;
    Script sheets;
  };
  const std::vector<Case> cases = {
      {"L", "N",
       {cut_front, "~", "~",
        " .   Adams, John......... (H) 555-1234  .   Baker, Ann...... (W) 555-9876 x12  .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .                -  1  -               .                -  2  -               .",
        "~", "~",
        cut_front, "~", "~",
        " .   Clark Hardware...... (H) 555-0001  .                                      .",
        "                          (W) 555-0002",
        "",
        " .                                      .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .                -  3  -               .                -  4  -               .",
        "~", "~",
        cut_front, "FF"}},
      {"L", "Y",
       {cut_front, "~", "~",
        " .   Adams, John......... (H) 555-1234  .   Clark Hardware...... (H) 555-0001  .",
        "                                                                 (W) 555-0002",
        "",
        " .                                      .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .                -  1  -               .                -  3  -               .",
        "~", "~",
        cut_front, "FF",
        cut_back, "~", "~",
        " .                                      .  Baker, Ann...... (W) 555-9876 x12   .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .               -  4  -                .               -  2  -                .",
        "~", "~",
        cut_back, "FF"}},
      {"C", "N",
       {cut_centre, "~", "~",
        " .  Adams, John......... (H) 555-1234   .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .               -  1  -                .                -  4  -               .",
        "~", "~",
        cut_centre, "~", "~",
        " .  Baker, Ann...... (W) 555-9876 x12   .   Clark Hardware...... (H) 555-0001  .",
        "                                                                 (W) 555-0002",
        "",
        " .                                      .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .               -  2  -                .                -  3  -               .",
        "~", "~",
        cut_centre, "FF"}},
      {"C", "Y",
       {cut_centre, "~", "~",
        " .                                      .   Adams, John......... (H) 555-1234  .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .               -  4  -                .                -  1  -               .",
        "~", "~",
        cut_centre, "FF",
        cut_centre, "~", "~",
        " .  Baker, Ann...... (W) 555-9876 x12   .   Clark Hardware...... (H) 555-0001  .",
        "                                                                 (W) 555-0002",
        "",
        " .                                      .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .                                      .                                      .",
        "", "",
        " .               -  2  -                .                -  3  -               .",
        "~", "~",
        cut_centre, "FF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("binding ") + c.binding + ", back side " + c.back);
    BookRig r;
    r.s->set.SET_BKLMARG = 1;
    r.s->set.SET_BKPMARG = 1;
    r.s->set.SET_BKADDR = "N";
    r.s->set.SET_BKNEWPG = "Y";
    r.s->set.SET_PRTYPE = 2;
    r.s->set.SET_BKBIND = c.binding;
    r.s->set.SET_BKBACK = c.back;
    r.add(kThree);
    const bool two_sided = std::string(c.back) == "Y";
    std::string front;  // on the device when the paper is to be turned over
    if (two_sided)
      r.kb.check([&] {
            front = read_file(r.dir.path() / "BOOK.PRN");
            EXPECT_EQ(window_text(r, 3, 3, 28), "Re-load paper for back sides");
            EXPECT_EQ(window_text(r, 4, 5, 24), pad("Press ENTER when done", 24));
            EXPECT_EQ(window_text(r, 6, 8, 17), "Press Esc to Stop");
            EXPECT_EQ(r.scr.beeps(), 1);
          })
          .press(K::Enter);
    Script expected = c.sheets;
    expected.insert(expected.end(), {"^\x1b(s10H", "^\x1b&l6D"});
    const std::string printed = r.print();
    expect_printed(printed, 80, expected);
    if (two_sided) {  // the front sides, whole, before the prompt
      EXPECT_FALSE(front.empty());
      EXPECT_TRUE(printed.starts_with(front));
      EXPECT_EQ(decode(front, 80).back(), "FF");
    }
    EXPECT_TRUE(r.kb.finished());
  }
}

const Person kAdams = {.last = "Adams", .first = "John", .addr = "12 Oak St", .city = "Boise",
                       .st = "ID", .zip = "83701", .home = "555-1234", .work = "555-9876",
                       .ext = "12"};
// Five address lines, four note pieces and two phones too long for any of them: 12 lines.
const Person kTwelveLines = {
    .last = "Worthington", .first = "Alexandra", .addr = "1234 Long Meadow Road",
    .addr2 = "Building 7, Suite 100", .addr3 = "Attn: Accounts Payable", .city = "Springfield",
    .st = "IL", .zip = "62701", .home = "(217) 555-0100", .work = "(217) 555-0199",
    .ext = "1234",
    .notes = "Met at the 1989 conference, Ohio" "Prefers calls after six o'clock."
             "Send a card every December, too." "Old college roommate of Maria's."};

// One sheet row of pages 1 and 2 on 80 columns (132 where the width asks for it); every
// case starts from book_setup().
TEST(AddressBook, EntriesAndPages) {
  const std::string cut = "+  -    -    -    -    -    -    -    +  -    -    -    -    -    -    -    +";
  const std::string dots = ".                                     .                                     .";
  const std::string numbers = ".               -  1  -               .               -  2  -               .";
  struct Case {
    const char* what;
    std::function<void(BookRig&)> setup;
    size_t width;
    Script row;
  };
  const std::vector<Case> cases = {
      {"addresses: phones padded with blanks, on the first line with room; separator lines; "
       "an entry that does not fit goes whole to the next page",
       [](BookRig& r) {
         r.add({kAdams,
                {.last = "Baker", .first = "Ann", .home = "555-4321"},
                {.last = "Clark Hardware", .addr = "400 Main St", .work = "(208) 555-0100"},
                {.last = "Davis", .first = "Emma", .addr = "9 Pine Rd", .city = "Moab",
                 .st = "UT", .zip = "84532"}});
       },
       80,
       {cut, "~", "~",
        ".  Adams, John          (H) 555-1234  .  Davis, Emma                        .",
        "   12 Oak St        (W) 555-9876 x12     9 Pine Rd",
        "   Boise, ID  83701                      Moab, UT  84532",
        ".  ---------------------------------  .  ---------------------------------  .",
        "   Baker, Ann           (H) 555-4321",
        "   ---------------------------------",
        ".  Clark Hardware (W) (208) 555-0100  .                                     .",
        "   400 Main St",
        "   ---------------------------------",
        dots, "", "", numbers, "~", "~", cut, "FF"}},
      {"names and phones: dots, no separators, the last line of a page stays blank",
       [](BookRig& r) {
         r.s->set.SET_BKADDR = "N";
         for (int i = 11; i <= 22; ++i)
           r.add({{.last = "Name" + std::to_string(i), .home = "555-01" + std::to_string(i)}});
       },
       80,
       {cut, "~", "~",
        ".  Name11.............. (H) 555-0111  .  Name22.............. (H) 555-0122  .",
        "   Name12.............. (H) 555-0112",
        "   Name13.............. (H) 555-0113",
        ".  Name14.............. (H) 555-0114  .                                     .",
        "   Name15.............. (H) 555-0115",
        "   Name16.............. (H) 555-0116",
        ".  Name17.............. (H) 555-0117  .                                     .",
        "   Name18.............. (H) 555-0118",
        "   Name19.............. (H) 555-0119",
        ".  Name20.............. (H) 555-0120  .                                     .",
        "   Name21.............. (H) 555-0121",
        "", numbers, "~", "~", cut, "FF"}},
      {"notes: blank pieces left out; a phone too long for the name line takes the next line "
       "with room, the work phone a note line",
       [](BookRig& r) {
         r.s->set.SET_BKNOTES = "Y";
         r.add({{.last = "Featherstonehaugh-Cholmondeley", .first = "Alexander",
                 .addr = "1 Elm St", .home = "555-1234", .work = "555-9999",
                 .notes = std::string(64, ' ') + "Ask for Jo."}});
       },
       80,
       {cut, "~", "~",
        ".  Featherstonehaugh-Cholmondeley, A  .                                     .",
        "   1 Elm St             (H) 555-1234",
        "    Ask for Jo.         (W) 555-9999",
        ".  ---------------------------------  .                                     .",
        "", "", dots, "", "", dots, "", "", numbers, "~", "~", cut, "FF"}},
      {"phones left out",
       [](BookRig& r) {
         r.s->set.SET_BKPHONE = "N";
         r.add({kAdams});
       },
       80,
       {cut, "~", "~",
        ".  Adams, John                        .                                     .",
        "   12 Oak St",
        "   Boise, ID  83701",
        ".  ---------------------------------  .                                     .",
        "", "", dots, "", "", dots, "", "", numbers, "~", "~", cut, "FF"}},
      {"a new page for a new first letter, capitals and small letters alike",
       [](BookRig& r) {
         r.s->set.SET_BKADDR = "N";
         r.s->set.SET_BKNEWPG = "Y";
         r.add({{.last = "adams"}, {.last = "Baker"}, {.last = "Able"}});
       },
       80,
       {cut, "~", "~",
        ".  Able                               .  Baker                              .",
        "   adams",
        "", dots, "", "", dots, "", "", dots, "", "", numbers, "~", "~", cut, "FF"}},
      {"an entry of 12 lines fills a page of 12 text lines",
       [](BookRig& r) {
         r.s->set.SET_BKNOTES = "Y";
         r.add({kTwelveLines, {.last = "Zeller"}});
       },
       80,
       {cut, "~", "~",
        ".  Worthington, Alexandra             .  Zeller                             .",
        "   1234 Long Meadow Road                 ---------------------------------",
        "   Building 7, Suite 100",
        ".  Attn: Accounts Payable             .                                     .",
        "   Springfield, IL  62701",
        "    Met at the 1989 conference, Ohio",
        ".   Prefers calls after six o'clock.  .                                     .",
        "    Send a card every December, too.",
        "    Old college roommate of Maria's.",
        ".                 (H) (217) 555-0100  .                                     .",
        "            (W) (217) 555-0199 x1234",
        "   ---------------------------------",
        numbers, "~", "~", cut, "FF"}},
      {"fewer than 18 lines per book page give pages of 23 text lines",
       [](BookRig& r) {
         r.s->set.SET_BKLINES = 0;
         r.s->set.SET_BKADDR = "N";
         r.add({{.last = "Adams", .first = "John", .home = "555-1234"}});
       },
       80,
       {cut, "~", "~",
        ".  Adams, John......... (H) 555-1234  .                                     .",
        "", "", dots, "", "", dots, "", "", dots, "", "", dots, "", "", dots, "", "", dots,
        "", "", dots, "", numbers, "~", "~", cut, "FF"}},
      {"text 54 wide: 119 columns, printed as 132-column lines",
       [](BookRig& r) {
         r.s->set.SET_TXWD = 54;
         r.add({kAdams});
       },
       132,
       {"+  -    -    -    -    -    -    -    -    -    -    -     +  -    -    -    -    -    -    -    -    -    -    -     +",
        "~", "~",
        ".  Adams, John                               (H) 555-1234  .                                                          .",
        "   12 Oak St                             (W) 555-9876 x12",
        "   Boise, ID  83701",
        ".  ------------------------------------------------------  .                                                          .",
        "", "",
        ".                                                          .                                                          .",
        "", "",
        ".                                                          .                                                          .",
        "", "",
        ".                          -  1  -                         .                          -  2  -                         .",
        "~", "~",
        "+  -    -    -    -    -    -    -    -    -    -    -     +  -    -    -    -    -    -    -    -    -    -    -     +",
        "FF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BookRig r;
    c.setup(r);
    expect_printed(r.print(), c.width, c.row);
  }
}

// The page numbers of each row and "/" for each form feed, read from the sheets of a book
// printed without margins.
std::string rows_of(const std::string& bytes, size_t width) {
  static const std::regex number_line(R"(\.\s+-\s*(-?\d+)\s*-\s+\.\s+-\s*(-?\d+)\s*-\s+\.)");
  std::string out;
  for (const std::string& line : decode(bytes, width)) {
    std::smatch m;
    if (line == "FF") out += "/";
    else if (std::regex_match(line, m, number_line)) out += "(" + m[1].str() + "," + m[2].str() + ")";
  }
  return out;
}

// Books of one name per page (the first letter changes on every name).
TEST(AddressBook, PageOrdersAndRowsPerSheet) {
  struct Case {
    int pages;
    const char* binding;
    const char* back;
    int lines_per_page, lpi;
    const char* rows;
  };
  const std::vector<Case> cases = {
      {5, "L", "N", 18, 6, "(1,2)(3,4)(5,6)/"},
      {8, "L", "Y", 18, 6, "(1,3)(5,7)/(4,2)(8,6)/"},
      {8, "L", " ", 18, 6, "(1,3)(5,7)/"},  // two-sided order, but no back-side pass
      {6, "C", "N", 18, 6, "(1,6)(2,5)(3,4)/"},
      {8, "C", "Y", 18, 6, "(8,1)(6,3)/(2,7)(4,5)/"},
      // Folded spreads printed on both sides nest into a book only four pages at a time:
      // six pages take two spreads, their last two pages empty, with no empty spread
      // between pages 3 and 4 and no page printed twice.
      {6, "C", "Y", 18, 6, "(8,1)(6,3)/(2,7)(4,5)/"},
      {2, "C", "Y", 18, 6, "(4,1)/(2,3)/"},
      {10, "C", "Y", 18, 6, "(12,1)(10,3)(8,5)/(2,11)(4,9)(6,7)/"},
      {7, "C", "N", 18, 6, "(1,8)(2,7)(3,6)/(4,5)/"},
      {5, "L", "N", 29, 6, "(1,2)(3,4)/(5,6)/"},  // 2 rows of 29 lines on 58
      {5, "L", "N", 39, 8, "(1,2)(3,4)/(5,6)/"},  // 2 rows of 39 lines on 78
      {5, "L", "N", 70, 6, "(1,2)/(3,4)/(5,6)/"},  // a row taller than the sheet, alone
      {0, "L", "N", 18, 6, "(1,2)/"},              // no names: empty pages with numbers
      {0, "C", "N", 18, 6, "(1,0)/"},
      {0, "C", "Y", 18, 6, "(0,1)/(2,-1)/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pages << " pages, binding " << c.binding
                                    << ", back side '" << c.back << "', " << c.lines_per_page
                                    << " lines at " << c.lpi << " lpi");
    BookRig r;
    r.s->set.SET_BKADDR = "N";
    r.s->set.SET_BKNEWPG = "Y";
    r.s->set.SET_BKBIND = c.binding;
    r.s->set.SET_BKBACK = c.back;
    r.s->set.SET_BKLINES = uint8_t(c.lines_per_page);
    r.s->set.SET_BKLPI = uint8_t(c.lpi);
    for (int i = 0; i < c.pages; ++i) r.add({{.last = std::string(1, char('A' + i))}});
    if (std::string(c.back) == "Y") r.kb.press(K::Enter);
    EXPECT_EQ(rows_of(r.print(), 80), c.rows);
    EXPECT_TRUE(r.kb.finished());
  }
}

TEST(AddressBook, NoSelectedNamesStillPrintsARowOfEmptyPages) {
  BookRig r;
  r.add(kThree);
  r.s->set.SET_CAT = "Z";
  const std::string cut = "+  -    -    -    -    -    -    -    +  -    -    -    -    -    -    -    +";
  const std::string dots = ".                                     .                                     .";
  expect_printed(r.print(), 80,
                 {cut, "~", "~", dots, "", "", dots, "", "", dots, "", "", dots, "", "",
                  ".               -  1  -               .               -  2  -               .",
                  "~", "~", cut, "FF"});
}

// Set-up codes start each side; reset codes end the run. Shown for a book of no names: the
// first code comes before the first cut line, the last after the form feed.
TEST(AddressBook, PrinterCodesByType) {
  const std::string kEsc = "\x1b";
  struct Case {
    int type;
    const char* compressed;
    int lpi;
    Script setup, reset;
  };
  const std::vector<Case> cases = {
      {1, "Y", 8, {"^" + kEsc + "0", "^" + kEsc + "\x0f"}, {"^" + kEsc + "2", "^" + kEsc + "\x12"}},
      {1, "N", 6, {}, {}},
      {2, "Y", 8, {"^" + kEsc + "(s16.66H", "^" + kEsc + "&l8D"}, {"^" + kEsc + "(s10H", "^" + kEsc + "&l6D"}},
      {2, "N", 6, {}, {"^" + kEsc + "(s10H", "^" + kEsc + "&l6D"}},
      {3, "Y", 6, {"^\x0f"}, {"^\x12"}},
      {3, "N", 8, {"^" + kEsc + "0"}, {"^" + kEsc + "2"}},
      {0, "Y", 8, {"^" + kEsc + "0", "^\x0f"}, {"^" + kEsc + "2", "^\x12"}},  // taken as type 3
      {4, "Y", 8, {"^" + kEsc + "E", "^" + kEsc + "&l8D"}, {}},
      {4, " ", 6, {"^" + kEsc + "E"}, {}},  // "Compressed" blank is not "N"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", compressed '" << c.compressed
                                    << "', " << c.lpi << " lpi");
    BookRig r;
    r.s->set.SET_CAT = "Z";
    r.s->set.SET_PRTYPE = uint8_t(c.type);
    r.s->set.SET_BKCOMP = c.compressed;
    r.s->set.SET_BKLPI = uint8_t(c.lpi);
    r.s->set.SET_CODECOMP = pad("<27>E", 20);
    r.s->set.SET_CODE8LPI = pad("<27> & l 8 D", 20);
    const size_t width = std::string(c.compressed) == "N" ? 80 : 132;  // the wider gutters
    Script out = decode(r.print(), width);
    ASSERT_GT(out.size(), c.setup.size() + c.reset.size() + 1);
    EXPECT_EQ(Script(out.begin(), out.begin() + long(c.setup.size())), c.setup);
    EXPECT_EQ(out[c.setup.size()].front(), '+');
    Script ending{"FF"};
    ending.insert(ending.end(), c.reset.begin(), c.reset.end());
    EXPECT_EQ(Script(out.end() - long(ending.size()), out.end()), ending);
  }
}

TEST(AddressBook, ACustomCodeLeftBlankSendsNothing) {
  BookRig r;
  r.s->set.SET_CAT = "Z";
  r.s->set.SET_PRTYPE = 4;
  r.s->set.SET_BKCOMP = "Y";
  r.s->set.SET_BKLPI = 8;
  r.s->set.SET_CODE8LPI = pad("<27>0", 20);
  const Script out = decode(r.print(), 132);
  EXPECT_EQ(out.front(), "^\x1b" "0");
  EXPECT_EQ(out[1].front(), '+');
  EXPECT_EQ(out.back(), "FF");
}

// Esc during the formatting pass, before anything was printed: a form feed and the reset
// codes are all that reach the printer.
TEST(AddressBook, StopDuringFormatting) {
  BookRig r;
  r.s->set.SET_PRTYPE = 1;
  r.s->set.SET_BKCOMP = "Y";
  r.s->set.SET_BKLPI = 8;
  r.add(kThree);
  r.kb.ahead(chr('x'))
      .ahead(K::Esc)
      .check([&] {
        EXPECT_NE(r.dump().find("Quit this? Y/N"), std::string::npos) << r.dump();
        EXPECT_EQ(window_text(r, 3, 3, 28), pad("Formatting Page: 1", 28));
      })
      .type("Y");
  expect_printed(r.print(), 132, {"FF", "^\x1b" "2", "^\x1b\x12"});
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(r.s->MEM_STATUS, pad("Stopped: BOOK.PRN", 30));
}

// Esc after the second text line of the first row: the sheet is left unfinished.
TEST(AddressBook, StopDuringPrinting) {
  BookRig r;
  r.s->set.SET_PRTYPE = 1;
  r.s->set.SET_BKCOMP = "Y";
  r.s->set.SET_BKLPI = 8;
  r.s->set.SET_BKADDR = "N";
  r.s->set.SET_BKNEWPG = "Y";
  r.add(kThree);
  for (int i = 0; i < 3 + 1; ++i) r.kb.ahead(chr('x'));  // three names, one text line
  r.kb.ahead(K::Esc)
      .check([&] { EXPECT_EQ(window_text(r, 3, 3, 28), pad("Printing...", 28)); })
      .type("Y");
  const std::string cut = "+     -    -    -    -    -    -    -       +     -    -    -    -    -    -    -       +";
  expect_printed(r.print(), 132,
                 {"^\x1b" "0", "^\x1b\x0f", cut, "~", "~",
                  ".     Adams, John......... (H) 555-1234     .     Baker, Ann...... (W) 555-9876 x12     .",
                  "", "FF", "^\x1b" "2", "^\x1b\x12"});
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(r.s->MEM_STATUS, pad("Stopped: BOOK.PRN", 30));
}

TEST(AddressBook, EscAtTheReloadPromptStopsBeforeTheBackSides) {
  BookRig r;
  r.s->set.SET_PRTYPE = 2;
  r.s->set.SET_BKBACK = "Y";
  r.s->set.SET_BKCOMP = "Y";
  r.s->set.SET_CAT = "Z";
  r.kb.press(K::Esc);
  const Script out = decode(r.print(), 132);
  // The front side's own form feed, then the stop's, then the reset codes; no back side.
  const Script ending = {"FF", "FF", "^\x1b(s10H", "^\x1b&l6D"};
  EXPECT_EQ(Script(out.end() - 4, out.end()), ending);
  EXPECT_EQ(std::count(out.begin(), out.end(), "^\x1b(s16.66H"), 1);
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(r.s->MEM_STATUS, pad("Stopped: BOOK.PRN", 30));
}

// Thirty names share one key; pages begin inside the run, and each is found again exactly.
TEST(AddressBook, PagesStartingInsideARunOfEqualKeysAreFoundExactly) {
  BookRig r;
  r.s->set.SET_BKADDR = "N";
  std::vector<std::string> phones;
  for (int i = 10; i < 40; ++i) {
    phones.push_back("555-00" + std::to_string(i));
    r.add({{.last = i % 2 ? "SMITH" : "Smith", .first = "John", .home = phones.back()}});
  }
  const std::string out = r.print();
  EXPECT_EQ(rows_of(out, 80), "(1,2)(3,4)/");  // 11, 11 and 8 names
  for (const std::string& phone : phones) {
    size_t count = 0;
    for (size_t at = out.find(phone); at != std::string::npos; at = out.find(phone, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << phone;
  }
}

// A name changed behind the program's back, between the front and the back sides, changes
// nothing: the back sides print the pages as they were laid out, matching the front sides.
TEST(AddressBook, ANameChangedDuringTheRunLeavesTheBookAsLaidOut) {
  BookRig r;
  r.s->set.SET_BKADDR = "N";
  r.s->set.SET_BKNEWPG = "Y";
  r.s->set.SET_BKBACK = "Y";
  r.add({{.last = "Adams"}, {.last = "Baker"}, {.last = "Clark"}, {.last = "Dodd"}});
  r.kb.check([&] {
        NamesStore& names = *r.files->names;
        names.set_order(Order::Name);
        NameRec n = test::name("DODD");
        names.seek(n);
        ASSERT_TRUE(names.next(n));
        n.NAM_LAST = pad("Zed", 33);
        ASSERT_TRUE(names.put(n));
      })
      .press(K::Enter);
  const std::string out = r.print();
  EXPECT_EQ(rows_of(out, 80), "(1,3)/(4,2)/");
  EXPECT_NE(out.find("Dodd"), std::string::npos);
  EXPECT_EQ(out.find("Zed"), std::string::npos);
  EXPECT_NE(out.find("Baker"), std::string::npos);
}

// The laid-out pages are kept in the temporary directory; when they cannot be, nothing but
// the end of the run is printed and the status says why.
TEST(AddressBook, PagesThatCannotBeKeptEndTheRunWithAReason) {
  BookRig r;
  r.add(kThree);
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string before = tmpdir ? tmpdir : "";
  setenv("TMPDIR", (r.dir.path() / "missing").c_str(), 1);
  const std::string out = r.print();
  if (tmpdir) setenv("TMPDIR", before.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_EQ(decode(out, 80), Script{"FF"});
  EXPECT_EQ(r.s->MEM_STATUS, pad("TEMP DIR not found", 30));
}

// Page 12: "-", two blanks, 12, one blank, "-", centred in the text width.
TEST(AddressBook, PageNumbersCentredOddColumnToTheLeft) {
  BookRig r;
  r.s->set.SET_BKADDR = "N";
  r.s->set.SET_BKNEWPG = "Y";
  r.s->set.SET_BKBIND = "C";
  for (int i = 0; i < 12; ++i) r.add({{.last = std::string(1, char('A' + i))}});
  const Script out = decode(r.print(), 80);
  EXPECT_NE(std::find(out.begin(), out.end(),
                      ".               -  1  -               .               -  12 -               ."),
            out.end());
}

// Control bytes in a name, its address, phones or notes (an imported file may hold them)
// print as blanks: a form feed must not eject a sheet, nor an Esc change the printer's
// settings, in the middle of the book.
TEST(AddressBook, ControlBytesInTheNamesPrintAsBlanks) {
  BookRig r;
  r.s->set.SET_BKNOTES = "Y";
  r.add({{.last = "Ring\x0c" "er", .first = "Bell\x07", .addr = "1 \x1b" "E St", .city = "Re\x0b" "no",
          .home = "555\x0d" "1234", .notes = "Calls\x0c" "late\x1b"}});
  const std::string clean_name_bytes = [&] {
    BookRig plain;
    plain.s->set.SET_BKNOTES = "Y";
    plain.add({{.last = "Ring er", .first = "Bell ", .addr = "1  E St", .city = "Re no",
                .home = "555 1234", .notes = "Calls late "}});
    return plain.print();
  }();
  EXPECT_EQ(r.print(), clean_name_bytes);
}

}  // namespace
}  // namespace q
