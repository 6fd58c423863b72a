// The planted duplicates, households and namesakes.
#include "duplicate_set.h"

#include <string>
#include <string_view>

#include "data/text.h"
#include "generator.h"

namespace q::bench {

namespace {

// Full names and a nickname each.
const std::pair<const char*, const char*> kNicknames[] = {
    {"Robert", "Bob"},     {"William", "Bill"},  {"James", "Jim"},      {"John", "Jack"},
    {"Richard", "Dick"},   {"Michael", "Mike"},  {"Thomas", "Tom"},     {"Joseph", "Joe"},
    {"Charles", "Chuck"},  {"Edward", "Ted"},    {"Margaret", "Peggy"}, {"Elizabeth", "Liz"},
    {"Patricia", "Patty"}, {"Jennifer", "Jenny"}, {"Susan", "Sue"},     {"Deborah", "Debbie"},
    {"Kathleen", "Kathy"}, {"Anthony", "Tony"},  {"Daniel", "Dan"},     {"Christopher", "Chris"},
    {"Kenneth", "Ken"},    {"Steven", "Steve"},  {"Barbara", "Barb"},   {"Rebecca", "Becky"},
};
// Look-alike given names of two people in one household.
const std::pair<const char*, const char*> kLookAlikes[] = {
    {"Mary", "Mark"},     {"Paul", "Paula"},    {"Daniel", "Danielle"}, {"John", "Joan"},
    {"Eric", "Erica"},    {"Robert", "Roberta"}, {"Carl", "Carla"},     {"Gene", "Jean"},
    {"Frank", "Frances"}, {"Joseph", "Josephine"}, {"Dean", "Diane"},   {"Glen", "Glenda"},
};
const char* const kOthers[] = {"Linda", "David", "Karen", "Brian", "Nancy", "Kevin", "Laura",
                               "Gary", "Helen", "Scott", "Ruth", "Jason", "Emily", "Ryan"};
// The street kinds as the generator writes them, and spelt out.
const std::pair<const char*, const char*> kKinds[] = {
    {" St", " Street"}, {" Ave", " Avenue"}, {" Rd", " Road"},  {" Blvd", " Boulevard"},
    {" Dr", " Drive"},  {" Ln", " Lane"},    {" Ct", " Court"}, {" Pl", " Place"},
};
const char* const kStreets[] = {"Vine", "Birch", "Aspen", "Willow", "Poplar", "Laurel", "Magnolia"};

std::string text(const std::string& field) { return clip(field); }

std::string caps(std::string s) {
  for (char& c : s) c = upper(c);
  return s;
}

std::string new_phone(uint64_t& s) {
  return "(" + std::to_string(200 + below(s, 800)) + ") 555-" + std::to_string(1000 + below(s, 9000));
}

// One slip of the keys in a word of at least three letters, never its first letter.
std::string typo(uint64_t& s, std::string w) {
  if (w.size() < 3) return w;
  const size_t at = 1 + below(s, uint32_t(w.size() - 1));
  switch (below(s, 4)) {
    case 0: w[at] = char('a' + below(s, 26)); break;                  // a wrong key
    case 1: if (at + 1 < w.size()) std::swap(w[at], w[at + 1]); break;  // two swapped
    case 2: w.erase(at, 1); break;                                      // one left out
    default: w.insert(at, 1, w[at]); break;                              // one doubled
  }
  return w;
}

bool is_person(const NameRec& r) { return !blank(r.NAM_FRST); }

// The given name without a middle initial, and whether it has one.
std::string given(const NameRec& r) {
  std::string f = text(r.NAM_FRST);
  return f.substr(0, f.find(' '));
}

// One change a person makes entering a name again; false when it does not apply.
bool change(uint64_t& s, NameRec& r, const NameRec& original) {
  switch (below(s, 11)) {
    case 0: {  // a nickname
      const std::string g = given(r);
      for (const auto& [full, nick] : kNicknames)
        if (g == full || caps(g) == caps(full)) {
          r.NAM_FRST = nick;
          return true;
        }
      return false;
    }
    case 1:  // an initial
      if (!is_person(r) || given(r).size() < 2) return false;
      r.NAM_FRST = given(r).substr(0, 1) + ".";
      return true;
    case 2:  // a slip in the last name
      r.NAM_LAST = typo(s, text(r.NAM_LAST));
      return true;
    case 3:  // a slip in the first name
      if (given(r).size() < 4) return false;
      r.NAM_FRST = typo(s, given(r));
      return true;
    case 4: {  // the street written another way
      std::string a = text(r.NAM_ADDR1);
      for (const auto& [shrt, full] : kKinds) {
        if (a.ends_with(shrt)) a = a.substr(0, a.size() - std::string_view(shrt).size()) + (chance(s, 50) ? full : std::string(shrt) + ".");
        else if (a.ends_with(full)) a = a.substr(0, a.size() - std::string_view(full).size()) + shrt;
        else continue;
        r.NAM_ADDR1 = chance(s, 40) ? caps(a) : a;
        return true;
      }
      return false;
    }
    case 5: {  // ZIP+4 added or dropped
      std::string z = text(r.NAM_ZIP);
      if (z.size() == 10) r.NAM_ZIP = z.substr(0, 5);
      else if (z.size() == 5 && z[0] >= '0' && z[0] <= '9') r.NAM_ZIP = z + "-" + std::to_string(1000 + below(s, 9000));
      else return false;
      return true;
    }
    case 6: {  // the phone written another way, or left out
      std::string digits;
      for (char c : text(r.NAM_HMPH))
        if (c >= '0' && c <= '9') digits += c;
      if (digits.size() != 10) return false;
      r.NAM_HMPH = chance(s, 30) ? std::string()
                                 : digits.substr(0, 3) + "-" + digits.substr(3, 3) + "-" + digits.substr(6);
      return true;
    }
    case 7:  // the title dropped
      if (blank(r.NAM_TITLE)) return false;
      r.NAM_TITLE = "";
      return true;
    case 8:  // first and last name swapped
      if (!is_person(r) || !chance(s, 40)) return false;
      std::swap(r.NAM_FRST, r.NAM_LAST);
      return true;
    case 9: {  // moved house, kept the phone
      if (!chance(s, 40) || blank(original.NAM_HMPH)) return false;
      r.NAM_ADDR1 = std::to_string(1 + below(s, 9999)) + " " + kStreets[below(s, 7)] + " Ave";
      r.NAM_ADDR2 = "";
      r.NAM_ZIP = std::to_string(10000 + below(s, 89999));
      r.NAM_HMPH = original.NAM_HMPH;
      return true;
    }
    default:  // all capitals
      r.NAM_FRST = caps(text(r.NAM_FRST));
      r.NAM_LAST = caps(text(r.NAM_LAST));
      return true;
  }
}

NameRec second_entry(uint64_t& s, const NameRec& original) {
  NameRec r = original;
  const int changes = 1 + int(below(s, 3));
  for (int done = 0, tries = 0; done < changes && tries < 50; ++tries)
    if (change(s, r, original)) {
      r.normalise();
      ++done;
    }
  r.normalise();
  return r;
}

// Another member of the household: same last name, address and home phone, another given
// name, now and then one that looks like the first member's.
NameRec member(uint64_t& s, const NameRec& head) {
  NameRec r = head;
  const std::string g = given(head);
  std::string other;
  if (chance(s, 40))
    for (const auto& [a, b] : kLookAlikes) {
      if (caps(g) == caps(a)) other = b;
      if (caps(g) == caps(b)) other = a;
    }
  while (other.empty() || caps(other) == caps(g)) other = kOthers[below(s, std::size(kOthers))];
  r.NAM_FRST = other;
  r.NAM_TITLE = "";
  r.NAM_SALN = "";
  r.normalise();
  return r;
}

// The same name at another house number, with another phone.
NameRec namesake(uint64_t& s, const NameRec& r0) {
  NameRec r = make_name(s);
  r.NAM_FRST = r0.NAM_FRST;
  r.NAM_LAST = r0.NAM_LAST;
  if (chance(s, 50)) {  // on the same street, in the same town
    std::string a = text(r0.NAM_ADDR1);
    const size_t sp = a.find(' ');
    r.NAM_ADDR1 = std::to_string(1 + below(s, 9999)) + (sp == std::string::npos ? "" : a.substr(sp));
    r.NAM_CITY = r0.NAM_CITY;
    r.NAM_ST = r0.NAM_ST;
    r.NAM_ZIP = r0.NAM_ZIP;
  }
  r.NAM_HMPH = new_phone(s);
  r.normalise();
  return r;
}

}  // namespace

DuplicateSet make_duplicate_set(size_t n, uint32_t seed) {
  uint64_t s = 0x44555053ull ^ (uint64_t(seed) << 21);
  DuplicateSet set;
  set.names.reserve(n);
  auto add = [&](NameRec r) {
    if (set.names.size() < n) set.names.push_back(std::move(r));
    return set.names.size() - 1;
  };
  while (set.names.size() < n) {
    NameRec head = make_name(s);
    const bool household = is_person(head) && chance(s, 5);
    NameRec other;
    if (household) {
      other = member(s, head);
      if (chance(s, 30)) {  // a pair of look-alikes living together
        const auto& la = kLookAlikes[below(s, std::size(kLookAlikes))];
        head.NAM_FRST = pad(la.first, head.NAM_FRST.size());
        other.NAM_FRST = pad(la.second, other.NAM_FRST.size());
      }
    }
    std::vector<size_t> people{add(head)};
    if (household) people.push_back(add(other));
    if (chance(s, 2)) add(namesake(s, head));
    for (size_t p : people) {
      if (set.names.size() >= n || !chance(s, 5)) continue;
      const NameRec copy = set.names[p];
      const size_t d = add(second_entry(s, copy));
      set.same.emplace_back(p, d);
    }
  }
  return set;
}

}  // namespace q::bench
