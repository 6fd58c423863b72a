// Normal forms of names, streets, ZIPs and phone numbers.
#include "match/normalise.h"

#include <array>
#include <unordered_map>

#include "data/text.h"
#include "match/similarity.h"

namespace q::match {

namespace {

// Reduces the free-typed fields of a name record to forms that can be compared directly. prepare
// drives the rest: plain_words cleans a text to capitals and single blanks, split cuts it into
// words, and street_line adds the postal abbreviations. Unit words are recognised only in their
// abbreviated form, so an address line must pass through street_line before its unit is looked
// for. Results depend on the record alone; the one thing kept between calls is the constant
// abbreviation table.
bool is_letter_or_digit(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 128;
}

// The words of a text of at most a field's width, without a heap allocation (a 33-character
// field has at most 17 words).
struct Words {
  std::array<std::string_view, 20> at;
  size_t n = 0;
  const std::string_view* begin() const { return at.data(); }
  const std::string_view* end() const { return at.data() + n; }
  size_t size() const { return n; }
  bool empty() const { return n == 0; }
  std::string_view operator[](size_t i) const { return at[i]; }
};

// The words are views into s, so the text must outlive the result. Runs of blanks yield no empty
// words, and words past the twentieth are dropped.
Words split(std::string_view s) {
  Words w;
  size_t i = 0;
  while (i < s.size() && w.n < w.at.size()) {
    size_t j = s.find(' ', i);
    if (j == std::string_view::npos) j = s.size();
    if (j > i) w.at[w.n++] = s.substr(i, j - i);
    i = j + 1;
  }
  return w;
}

// The postal abbreviations of street words.
const std::unordered_map<std::string_view, std::string_view>& abbreviations() {
  // Built on first use. Keys and values view string literals, which last as long as the program.
  static const std::unordered_map<std::string_view, std::string_view> m = {
      {"STREET", "ST"},     {"STR", "ST"},        {"AVENUE", "AVE"},    {"AV", "AVE"},
      {"AVN", "AVE"},       {"ROAD", "RD"},       {"BOULEVARD", "BLVD"}, {"BOUL", "BLVD"},
      {"DRIVE", "DR"},      {"DRV", "DR"},        {"LANE", "LN"},       {"COURT", "CT"},
      {"PLACE", "PL"},      {"WAY", "WAY"},       {"TERRACE", "TER"},   {"TERR", "TER"},
      {"CIRCLE", "CIR"},    {"HIGHWAY", "HWY"},   {"PARKWAY", "PKWY"},  {"SQUARE", "SQ"},
      {"TRAIL", "TRL"},     {"PIKE", "PIKE"},     {"ALLEY", "ALY"},     {"EXPRESSWAY", "EXPY"},
      {"FREEWAY", "FWY"},   {"CRESCENT", "CRES"}, {"MOUNT", "MT"},      {"FORT", "FT"},
      {"NORTH", "N"},       {"SOUTH", "S"},       {"EAST", "E"},        {"WEST", "W"},
      {"NORTHEAST", "NE"},  {"NORTHWEST", "NW"},  {"SOUTHEAST", "SE"},  {"SOUTHWEST", "SW"},
      {"APARTMENT", "APT"}, {"SUITE", "STE"},     {"UNIT", "APT"},      {"NUMBER", "NO"},
      {"FLOOR", "FL"},      {"BUILDING", "BLDG"}, {"ROOM", "RM"},       {"POST", "PO"},
      {"BOX", "BOX"},
  };
  return m;
}

// UNIT, APARTMENT and "#" have all become APT by the time a word is tested here.
bool is_unit_word(std::string_view w) { return w == "APT" || w == "STE" || w == "NO" || w == "FL" || w == "RM"; }

bool starts_with_digit(std::string_view s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

// Words a business name may carry or lose without becoming another business.
bool is_business_ending(std::string_view w) {
  return w == "INC" || w == "CO" || w == "LLC" || w == "CORP" || w == "LTD" || w == "CORPORATION" ||
         w == "COMPANY" || w == "INCORPORATED";
}

// Joining makes VAN DYKE and VANDYKE equal; SMITH TOOL CO becomes SMITHTOOL.
std::string joined_letters(std::string_view words) {
  std::string r;
  for (std::string_view w : split(words))
    if (!is_business_ending(w)) r += w;
  if (r.empty())  // nothing but an ending: keep it
    for (std::string_view w : split(words)) r += w;
  return r;
}

bool all_digits(std::string_view s) {
  // Without this an empty text would pass as a number.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string plain_words(std::string_view text) {
  std::string r;
  // A separator is only remembered here and written before the next kept character, so none
  // appears at either end or twice in a row.
  bool gap = false;
  // Unsigned, since a plain char may be negative and bytes from 128 up would then fail the test.
  for (unsigned char c : text) {
    if (is_letter_or_digit(c)) {
      if (gap && !r.empty()) r += ' ';
      gap = false;
      r += upper(char(c));
    } else if (c != '\'') {  // O'Brien is OBRIEN
      gap = true;
    }
  }
  return r;
}

std::string street_line(std::string_view line) {
  std::string marked;  // "#4" is apartment 4
  // Must come before plain_words, which would turn "#" into a mere separator. The blanks keep
  // "ST#4" from fusing into one word.
  for (char c : line) marked += c == '#' ? std::string(" APT ") : std::string(1, c);
  const std::string words = plain_words(marked);
  std::string r;
  for (std::string_view w : split(words)) {
    auto it = abbreviations().find(w);
    if (!r.empty()) r += ' ';
    r += it == abbreviations().end() ? w : it->second;
  }
  return r;
}

std::string phone_digits(std::string_view phone) {
  std::string d;
  for (char c : phone)
    if (c >= '0' && c <= '9') d += c;
  // Eleven digits starting with 1 become ten, so a number matches whether or not the 1 was typed.
  if (d.size() == 11 && d[0] == '1') d.erase(0, 1);
  if (d.size() < 7) d.clear();
  return d;
}

Prepared prepare(const NameRec& r) {
  Prepared p;
  const std::string given = plain_words(r.NAM_FRST);
  // "Mr." typed into the first name is a title, not the name.
  for (std::string_view w : split(given)) {
    if (w == "MR" || w == "MRS" || w == "MS" || w == "MISS" || w == "DR") continue;
    p.first = std::string(w);
    break;
  }
  for (std::string_view w : split(given)) p.first_joined += w;
  const std::string family = plain_words(r.NAM_LAST);
  p.last = joined_letters(family);
  // Without a blank, find returns npos and substr takes the whole name. VAN DYKE gives VAN here
  // but VANDYKE in last.
  p.last_word = family.substr(0, family.find(' '));
  p.last_code = soundex(p.last);

  // The street line is the first line that begins with a number, else the first line.
  auto line = [](const std::string& field) { return blank(field) ? std::string() : street_line(field); };
  // A blank line stays as an empty entry, so positions still match the address lines.
  const std::string lines[] = {line(r.NAM_ADDR1), line(r.NAM_ADDR2), line(r.NAM_ADDR3)};
  int at = 0;
  for (int i = 0; i < 3; ++i)
    if (starts_with_digit(lines[i])) {
      at = i;
      break;
    }
  const Words words = split(lines[at]);
  size_t w = 0;
  // Only the first character must be a digit, so "12B" is a house number too.
  if (!words.empty() && starts_with_digit(words[0])) p.number = std::string(words[w++]);
  for (; w < words.size(); ++w) {
    if (is_unit_word(words[w])) break;  // "123 Vine St Apt 4"
    if (!p.street.empty()) p.street += ' ';
    p.street += words[w];
  }
  // "123 Vine St Apt 4" ends as number 123, street VINE ST, unit APT4.
  for (; w < words.size(); ++w) p.unit += words[w];
  // Looks at the other lines only when the street line held no unit, and takes the first that
  // opens with a unit word.
  for (int i = 0; i < 3 && p.unit.empty(); ++i) {
    if (i == at) continue;
    const Words u = split(lines[i]);
    if (!u.empty() && is_unit_word(u[0]))
      for (std::string_view x : u) p.unit += x;
  }

  const std::string zip = plain_words(r.NAM_ZIP);
  const Words zw = split(zip);
  // "45202-1234" arrives as two words, since the hyphen became a blank; nine digits typed together
  // are cut after the fifth below. A malformed +4 is ignored and the five digits still count.
  if (!zw.empty() && zw[0].size() == 5 && all_digits(zw[0])) {
    p.zip5 = std::string(zw[0]);
    if (zw.size() > 1 && zw[1].size() == 4 && all_digits(zw[1])) p.zip4 = std::string(zw[1]);
  } else if (zw.size() == 1 && zw[0].size() == 9 && all_digits(zw[0])) {
    p.zip5 = zip.substr(0, 5);
    p.zip4 = zip.substr(5);
  }
  if (!p.zip5.empty())
    p.place = p.zip5;
  else if (!blank(r.NAM_CITY))
    p.place = plain_words(r.NAM_CITY) + "," + plain_words(r.NAM_ST);
  else
    p.place = zip;
  for (const std::string* ph : {&r.NAM_HMPH, &r.NAM_WKPH}) {
    std::string d = phone_digits(*ph);
    // Unusable numbers are left out, so phones may be empty; one number entered as both home and
    // work appears twice.
    if (!d.empty()) p.phones.push_back(std::move(d));
  }
  return p;
}

}  // namespace q::match
