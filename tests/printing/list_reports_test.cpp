// The list reports printed to a file in the data directory: whole outputs byte for byte on
// small fixtures, page breaks, a category with no names, the Esc check, and awkward field
// contents. The fixed clock makes every header's date DEC 13,2026.
#include "printing/list_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "data/dates.h"
#include "data/session.h"
#include "data/text.h"
#include "platform/clock.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Rig;
using Report = std::function<void(Session&)>;

const std::string kFooter = "\n\r\f\r\r";

// The rest of a page: CR, a line feed for each body line still free, the footer.
std::string end_page(int free_lines) { return "\r" + std::string(size_t(free_lines), '\n') + kFooter; }

void fill(std::string& field, std::string_view text) { field = pad(text, field.size()); }

// A business with three address lines and only a work phone; notes in the second half only.
NameRec acme() {
  NameRec n;
  fill(n.NAM_LAST, "Acme Hardware");
  fill(n.NAM_ADDR1, "Unit 4");
  fill(n.NAM_ADDR2, "Mill Park");
  fill(n.NAM_ADDR3, "400 River Rd");
  fill(n.NAM_CITY, "Portland");
  fill(n.NAM_ST, "OR");
  fill(n.NAM_ZIP, "97201");
  fill(n.NAM_WKPH, "503-555-0400");
  fill(n.NAM_CATS, "B");
  n.NAM_UPDT = day_number(2025, 11, 30);
  n.NAM_CMTS = std::string(64, ' ') + pad("Open Sundays", 64);
  return n;
}

// A person with every field but the second address lines; a short block, moved down a line.
NameRec adams() {
  NameRec n;
  fill(n.NAM_TITLE, "Ms.");
  fill(n.NAM_FRST, "Ann");
  fill(n.NAM_LAST, "Adams");
  fill(n.NAM_ADDR1, "12 Elm St");
  fill(n.NAM_CITY, "Salem");
  fill(n.NAM_ST, "OR");
  fill(n.NAM_ZIP, "97301");
  fill(n.NAM_HMPH, "503-555-0101");
  fill(n.NAM_WKPH, "503-555-0199");
  fill(n.NAM_EXT, "12");
  fill(n.NAM_SALN, "Dear Ann:");
  fill(n.NAM_CATS, "AB");
  n.NAM_UPDT = day_number(2024, 3, 5);
  fill(n.NAM_CMTS, "Likes tea");
  return n;
}

// Every field blank but the last name; no update date.
NameRec zed() { return test::name("Zed"); }

using test::read_file;

// Runs a report to the file REPORT.PRN and returns what it holds.
std::string printed(Rig& r, const Report& report) {
  r.s->set.SET_DVNM = pad("REPORT.PRN", 20);
  report(*r.s);
  return read_file(r.dir.path() / "REPORT.PRN");
}

Report prt_rept(int style) {
  return [style](Session& s) { PRT_REPT(s, style == 11); };
}

// A rig with the report title "Members", the categories A, B and Q (which nobody has) and
// these names, stored in one transaction.
std::unique_ptr<Rig> rig(const std::vector<NameRec>& names, char category = ' ',
                         test::Engine engine = test::Engine::Sqlite) {
  SetupRec set = default_setup();
  set.SET_TITL = pad("Members", 30);
  set.SET_CAT.assign(1, category);
  auto r = std::make_unique<Rig>(set, engine);
  r->add_category('A', "Friends");
  r->add_category('B', "Business");
  r->add_category('Q', "Quiet ones");
  NamesStore::Batch batch(*r->files->names);
  for (const NameRec& n : names) r->add_name(n);
  EXPECT_TRUE(batch.commit());
  return r;
}

// Names with the last names `prefix` + A, B, ... up to `last`.
std::vector<NameRec> lettered(const std::string& prefix, char last) {
  std::vector<NameRec> names;
  for (char c = 'A'; c <= last; ++c) names.push_back(test::name(prefix + c));
  return names;
}

// The headers of "Name & Phones" and of "Misc. + above" over all names, on page "  1" etc.
std::string phones_header(const std::string& page) {
  return "    DEC 13,2026                       Members                          Page " + page +
         "\n\n\r"
         "              ** All Names **                Home            Work\n\n\r\r";
}
std::string misc_header(const std::string& page) {
  return "    DEC 13,2026                      Members                        Page " + page +
         "\n\r"
         "              ** All Names **               \n\n\r\r";
}

