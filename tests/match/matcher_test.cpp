// The duplicate matcher on a table of pairs: what is one person entered twice, what is a
// household, what is a namesake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/matcher.h"

namespace q::match {
namespace {

// The parts of a name that vary between the pairs. An empty string leaves the field blank, as the
// phone does in the typo cases, so such a pair has to be decided on name and address alone.
struct Entry {
  const char* first;
  const char* last;
  const char* addr;
  const char* zip;
  const char* phone;
};

// Builds a full record from an entry. City and state are the same for each, so the case in another
// town differs from John in ZIP and phone, not in the city field.
NameRec name(const Entry& e) {
  NameRec r;
  r.NAM_FRST = e.first;
  r.NAM_LAST = e.last;
  r.NAM_ADDR1 = e.addr;
  r.NAM_CITY = "Laramie";
  r.NAM_ST = "WY";
  r.NAM_ZIP = e.zip;
  r.NAM_HMPH = e.phone;
  // Brings the fields to their stored widths, so that score gets records padded as the store holds
  // them.
  r.normalise();
  return r;
}

// The left side of each pair in the table, and records 0 and 4 of the find_pairs test.
const Entry kJohn = {"John", "Johnson", "412 Vine Street", "82061", "(307) 555-0142"};

// One pair with its expected verdict at both levels. In the table one person is also one
// household, while a household member such as Mary is not the same person.
struct Case {
  const char* what;
  Entry other;
  bool person;     // the same person
  bool household;  // the same household
};

// The cases stand close to the border on purpose. John at 418 with another phone is a namesake,
// though name, street and ZIP agree; John at 9 Elm Ave is the same person, because the phone
// agrees once its punctuation is gone.
const Case kCases[] = {
    {"nickname", {"Jack", "Johnson", "412 Vine Street", "82061", "(307) 555-0142"}, true, true},
    {"initial", {"J.", "Johnson", "412 Vine Street", "82061", "307-555-0142"}, true, true},
    {"typo in the last name", {"John", "Jognson", "412 Vine Street", "82061", ""}, true, true},
    {"typo in the first name", {"Jonh", "Johnson", "412 Vine St", "82061", ""}, true, true},
    {"street abbreviated", {"John", "JOHNSON", "412 VINE ST.", "82061", "3075550142"}, true, true},
    {"ZIP+4", {"John", "Johnson", "412 Vine St", "82061-0248", "(307) 555-0142"}, true, true},
    {"first and last swapped", {"Johnson", "John", "412 Vine Street", "82061", ""}, true, true},
    {"moved house, same phone", {"John", "Johnson", "9 Elm Ave", "82070", "307 555 0142"}, true, true},
    {"household member", {"Mary", "Johnson", "412 Vine Street", "82061", "(307) 555-0142"}, false, true},
    {"look-alike household member", {"Joan", "Johnson", "412 Vine St.", "82061", "(307) 555-0142"}, false, true},
    {"namesake at another number", {"John", "Johnson", "418 Vine Street", "82061", "(307) 555-0199"}, false, false},
    {"namesake in another town", {"John", "Johnson", "412 Vine Street", "60614", "(312) 555-0100"}, false, false},
    {"another family next door", {"Carl", "Peterson", "414 Vine Street", "82061", "(307) 555-0777"}, false, false},
};

TEST(Matcher, TableOfPairs) {
  const NameRec john = name(kJohn);
  for (const Case& c : kCases) {
    const NameRec other = name(c.other);
    EXPECT_EQ(score(john, other, Level::Person) >= kDefaultThreshold, c.person) << c.what;
    EXPECT_EQ(score(john, other, Level::Household) >= kDefaultThreshold, c.household) << c.what;
    // Order must not change the score: find_pairs gives each pair once, lower index first, so a
    // score that depended on the side would depend on the order of the list.
    EXPECT_EQ(score(john, other, Level::Person), score(other, john, Level::Person)) << c.what;
  }
}

// All but the given names agrees here, and those are one or two letters apart. Plain likeness of
// spelling would join them, so this guards the limit against becoming too generous, where the typo
// cases guard it against becoming too strict.
TEST(Matcher, LookAlikeGivenNamesInOneHousehold) {
  for (auto [a, b] : {std::pair{"Paul", "Paula"}, {"Mary", "Mark"}, {"Daniel", "Danielle"}}) {
    const NameRec x = name({a, "Smith", "7 Oak Ave", "53703", "608-555-0101"});
    const NameRec y = name({b, "Smith", "7 Oak Avenue", "53703", "608-555-0101"});
    EXPECT_LT(score(x, y, Level::Person), kDefaultThreshold) << a << " " << b;
  }
}

TEST(Matcher, FindPairsBestFirstAndOnlyOnce) {
  std::vector<NameRec> names;
  names.push_back(name(kJohn));
  names.push_back(name({"Mary", "Johnson", "412 Vine Street", "82061", "(307) 555-0142"}));
  names.push_back(name({"Carl", "Peterson", "9 Elm Ave", "82070", "307-555-0777"}));
  names.push_back(name({"Jonh", "Johnson", "412 Vine St", "82061", ""}));
  names.push_back(name({"John", "Johnson", "412 Vine Street", "82061", "(307) 555-0142"}));
  const std::vector<Pair> person = find_pairs(names, Level::Person);
  ASSERT_EQ(person.size(), 3u);  // 0-3, 0-4, 3-4; never Mary, never Carl
  // Record 4 repeats record 0 field for field, so it gets the full 100 and heads the list. The
  // other two pairs both set record 3 against the same data, so only falling scores are asked of
  // them.
  EXPECT_EQ(person[0], (Pair{0, 4, 100}));
  for (size_t i = 1; i < person.size(); ++i) EXPECT_GE(person[i - 1].score, person[i].score);
  for (const Pair& p : person) {
    EXPECT_LT(p.a, p.b);
    EXPECT_NE(p.a, 1u);
    EXPECT_NE(p.b, 2u);
  }
  // The household: Mary too, with each of the three.
  EXPECT_EQ(find_pairs(names, Level::Household).size(), 6u);
  EXPECT_TRUE(find_pairs({}, Level::Person).empty());
}

TEST(Matcher, DiffersIgnoresCaseAndTrailingBlanks) {
  const NameRec a = name(kJohn);
  NameRec b = name({"JOHN", "Johnson", "412 Vine St", "82061", "(307) 555-0142"});
  // Case alone is no difference. The address is the one field that differs by more than case, and
  // it counts as different here although street_line would turn both spellings into the same text.
  EXPECT_FALSE(differs(a, b, kNameFields[1]));
  EXPECT_TRUE(differs(a, b, kNameFields[3]));
}

}  // namespace
}  // namespace q::match
