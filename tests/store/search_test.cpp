// The search: folding, the word finder, and the image over a small names file, kept right
// through adds, changes and deletes.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "data/text.h"
#include "store/names_search.h"
#include "store/text_search.h"
#include "support/harness.h"

namespace q {
namespace {

TEST(TextSearch, QueryWordsAreFoldedCaseAndAccentBlind) {
  using W = std::vector<std::string>;
  EXPECT_EQ(query_words("  Plumber  SPRINGFIELD plumber "), (W{"PLUMBER", "SPRINGFIELD"}));
  EXPECT_EQ(query_words("École école"), (W{"ECOLE"}));
  EXPECT_EQ(query_words("Żółć Σοφία"), (W{"ZOLC", "ΣΟΦΙΑ"}));
  EXPECT_TRUE(query_words("   ").empty());
}

// Every way of looking finds the first occurrence, as a plain search does: near the ends,
// across the 16- and 32-byte steps of the vector filters, in texts shorter than a step.
TEST(TextSearch, EveryScanFindsWhatAPlainSearchFinds) {
  std::array<uint64_t, 256> counts{};
  counts['z'] = 1;  // a rare byte, so the filter compares it
  std::mt19937 rng(1989);
  std::vector<std::pair<std::string, std::string>> cases = {
      {"abc", "abc"}, {"abc", "abcd"}, {"xxabc", "c"}, {"", "a"}, {std::string(70, 'a') + "z", "az"},
      {std::string(31, 'q') + "zq", "zq"}, {std::string(33, 'q') + "zq", "qzq"}, {std::string(100, 'b'), "bb"},
  };
  for (int i = 0; i < 400; ++i) {
    std::string text(rng() % 90, ' '), word(1 + rng() % 5, ' ');
    for (char& c : text) c = "abz\x1f"[rng() % 4];
    for (char& c : word) c = "abz"[rng() % 3];
    cases.emplace_back(text, word);
  }
  for (const auto& [text, word] : cases) {
    const char* b = text.data();
    const size_t plain = std::string_view(text).find(word);
    for (Scan scan : {Scan::Plain, Scan::Sse2, Scan::Avx2, Scan::Best}) {
      WordFinder f(word, counts, scan);
      const char* hit = f.find(b, b + text.size());
      EXPECT_EQ(hit ? size_t(hit - b) : std::string_view::npos, plain) << text << " / " << word;
    }
  }
}

NameRec fixture_name(std::string_view last, std::string_view first, std::string_view city,
                     std::string_view zip, std::string_view phone, std::string_view notes) {
  NameRec n = test::name(last, first);
  n.NAM_CITY = pad(city, 18);
  n.NAM_ZIP = pad(zip, 10);
  n.NAM_HMPH = pad(phone, 15);
  n.NAM_CMTS = pad(notes, 128);
  return n;
}

struct Fixture {
  test::Rig r;
  NamesSearch search{*r.files->names};

  explicit Fixture(test::Engine e) : r(e) {
    add(fixture_name("Baker", "Ann", "Springfield", "62704", "555-0134", "Met at the 1989 conference."));
    add(fixture_name("Adams", "Bob", "Boise", "83702", "555-9876", ""));
    add(fixture_name("Carter Plumbing", "", "Springfield", "", "555-2000", "Fixed the boiler"));
    add(fixture_name("École Dupont", "René", "Paris", "FRANCE", "", "Conference speaker"));
    add(fixture_name("adams", "Al", "Denver", "80202", "303-555-0134", ""));
    NameRec cats = fixture_name("Quill", "", "", "", "", "");
    cats.NAM_CATS = pad("J", 8);  // codes are not searched
    add(cats);
  }
  void add(const NameRec& n) { r.add_name(n); }