// Columns:  0         1         2         3         4         5         6         7
//           0123456789012345678901234567890123456789012345678901234567890123456789012345678

// The same bytes on either engine.
class ListReportsOn : public ::testing::TestWithParam<test::Engine> {};
INSTANTIATE_TEST_SUITE_P(Engines, ListReportsOn, ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::engine_name);

TEST_P(ListReportsOn, WholeOutputsOnASmallFile) {
  struct Case {
    const char* what;
    Report report;
    char category;
    std::vector<NameRec> names;
    std::string bytes;
  };
  const std::vector<NameRec> all = {zed(), adams(), acme()};
  const std::vector<Case> cases = {
      {"Name & Phones, all names", PH_LIST, ' ', all,
       "    DEC 13,2026                       Members                          Page   1\n\n\r"
       "              ** All Names **                Home            Work\n\n\r\r"
       "\r"
       "      Acme Hardware.......................                 503-555-0400        \n\r\r"
       "      Adams, Ann.......................... 503-555-0101    503-555-0199    12  \n\r\r"
       "      Zed.................................                                     \n\r\r"
       + end_page(51)},
      {"Address + above, all names: the odd name has its block alone", REPT_ADR, ' ', all,
       "DEC 13,2026                         Members                            Page   1\n\r"
       "          ** All Names **               \n\n\r\r"
       "\n\r"
       "      Acme Hardware                                                          \n\r"
       "      Unit 4                                Adams, Ann                       \n\r"
       "      Mill Park                             12 Elm St                        \n\r"
       "      400 River Rd                          Salem, OR  97301                 \n\r"
       "      Portland, OR  97201                                                    \n\r"
       "                    Wk: 503-555-0400    Hm: 503-555-0101    Wk: 503-555-0199   \n\r"
       "                                                           Ext: 12  \n\r\r"
       "\n\r"
       "                                                                             \n\r"
       "      Zed                                                                    \n\r"
       "                                                                             \n\r"
       "                                                                             \n\r"
       "                                                                             \n\r"
       "                                                                               \n\r"
       "                                                                    \n\r\r"
       + end_page(39)},
      {"Misc. + above, category B", prt_rept(10), 'B', all,
       "    DEC 13,2026                      Members                        Page   1\n\r"
       "    Category: Business                      \n\n\r\r"
       "    Acme Hardware                                                              \n\r"
       "    Unit 4                                                                \n\r"
       "    Mill Park                                        Work: 503-555-0400        \n\r"
       "    400 River Rd                                  Updated: 11/30/25\n\r"
       "    Portland, OR  97201                                    Categories: B       \n\r\r"
       "\n\r\r"
       "                                               Salutation: Dear Ann:           \n\r"
       "    Adams, Ann                                       Home: 503-555-0101   \n\r"
       "    12 Elm St                                        Work: 503-555-0199    12  \n\r"
       "    Salem, OR  97301                              Updated: 03/05/24\n\r"
       "                                      Title: Ms.           Categories: AB      \n\r\r"
       "\n\r\r"
       + end_page(43)},
      {"Notes + above, category B: notes only in the second half print one line", prt_rept(11),
       'B', all,
       "    DEC 13,2026                      Members                        Page   1\n\r"
       "    Category: Business                      \n\n\r\r"
       "    Acme Hardware                                                              \n\r"
       "    Unit 4                                                                \n\r"
       "    Mill Park                                        Work: 503-555-0400        \n\r"
       "    400 River Rd                                  Updated: 11/30/25\n\r"
       "    Portland, OR  97201                                    Categories: B       \n\r\r"
       "           Open Sundays                                                    \n\r\r"
       "\n\r\r"
       "                                               Salutation: Dear Ann:           \n\r"
       "    Adams, Ann                                       Home: 503-555-0101   \n\r"
       "    12 Elm St                                        Work: 503-555-0199    12  \n\r"
       "    Salem, OR  97301                              Updated: 03/05/24\n\r"
       "                                      Title: Ms.           Categories: AB      \n\r\r"
       "           Likes tea                                                       \n\r\r"
       "\n\r\r"
       + end_page(41)},
      {"Misc. + above: every field blank but the last name, no update date", prt_rept(10), ' ', {zed()},
       misc_header("  1") +
       "                                                                               \n\r"
       "    Zed                                                                   \n\r"
       "                                                                               \n\r"
       "                                                  Updated:         \n\r"
       "                                                                               \n\r\r"
       "\n\r\r"
       + end_page(49)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = rig(c.names, c.category, GetParam());
    EXPECT_EQ(printed(*r, c.report), c.bytes);
    EXPECT_EQ(r->s->MEM_PAGENO, 1);
    EXPECT_EQ(r->s->MEM_STATUS, pad("Printed to REPORT.PRN", 30));
  }
}

// A category nobody belongs to: one page, the header and a blank body.
TEST(ListReports, ACategoryWithNoNamesStillPrintsOnePage) {
  struct Case {
    const char* what;
    Report report;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"Name & Phones", PH_LIST,
       "    DEC 13,2026                       Members                          Page   1\n\n\r"
       "    Category: Quiet ones                     Home            Work\n\n\r\r"
       "\r" + end_page(54)},
      {"Address + above", REPT_ADR,
       "DEC 13,2026                         Members                            Page   1\n\r"
       "Category: Quiet ones                    \n\n\r\r" + end_page(55)},
      {"Misc. + above", prt_rept(10),
       "    DEC 13,2026                      Members                        Page   1\n\r"
       "    Category: Quiet ones                    \n\n\r\r" + end_page(55)},
      {"Notes + above", prt_rept(11),
       "    DEC 13,2026                      Members                        Page   1\n\r"
       "    Category: Quiet ones                    \n\n\r\r" + end_page(55)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = rig({adams()}, 'Q');
    EXPECT_EQ(printed(*r, c.report), c.bytes);
  }
}

// "Name & Phones" holds 54 names a page: the 55th begins page 2.
TEST(ListReports, NameAndPhonesBreaksThePageAfter54Names) {
  auto nn = [](int i) { return (i < 10 ? "0" : "") + std::to_string(i); };
  auto row = [&](int i) {
    return "      Name" + nn(i) + std::string(30, '.') + std::string(37, ' ') + "\n\r\r";
  };
  for (int names : {54, 55}) {
    SCOPED_TRACE(names);
    std::vector<NameRec> file;
    for (int i = 1; i <= names; ++i) file.push_back(test::name("Name" + nn(i)));
    auto r = rig(file);
    std::string expected = phones_header("  1") + "\r";
    for (int i = 1; i <= 54; ++i) expected += row(i);
    expected += end_page(0);
    if (names == 55) expected += phones_header("  2") + row(55) + end_page(53);
    EXPECT_EQ(printed(*r, PH_LIST), expected);
  }
}

// Which page each name's entry starts on, by the form feeds before it.
int page_of(const std::string& out, const std::string& text) {
  const size_t at = out.find(text);
  if (at == std::string::npos) return 0;
  return 1 + int(std::count(out.begin(), out.begin() + long(at), '\f'));
}

TEST(ListReports, BlocksAreNeverSplitAcrossPages) {
  // "Address + above": 6 blocks of 8 lines fill 48 of the 55; the 13th name begins page 2.
  {
    auto r = rig(lettered("Name", 'M'));
    const std::string out = printed(*r, REPT_ADR);
    EXPECT_EQ(page_of(out, "NameL"), 1);
    EXPECT_EQ(page_of(out, "NameM"), 2);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), 2);
  }
  // "Misc. + above": 9 entries of 6 lines fill 54; the 10th begins page 2.
  {
    auto r = rig(lettered("Name", 'J'));
    const std::string out = printed(*r, prt_rept(10));
    EXPECT_EQ(page_of(out, "NameI"), 1);
    EXPECT_EQ(page_of(out, "NameJ"), 2);
  }
  // "Notes + above": six entries of 6 lines and two of 7 fill 50; the ninth entry's block
  // ends the page, and its notes and blank line begin page 2.
  {
    std::vector<NameRec> names = lettered("Name", 'I');
    for (NameRec& n : names)
      if (n.NAM_LAST[4] >= 'G') fill(n.NAM_CMTS, "Note of " + n.NAM_LAST.substr(4, 1));
    auto r = rig(names);
    const std::string out = printed(*r, prt_rept(11));
    EXPECT_EQ(page_of(out, "NameI"), 1);
    const std::string page2 =
        misc_header("  2") +
        "           Note of I                                                       \n\r\r"
        "\n\r\r" + end_page(53);
    EXPECT_EQ(out.substr(out.size() - page2.size()), page2);
  }
}

