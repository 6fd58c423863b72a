// The duplicate finder's window and merge form on the headless screen, and what they leave
// in the names file: a merge rewrites one name and deletes the other at once; "not the same"
// is remembered so the pair never comes back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/dates.h"
#include "data/text.h"
#include "store/store.h"
#include "printing/find_dup.h"
#include "support/harness.h"

namespace q {
namespace {

using test::Rig;

NameRec person(const char* first, const char* last, const char* addr, const char* zip,
               const char* phone, const char* cats = "", const char* notes = "") {
  NameRec r = test::laramie(first, last, addr, zip, phone, cats, day_number(2020, 5, 1));
  r.NAM_CMTS = notes;
  r.normalise();
  return r;
}

// John and his second entry as Jack, and Mary of the same household, who is someone else.
void add_household(Rig& r) {
  r.add_category('A', "Friends");
  r.add_category('B', "Golf");
  r.add_name(person("John", "Johnson", "412 Vine Street", "82061", "(307) 555-0142", "A",
                    "Old friend."));
  r.add_name(person("Jack", "JOHNSON", "412 VINE ST.", "82061-0248", "", "B", "Plays golf."));
  r.add_name(person("Mary", "Johnson", "412 Vine Street", "82061", "(307) 555-0142"));
}

std::vector<NameRec> names_on_file(Rig& r) {
  std::vector<NameRec> out;
  r.files->names->set_order(Order::Name);
  r.files->names->top();
  for (NameRec n; r.files->names->next(n);) out.push_back(n);
  return out;
}

// In name order JOHNSON JACK comes before JOHNSON JOHN: Jack is left, John right.
TEST(FindDuplicates, ShowsThePairSideBySideWithTheDifferencesMarked) {
  Rig r;
  add_household(r);
  r.kb.check([&] {
        EXPECT_EQ(r.at(1, 4, 15), "Find Duplicates");
        EXPECT_EQ(r.at(2, 3, 20), pad("Pair 1 of 1", 20));
        EXPECT_EQ(r.at(2, 52, 13), "Level: Person");
        EXPECT_EQ(r.at(6, 2, 11), "*First Name");
        EXPECT_EQ(r.at(6, 16, 4), "Jack");
        EXPECT_EQ(r.at(6, 49, 4), "John");
        EXPECT_EQ(r.at(7, 2, 10), " Last Name");  // JOHNSON and Johnson are alike
        EXPECT_EQ(r.at(8, 2, 1), "*");
        EXPECT_EQ(r.at(8, 16, 31), pad("412 VINE ST.", 31));
        EXPECT_EQ(r.at(8, 49, 31), pad("412 Vine Street", 31));
        EXPECT_EQ(r.at(11, 2, 5), " City");
        EXPECT_EQ(r.at(13, 2, 4), "*ZIP");
        EXPECT_EQ(r.at(23, 3, 18), "L Merge, keep left");
        EXPECT_EQ(r.at(24, 66, 8), "Esc Quit");
      })
      .press(K::Esc);
  FIND_DUP(*r.s);
  EXPECT_EQ(clip(r.s->MEM_STATUS), "0 pairs merged");
  EXPECT_EQ(names_on_file(r).size(), 3u);
}

TEST(FindDuplicates, NotTheSameIsRememberedInTheNamesFile) {
  Rig r;
  add_household(r);
  r.kb.type("n")
      .check([&] { EXPECT_EQ(r.at(2, 3, 30), pad("No more pairs.  Press any key.", 30)); })
      .press(K::Enter);
  FIND_DUP(*r.s);
  std::vector<std::pair<int64_t, int64_t>> marked;
  ASSERT_TRUE(r.files->names->not_same(marked)) << r.files->names->error();
  EXPECT_EQ(marked, (std::vector<std::pair<int64_t, int64_t>>{{1, 2}}));

  r.files->names->close();  // read again from the file
  r.kb.check([&] { EXPECT_EQ(r.at(2, 3, 27), "No likely duplicates found."); }).press(K::Enter);
  FIND_DUP(*r.s);
  // The household level still sees Mary with each of them.
  EXPECT_EQ(find_likely_pairs(*r.s, match::Level::Household).pairs.size(), 2u);
}

TEST(FindDuplicates, MergeKeepsOneEntryTakesFieldsFromTheOtherAndJoinsCategoriesAndNotes) {
  Rig r;
  add_household(r);
  r.kb.type("L")
      .check([&] {
        EXPECT_EQ(r.at(1, 4, 5), "Merge");
        EXPECT_EQ(r.at(5, 3, 10), "First Name");
        EXPECT_EQ(r.at(5, 16, 4), "Jack");
        EXPECT_EQ(r.at(5, 49, 6), "* John");
        EXPECT_EQ(r.at(6, 49, 1), " ");  // the last names do not differ
        EXPECT_EQ(r.at(17, 16, 2), "BA");
        EXPECT_EQ(r.at(19, 15, 23), "Plays golf. Old friend.");
      })
      .press(K::Down)
      .press(K::F2)
      .check([&] { EXPECT_EQ(r.at(5, 16, 5), "John "); })
      .press(K::ShiftEnter)
      .check([&] { EXPECT_EQ(r.at(2, 3, 14), "No more pairs."); })
      .press(K::Enter);
  FIND_DUP(*r.s);
  EXPECT_EQ(clip(r.s->MEM_STATUS), "1 pair merged");
  const std::vector<NameRec> left = names_on_file(r);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(clip(left[0].NAM_FRST), "John");
  EXPECT_EQ(clip(left[0].NAM_ADDR1), "412 VINE ST.");
  EXPECT_EQ(clip(left[0].NAM_ZIP), "82061-0248");
  EXPECT_EQ(clip(left[0].NAM_CATS), "BA");
  EXPECT_EQ(clip(left[0].NAM_CMTS), "Plays golf. Old friend.");
  EXPECT_EQ(left[0].NAM_UPDT, day_number(2026, 12, 13));
  EXPECT_EQ(clip(left[1].NAM_FRST), "Mary");
  NameRec gone;
  EXPECT_FALSE(r.files->names->get(1, gone));  // John's entry, record 1, is deleted
  EXPECT_TRUE(r.files->names->get(2, gone));   // Jack's, record 2, kept
}

TEST(FindDuplicates, NothingMergesWithoutTheUsersWord) {
  Rig r;
  add_household(r);
  r.kb.type("L")
      .press(K::ShiftEsc)
      .check([&] { EXPECT_EQ(r.at(2, 3, 11), "Pair 1 of 1"); })
      .type("R")
      .press(K::Esc)  // from the first field: leave
      .type("s")
      .press(K::Enter);
  FIND_DUP(*r.s);
  EXPECT_EQ(clip(r.s->MEM_STATUS), "0 pairs merged");
  EXPECT_EQ(names_on_file(r).size(), 3u);
}

}  // namespace
}  // namespace q