  // The last names that match, in order o.
  std::vector<std::string> lasts(std::string_view query, Order o = Order::Name) {
    EXPECT_TRUE(loaded());
    Matches m = search.find(query, o);
    std::vector<std::string> v;
    for (uint32_t p = m.first_from(0); p != Matches::kNone; p = m.first_from(p + 1)) {
      NameRec n;
      EXPECT_TRUE(r.files->names->get(m.id_at(p), n));
      v.push_back(clip(n.NAM_LAST));
    }
    EXPECT_EQ(v.size(), m.count());
    return v;
  }
  bool loaded() {
    search.start_loading();
    for (int i = 0; i < 100 && !search.ready(); ++i) search.wait(100);
    return search.ready();
  }
};

using Names = std::vector<std::string>;

// The search reads its names from either engine and answers alike.
class NamesSearchOn : public ::testing::TestWithParam<test::Engine> {};
INSTANTIATE_TEST_SUITE_P(Engines, NamesSearchOn, ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::engine_name);

TEST_P(NamesSearchOn, FindsWordsAnywhereInTheTextFields) {
  Fixture f(GetParam());
  struct Case {
    const char* query;
    Names found;
  };
  const Case cases[] = {
      {"conference", {"Baker", "École Dupont"}},              // the notes, either case
      {"555-0134", {"adams", "Baker"}},                        // a phone number, or part of one
      {"55-01", {"adams", "Baker"}},
      {"springfield plumbing", {"Carter Plumbing"}},          // two words in two fields
      {"plumbing   SPRINGFIELD", {"Carter Plumbing"}},
      {"ADAMS", {"adams", "Adams"}},                          // Al before Bob
      {"école", {"École Dupont"}},                            // é finds É
      {"REN\u00C9", {"École Dupont"}},                        // and É finds é
      {"ecole rene", {"École Dupont"}},                       // and e finds both
      {"boise 83702 bob", {"Adams"}},
      {"fieldil", {}},                                         // never across two fields
      {"springfield62704", {}},
      {"j", {}},                                               // category codes are not searched
      {"zebra", {}},
      {"baker zebra", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(f.lasts(c.query), c.found) << c.query;
}

// The search reads past accents and case as people type: plain letters find accented ones,
// in any script.
TEST_P(NamesSearchOn, FoldsAccentsAsPeopleType) {
  Fixture f(GetParam());
  f.add(fixture_name("Lefèvre", "Élodie", "Montréal", "H2X 1Y4", "", ""));
  f.add(fixture_name("Żółć", "Łukasz", "Łódź", "", "", ""));
  f.add(fixture_name("Παπαδόπουλος", "Σοφία", "Αθήνα", "", "", ""));
  struct Case {
    const char* query;
    Names found;
  };
  const Case cases[] = {
      {"montreal", {"Lefèvre"}},   {"lefevre", {"Lefèvre"}},     {"LEFÈVRE", {"Lefèvre"}},
      {"elodie", {"Lefèvre"}},     {"zolc", {"Żółć"}},           {"lodz lukasz", {"Żółć"}},
      {"παπαδοπουλος", {"Παπαδόπουλος"}}, {"σοφια αθηνα", {"Παπαδόπουλος"}},
  };
  for (const Case& c : cases) EXPECT_EQ(f.lasts(c.query), c.found) << c.query;
}

// A names file made before there was a search is searched as it stands: the search keeps
// nothing on file, so there is nothing to add to a file or to upgrade. (SQLite's log and its
// index stand beside the file while it is open.)
TEST(NamesSearch, LeavesTheNamesFileAsItWas) {
  Fixture f(test::Engine::Sqlite);
  const std::filesystem::path file = f.r.dir.path() / "NAMES.DAT";
  const std::string before = test::read_file(file);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(f.lasts("springfield"), (Names{"Baker", "Carter Plumbing"}));
  EXPECT_EQ(test::read_file(file), before);
  for (const auto& e : std::filesystem::directory_iterator(f.r.dir.path())) {
    const std::string name = e.path().filename().string();
    if (name != "NAMES.DAT-wal" && name != "NAMES.DAT-shm") {
      EXPECT_EQ(name.find("NAMES.DAT-"), std::string::npos) << e.path();
    }
  }
}

TEST_P(NamesSearchOn, MatchesStandInTheOrdersOfTheFile) {
  Fixture f(GetParam());
  // Equal keys (letters as capitals, five letters of the first name) stand in the order the
  // names were added.
  f.add(fixture_name("smith", "john", "", "", "", ""));
  f.add(fixture_name("SMITH", "JOHN Q.", "", "", "", ""));
  f.add(fixture_name("Smith", "Adam", "", "", "", ""));
  EXPECT_EQ(f.lasts("smith"), (Names{"Smith", "smith", "SMITH"}));
  // Blank ZIPs first, then by ZIP.
  EXPECT_EQ(f.lasts("555", Order::Zip), (Names{"Carter Plumbing", "Baker", "adams", "Adams"}));
  // Places: Carter, Quill, the Smiths (blank ZIPs), 62704, 80202, 83702, FRANCE.
  Matches m = f.search.find("555", Order::Zip);
  EXPECT_EQ(m.places(), 9u);
  EXPECT_EQ(m.first_from(0), 0u);
  EXPECT_EQ(m.first_from(1), 5u);
  EXPECT_EQ(m.last_before(m.places()), 7u);
  EXPECT_EQ(m.last_before(5), 0u);
  EXPECT_EQ(m.last_before(0), Matches::kNone);
  EXPECT_EQ(m.first_from(8), Matches::kNone);
}

TEST_P(NamesSearchOn, KeepsRightThroughAddsChangesAndDeletes) {
  Fixture f(GetParam());
  EXPECT_EQ(f.lasts("conference"), (Names{"Baker", "École Dupont"}));
  NamesStore& names = *f.r.files->names;
  // A match deleted.
  NameRec n;
  ASSERT_TRUE(names.get(1, n));
  ASSERT_TRUE(names.del());
  EXPECT_EQ(f.lasts("conference"), (Names{"École Dupont"}));
  // A name added that matches, and one changed so that it matches, the other so that it no
  // longer does.
  f.add(fixture_name("Zimmer", "", "", "", "", "Conference in May"));
  ASSERT_TRUE(names.get(2, n));
  n.NAM_CMTS = pad("see conference list", 128);
  n.NAM_LAST = pad("Young", 33);
  ASSERT_TRUE(names.put(n));
  ASSERT_TRUE(names.get(4, n));
  n.NAM_CMTS = pad("", 128);
  ASSERT_TRUE(names.put(n));
  EXPECT_EQ(f.lasts("conference"), (Names{"Young", "Zimmer"}));
  EXPECT_EQ(f.lasts("adams"), (Names{"adams"}));
  EXPECT_EQ(f.lasts("555"), (Names{"adams", "Carter Plumbing", "Young"}));
  EXPECT_EQ(f.lasts("555", Order::Zip), (Names{"Carter Plumbing", "adams", "Young"}));
}

TEST_P(NamesSearchOn, ManyWritesReadEverythingAfresh) {
  Fixture f(GetParam());
  EXPECT_EQ(f.lasts("springfield"), (Names{"Baker", "Carter Plumbing"}));
  NamesStore& names = *f.r.files->names;
  {
    NamesStore::Batch batch(names);
    for (int i = 0; i < 150; ++i) f.add(fixture_name("Springer", "", "Springfield", "", "", ""));
    ASSERT_TRUE(batch.commit());
  }
  EXPECT_FALSE(f.search.ready());  // reading again
  EXPECT_EQ(f.lasts("springfield").size(), 152u);
  EXPECT_EQ(f.lasts("springfield").front(), "Baker");
}

TEST_P(NamesSearchOn, AnImportRolledBackLeavesNoMatches) {
  Fixture f(GetParam());
  EXPECT_EQ(f.lasts("boise"), (Names{"Adams"}));
  {
    NamesStore::Batch batch(*f.r.files->names);
    f.add(fixture_name("Boiseman", "", "", "", "", ""));
    f.add(fixture_name("Noise", "", "Boise", "", "", ""));
  }  // no commit
  EXPECT_EQ(f.lasts("boise"), (Names{"Adams"}));
}

// Writes while the image is being read: whatever the load saw of them, the answer is right.
TEST_P(NamesSearchOn, WritesDuringTheLoadAreNotLost) {
  Fixture f(GetParam());  // (its own search never loads: the store tells one search at a time)
  NamesStore& names = *f.r.files->names;
  for (int round = 0; round < 20; ++round) {
    NamesSearch search(names);
    search.start_loading();
    NameRec n = fixture_name("Round", "", "Tulsa", "", "", "");
    f.add(n);
    const int64_t added = names.pointer();
    ASSERT_TRUE(names.get(added, n));
    n.NAM_CITY = pad("Tucson", 18);
    ASSERT_TRUE(names.put(n));
    for (int i = 0; i < 100 && !search.ready(); ++i) search.wait(100);
    ASSERT_TRUE(search.ready());
    EXPECT_EQ(search.find("tulsa", Order::Name).count(), 0u);
    EXPECT_EQ(search.find("tucson", Order::Name).count(), size_t(round + 1));
  }
}

}  // namespace
}  // namespace q