// Esc before a name asks "Quit this? Y/N". "Y" stops at once: the output is that of a report
// over the names printed so far. "N" goes on as if nothing was typed.
TEST(ListReports, EscAnsweredYesFinishesThePageAndStops) {
  struct Case {
    const char* what;
    Report report;
    int keys_before_esc;  // names already checked when Esc is seen
    int names_printed;    // when the answer is Y
  };
  const std::vector<Case> cases = {
      {"Name & Phones", PH_LIST, 2, 2},
      {"Address + above, between pairs", REPT_ADR, 2, 2},
      {"Address + above, within a pair: the left half is not printed", REPT_ADR, 1, 0},
      {"Notes + above", prt_rept(11), 1, 1},
  };
  const std::vector<NameRec> names = {adams(), test::name("Baker"), test::name("Clark")};
  auto report_of = [&](const Case& c, int n) {
    auto r = rig({names.begin(), names.begin() + n});
    return printed(*r, c.report);
  };
  for (const Case& c : cases) {
    for (const char* answer : {"Y", "N"}) {
      SCOPED_TRACE(std::string(c.what) + ", answer " + answer);
      auto r = rig(names);
      for (int i = 0; i < c.keys_before_esc; ++i) r->kb.ahead(chr('x'));  // swallowed
      r->kb.ahead(K::Esc).type(answer);
      const std::string out = printed(*r, c.report);
      const bool stop = std::string(answer) == "Y";
      EXPECT_EQ(out, report_of(c, stop ? c.names_printed : 3));
      EXPECT_TRUE(r->kb.finished());
    }
  }
}

