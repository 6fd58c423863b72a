// Category words into codes over the category table, and codes back into words.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/text.h"
#include "exchange/category_words.h"
#include "exchange/imported_names.h"

namespace q {
namespace {

using test::category;

// Puts the table into one string in its own order, with descriptions clipped, as in "B=Family
// F=Friends ". One comparison then checks codes, descriptions, order and that nothing was added.
std::string table_text(const std::vector<CatRec>& table) {
  std::string t;
  for (const CatRec& c : table) t += c.CAT_CODE + "=" + clip(c.CAT_DESC) + " ";
  return t;
}

TEST(CategoryWords, WordsBecomeCodesCreatingCategoriesWhileCodesLast) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::string codes;  // NAM_CATS, 8 wide
    // True when something was lost: a word that got no code, or a description that had to be
    // shortened.
    bool cut;
    std::string table_after;
  };
  const std::string start = "B=Family F=Friends X=Christmas cards ";
  const Case cases[] = {
      {"descriptions match ignoring case and blanks", {"family", " FRIENDS "}, "BF      ", false, start},
      {"a word without a category makes one with the first free code", {"Work", "Family"},
       "AB      ", false, "A=Work " + start},
      {"the next takes the next free code, past used ones", {"Work", "Golf"}, "AC      ", false,
       "A=Work B=Family C=Golf F=Friends X=Christmas cards "},
      {"a word twice is one code", {"Golf", "golf", "GOLF"}, "A       ", false, "A=Golf " + start},
      {"a ninth category is left out", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, "ACDEGHIJ", true,
       "A=a B=Family C=b D=c E=d F=Friends G=e H=f I=g J=h X=Christmas cards "},
      {"a ninth that repeats one of the eight is no loss",
       {"a", "b", "c", "d", "e", "f", "g", "Family", "family"}, "ACDEGHIB", false,
       "A=a B=Family C=b D=c E=d F=Friends G=e H=f I=g X=Christmas cards "},
      {"a word longer than a description is cut", {std::string(35, 'w')}, "A       ", true,
       "A=" + std::string(30, 'w') + " " + start},
      {"blank words are nothing", {"", "  "}, "        ", false, start},
  };
  for (const Case& c : cases) {
    // Built anew for each case, because codes_for adds the categories it creates to this very
    // table.
    std::vector<CatRec> table = {category('B', "Family"), category('F', "Friends"),
                                 category('X', "Christmas cards")};
    CategoryCodes codes(table);
    bool cut = false;
    EXPECT_EQ(codes.codes_for(c.words, cut), c.codes) << c.what;
    EXPECT_EQ(cut, c.cut) << c.what;
    EXPECT_EQ(table_text(table), c.table_after) << c.what;
  }
}

// Every code that a new category could get is already in use. "cA" still finds its category, while
// "New" is left out and reported through cut, with the table no larger than before.
TEST(CategoryWords, WhenCodesRunOutWordsAreLeftOut) {
  std::vector<CatRec> table;
  for (char code : kNewCategoryCodes) table.push_back(category(code, std::string("c") + code));
  // The table is kept in code order, which the order of kNewCategoryCodes need not be.
  std::sort(table.begin(), table.end(),
            [](const CatRec& a, const CatRec& b) { return a.CAT_CODE < b.CAT_CODE; });
  CategoryCodes codes(table);
  bool cut = false;
  EXPECT_EQ(codes.codes_for({"cA", "New"}, cut), "A       ");
  EXPECT_TRUE(cut);
  EXPECT_EQ(codes.created(), 0);
  EXPECT_EQ(table.size(), kNewCategoryCodes.size());
}

TEST(CategoryWords, CodesBecomeAListOfTheirDescriptions) {
  const std::vector<CatRec> table = {category('A', "  Work  "), category('F', "Family"),
                                     category('S', "* Stars; and, more\\:::")};
  NameRec r;
  r.NAM_CATS = "F AZFS  ";  // a blank, a repeat, a code without a category
  // The order follows NAM_CATS, not the table: F gives Family, A gives Work without its outer
  // blanks, Z has no category and the second F is dropped. In the last description the star,
  // semicolon, comma and backslash each get a backslash before them, while the run of three colons
  // gets a single one.
  EXPECT_EQ(category_list(r, table, ','), "Family,Work,\\* Stars\\; and\\, more\\\\\\:::");
}

// Codes above 127 sort after the letters, as the category table keeps them.
TEST(CategoryWords, CodesAbove127AreFoundAndKeepTheTableInOrder) {
  // Where char is signed, '\x82' is negative and a plain char comparison would put it before 'B'.
  std::vector<CatRec> table = {category('B', "Family"), category('\x82', "Cafes")};
  CategoryCodes codes(table);
  bool cut = false;
  // The literal is split because a hex escape takes in every hex digit after it, so "\x82A" would
  // be read as one escape. The codes come in the order of the words, although the new A goes to
  // the front of the table.
  EXPECT_EQ(codes.codes_for({"cafes", "Work"}, cut), "\x82" "A      ");
  EXPECT_EQ(table_text(table), "A=Work B=Family \x82=Cafes ");
  NameRec r;
  r.NAM_CATS = "\x82" "B      ";
  EXPECT_EQ(category_list(r, table, ','), "Cafes,Family");
}

}  // namespace
}  // namespace q
