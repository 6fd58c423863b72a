// The duplicates report printed to a file in the data directory: the whole output on a small
// file, which neighbours make a pair, the page break after nine pairs, an empty selection
// and a stop with Esc. The fixed clock makes every header's date DEC 13,2026.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "data/session.h"
#include "data/text.h"
#include "printing/list_reports.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Rig;

const std::string kFooter = "\n\r\f\r\r";

// The rest of a page: CR, a line feed for each body line still free, the footer.
std::string end_page(int free_lines) { return "\r" + std::string(size_t(free_lines), '\n') + kFooter; }

struct Entry {
  const char* last;
  const char* first = "";
  const char* zip = "";
  const char* cats = "";
  const char* title = "";
  const char* addr1 = "";
  const char* addr2 = "";
  const char* city = "";
  const char* st = "";
};

NameRec record(const Entry& e) {
  NameRec n = test::name(e.last, e.first);
  n.NAM_ZIP = pad(e.zip, 10);
  n.NAM_CATS = pad(e.cats, 8);
  n.NAM_TITLE = pad(e.title, 12);
  n.NAM_ADDR1 = pad(e.addr1, 33);
  n.NAM_ADDR2 = pad(e.addr2, 33);
  n.NAM_CITY = pad(e.city, 18);
  n.NAM_ST = pad(e.st, 2);
  return n;
}

// A rig with the report title "Members", the categories A and Q (which nobody has) and these
// names, stored in one transaction.
std::unique_ptr<Rig> rig(const std::vector<Entry>& entries, char category = ' ') {
  SetupRec set = default_setup();
  set.SET_TITL = pad("Members", 30);
  set.SET_CAT.assign(1, category);
  auto r = std::make_unique<Rig>(set);
  r->add_category('A', "Friends");
  r->add_category('Q', "Quiet ones");
  NamesStore::Batch batch(*r->files->names);
  for (const Entry& e : entries) r->add_name(record(e));
  EXPECT_TRUE(batch.commit());
  return r;
}

std::string printed(Rig& r) {
  r.s->set.SET_DVNM = pad("DUPS.PRN", 20);
  REPT_DUP(*r.s);
  std::ifstream f(r.dir.path() / "DUPS.PRN", std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

std::string all_names_header(const std::string& page) {
  return "     DEC 13,2026                      Members                       Page " + page +
         "\n\r"
         "               ** All Names **                           Possible Duplicates\n\n\r\r";
}

// The count at the end: two blank lines, then "Duplicates:" and the count.
std::string summary(const std::string& count) { return "\n\n\r         Duplicates: " + count + "\n\r\r"; }

// The block of two names that have nothing but a last name: each is a short address block,
// moved down a line.
std::string bare_pair(const std::string& left, const std::string& right) {
  const std::string blank = std::string(77, ' ');
  return blank + "\n\r" + "     " + pad(left, 33) + "      " + pad(right, 33) + "\n\r" +
         blank + "\n\r" + blank + "\n\r" + blank + "\n\n\r\r";
}

// Columns:  0         1         2         3         4         5         6         7
//           01234567890123456789012345678901234567890123456789012345678901234567890123456

// Category A in ZIP order: Brown alone at 10001, three Dr. Lees at 02134 (two pairs, the
// middle one in both), Smith, John and SMITH, JOHN at 94596; the Smith of category B takes
// no part.
TEST(DuplicatesReport, WholeOutputOfACategory) {
  auto r = rig(
      {
          {.last = "Smith", .first = "John", .zip = "94596", .cats = "A", .addr1 = "1 Oak Ln",
           .city = "Walnut Creek", .st = "CA"},
          {.last = "SMITH", .first = "JOHN", .zip = "94596", .cats = "CA", .addr1 = "1 Oak Lane",
           .addr2 = "Apt 2", .city = "Walnut Creek", .st = "CA"},
          {.last = "Brown", .first = "Amy", .zip = "10001", .cats = "A"},
          {.last = "Smith", .first = "John", .zip = "94596", .cats = "B"},
          {.last = "Lee", .zip = "02134", .cats = "A", .title = "Dr.", .addr1 = "A St",
           .city = "Boston", .st = "MA"},
          {.last = "Lee", .zip = "02134", .cats = "A", .title = "Dr.", .addr1 = "B St",
           .city = "Boston", .st = "MA"},
          {.last = "Lee", .zip = "02134", .cats = "A", .title = "Dr.", .addr1 = "C St",
           .city = "Boston", .st = "MA"},
      },
      'A');
  EXPECT_EQ(printed(*r),
            "     DEC 13,2026                      Members                       Page   1\n\r"
            "     Category: Friends                                   Possible Duplicates\n\n\r\r"
            "                                                                             \n\r"
            "     Lee, Dr.                               Lee, Dr.                         \n\r"
            "     A St                                   B St                             \n\r"
            "     Boston, MA  02134                      Boston, MA  02134                \n\r"
            "                                                                             \n\n\r\r"
            "                                                                             \n\r"
            "     Lee, Dr.                               Lee, Dr.                         \n\r"
            "     B St                                   C St                             \n\r"
            "     Boston, MA  02134                      Boston, MA  02134                \n\r"
            "                                                                             \n\n\r\r"
            "                                            SMITH, JOHN                      \n\r"
            "     Smith, John                            1 Oak Lane                       \n\r"
            "     1 Oak Ln                               Apt 2                            \n\r"
            "     Walnut Creek, CA  94596                Walnut Creek, CA  94596          \n\r"
            "                                                                             \n\n\r\r"
            "\n\n\r"
            "         Duplicates:       3\n\r\r" +
                end_page(34));
}

// Which neighbours make a pair: the whole ZIP exactly, the first 17 characters of the last
// name and the first 5 of the first name whatever their case.
TEST(DuplicatesReport, WhichNeighboursArePairs) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    char category;
    int pairs;
  };
  const std::vector<Case> cases = {
      {"letter case in the names is ignored",
       {{"Smith", "John", "94596"}, {"SMITH", "JOHN", "94596"}}, ' ', 1},
      {"first names agreeing in 5 characters",
       {{"Smith", "Roberta", "94596"}, {"Smith", "Robert", "94596"}}, ' ', 1},
      {"JONAT is not JONAS", {{"Smith", "Jonathan", "94596"}, {"Smith", "Jonas", "94596"}}, ' ', 0},
      {"last names agreeing in 17 characters",
       {{"Worthington-Smythe", "Alexandra"}, {"Worthington-Smyth", "Alexander"}}, ' ', 1},
      {"a longer ZIP", {{"Smith", "John", "94596"}, {"Smith", "John", "94596-1234"}}, ' ', 0},
      {"a ZIP in other letters' case", {{"Smith", "John", "SW1A 1AA"}, {"Smith", "John", "sw1a 1aa"}},
       ' ', 0},
      {"a ZIP with a blank more", {{"Smith", "John", "94596"}, {"Smith", "John", "945 96"}}, ' ', 0},
      {"one in the category and one not",
       {{"Smith", "John", "94596", "A"}, {"Smith", "John", "94596", "B"}}, 'A', 0},
      {"a name of another category between two of the category",
       {{"Smith", "John", "94596", "A"}, {"Smith", "John", "94596", "B"},
        {"Smith", "John", "94596", "A"}},
       'A', 1},
      {"four entries of one name", {{"Lee"}, {"Lee"}, {"LEE"}, {"lee"}}, ' ', 3},
      {"one name alone", {{"Lee"}}, ' ', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = rig(c.entries, c.category);
    const std::string out = printed(*r);
    const std::string tail = summary(right_number(c.pairs, 7)) + end_page(55 - 6 * c.pairs - 3);
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), 1);
  }
}