// Fields filled to their full width meet their neighbours without a gap; a name line of 33
// keeps 3 dots. Quotes print as they are; control bytes print as blanks, so nothing in a
// name's fields can move the paper or change the printer's mode.
TEST(ListReports, FullWidthFieldsQuotesAndControlBytes) {
  {
    NameRec n;
    fill(n.NAM_TITLE, "Prof.");
    fill(n.NAM_FRST, "Maximilian Augustus");
    fill(n.NAM_LAST, "Worthington-Smythe");
    fill(n.NAM_HMPH, "(503) 555-01019");
    fill(n.NAM_WKPH, "+1 503 555 0199");
    fill(n.NAM_EXT, "9999");
    auto r = rig({n});
    EXPECT_EQ(printed(*r, PH_LIST),
              phones_header("  1") + "\r"
              "      Worthington-Smythe, Maximilian Au... (503) 555-01019 +1 503 555 0199 9999\n\r\r" +
              end_page(53));
  }
  {
    NameRec n = test::name("O'Hara \"Big\"");
    n.NAM_CMTS = pad("Said \"no\", 'yes' \"\"quoted\"\"", 64) +
                 pad(std::string("ESC\x1b(s16H FF\x0c BEL\x07 CR\r LF\n end"), 64);
    fill(n.NAM_HMPH, "555\x1b" "E-0101");
    auto r = rig({n});
    EXPECT_EQ(printed(*r, prt_rept(11)),
        misc_header("  1") +
        "                                                                               \n\r"
        "    O'Hara \"Big\"                                     Home: 555 E-0101     \n\r"
        "                                                                               \n\r"
        "                                                  Updated:         \n\r"
        "                                                                               \n\r\r"
        "           Said \"no\", 'yes' \"\"quoted\"\"                                     \n\r\r"
        "           ESC (s16H FF  BEL  CR  LF  end                                  \n\r\r"
        "\n\r\r" + end_page(47));
  }
}

TEST(ListReports, DatesAndNumbersOfTheHeader) {
  EXPECT_EQ(long_date(Now{1990, 10, 31, 0, 0, 0, 0}), "OCT 31,1990");
  EXPECT_EQ(long_date(Now{2027, 1, 5, 0, 0, 0, 0}), "JAN 05,2027");
  EXPECT_EQ(right_number(1, 3), "  1");
  EXPECT_EQ(right_number(999, 3), "999");
  EXPECT_EQ(right_number(18519, 3), "18519");  // printed whole, never cut
  EXPECT_EQ(right_number(0, 7), "      0");
}

}  // namespace
}  // namespace q
