// Soundex and Jaro-Winkler against their published values, and the normal forms matching
// compares.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "match/nicknames.h"
#include "match/normalise.h"
#include "match/similarity.h"

namespace q::match {
namespace {

// A code is the first letter and three digits, filled with zeros, as in L000. In Ashcraft the h
// does not part s and c, so their shared 2 counts once; in Tymczak the vowel does part z and k, so
// 2 comes twice. Text without a letter gives an empty code.
TEST(Soundex, PublishedCodes) {
  const std::pair<const char*, const char*> cases[] = {
      {"Robert", "R163"},   {"Rupert", "R163"},  {"Rubin", "R150"},    {"Ashcraft", "A261"},
      {"Ashcroft", "A261"}, {"Tymczak", "T522"}, {"Pfister", "P236"},  {"Honeyman", "H555"},
      {"Lee", "L000"},      {"Jognson", "J252"}, {"Johnson", "J525"},  {"o'hara", "O600"},
      {"", ""},             {"123", ""},
  };
  for (const auto& [word, code] : cases) EXPECT_EQ(soundex(word), code) << word;
}

// MARTHA and MARHTA share six letters with one swap: (1 + 1 + 5/6) / 3 = 0.944. The three equal
// letters in front add 3 x 0.1 x 0.056, which makes 0.961.
TEST(JaroWinkler, PublishedValues) {
  const struct {
    const char* a;
    const char* b;
    double jw;
  } cases[] = {
      {"MARTHA", "MARHTA", 0.961}, {"DWAYNE", "DUANE", 0.840}, {"DIXON", "DICKSONX", 0.813},
      {"JONES", "JONES", 1.0},     {"ABC", "XYZ", 0.0},
  };
  // The published values have three decimals, so the result is rounded to three before the
  // comparison.
  for (const auto& c : cases)
    EXPECT_NEAR(std::round(jaro_winkler(c.a, c.b) * 1000) / 1000, c.jw, 1e-9) << c.a << " " << c.b;
  EXPECT_NEAR(jaro("MARTHA", "MARHTA"), 0.944, 0.001);
  EXPECT_DOUBLE_EQ(jaro_winkler("martha", "MARHTA"), jaro_winkler("MARTHA", "MARHTA"));
  // Two empty texts count as equal, one empty text as wholly different; neither may divide by a
  // length of zero.
  EXPECT_DOUBLE_EQ(jaro("", ""), 1.0);
  EXPECT_DOUBLE_EQ(jaro("A", ""), 0.0);
}

TEST(Nicknames, TableAndKnownNames) {
  EXPECT_TRUE(nicknames("BOB", "ROBERT"));
  EXPECT_TRUE(nicknames("PEGGY", "MAGGIE"));  // both Margaret
  EXPECT_FALSE(nicknames("ALBERT", "ALFRED"));  // Al is both, they are not each other
  EXPECT_FALSE(nicknames("PAUL", "PAULA"));
  EXPECT_TRUE(known_given_name("MARY"));
  EXPECT_TRUE(known_given_name("MARK"));
  EXPECT_FALSE(known_given_name("MRAK"));
}

// Eleven digits with a leading 1 lose the 1, and a number that is too short gives nothing rather
// than a part of one.
TEST(Normalise, StreetsZipsPhones) {
  EXPECT_EQ(street_line("123 North Vine Street, Apt. 4"), "123 N VINE ST APT 4");
  EXPECT_EQ(street_line("123 N. VINE ST."), "123 N VINE ST");
  EXPECT_EQ(phone_digits("(307) 555-0142"), "3075550142");
  EXPECT_EQ(phone_digits("1-307-555-0142"), "3075550142");
  EXPECT_EQ(phone_digits("555-01"), "");

  NameRec r;
  r.NAM_FRST = "Mr. John Q.";
  r.NAM_LAST = "O'Brien Co.";
  r.NAM_ADDR1 = "Acme Building";
  r.NAM_ADDR2 = "12 Vine Street #4";
  r.NAM_ZIP = "82061-0248";
  r.NAM_WKPH = "307.555.0142";
  r.normalise();
  // The building line has no house number, so number and street come from the second line. Title,
  // middle initial and the company ending drop out of the names.
  const Prepared p = prepare(r);
  EXPECT_EQ(p.first, "JOHN");
  EXPECT_EQ(p.last, "OBRIEN");
  EXPECT_EQ(p.number, "12");
  EXPECT_EQ(p.street, "VINE ST");
  EXPECT_EQ(p.unit, "APT4");
  EXPECT_EQ(p.zip5, "82061");
  EXPECT_EQ(p.zip4, "0248");
  EXPECT_EQ(p.place, "82061");
  ASSERT_EQ(p.phones.size(), 1u);
  EXPECT_EQ(p.phones[0], "3075550142");
}

}  // namespace
}  // namespace q::match