// Nine pairs of 6 lines fill 54 of the 55 body lines: the tenth begins page 2.
TEST(DuplicatesReport, TheTenthPairBeginsPage2) {
  std::vector<std::string> lasts;
  for (char c = 'A'; c <= 'J'; ++c) lasts.push_back(std::string("Pair ") + c);
  std::vector<Entry> entries;
  for (const std::string& last : lasts) entries.push_back({last.c_str()});
  const std::vector<std::string> capitals = {"PAIR A", "PAIR B", "PAIR C", "PAIR D", "PAIR E",
                                             "PAIR F", "PAIR G", "PAIR H", "PAIR I", "PAIR J"};
  for (const std::string& last : capitals) entries.push_back({last.c_str()});
  auto r = rig(entries);
  std::string expected = all_names_header("  1");
  for (size_t i = 0; i < 9; ++i) expected += bare_pair(lasts[i], capitals[i]);
  expected += end_page(1) + all_names_header("  2") + bare_pair("Pair J", "PAIR J") +
              summary("     10") + end_page(46);
  EXPECT_EQ(printed(*r), expected);
  EXPECT_EQ(r->s->MEM_PAGENO, 2);
}

// No names, or a category nobody belongs to: the header, the count 0, the blank body.
TEST(DuplicatesReport, NoNamesStillPrintOnePageWithTheCount) {
  {
    auto r = rig({});
    EXPECT_EQ(printed(*r), all_names_header("  1") + summary("      0") + end_page(52));
  }
  {
    auto r = rig({{"Lee"}, {"Lee"}}, 'Q');
    EXPECT_EQ(printed(*r),
              "     DEC 13,2026                      Members                       Page   1\n\r"
              "     Category: Quiet ones                                Possible Duplicates\n\n\r\r" +
                  summary("      0") + end_page(52));
  }
}

// Esc before a name, answered "Y": the page is finished, without the count. "N": the report
// runs to its end.
TEST(DuplicatesReport, EscStopsWithoutTheCount) {
  for (const char* answer : {"Y", "N"}) {
    SCOPED_TRACE(answer);
    auto r = rig({{"Pair A"}, {"Pair A"}, {"Pair B"}, {"Pair B"}});
    r->kb.ahead(chr('x')).ahead(K::Esc).type(answer);  // before the second and third names
    const std::string pair_a = bare_pair("Pair A", "Pair A");
    const std::string pair_b = bare_pair("Pair B", "Pair B");
    if (std::string(answer) == "Y")
      EXPECT_EQ(printed(*r), all_names_header("  1") + pair_a + end_page(49));
    else
      EXPECT_EQ(printed(*r),
                all_names_header("  1") + pair_a + pair_b + summary("      2") + end_page(40));
    EXPECT_TRUE(r->kb.finished());
  }
}

}  // namespace
}  // namespace q
