#include "exchange/contact.h"

#include <algorithm>
#include <climits>

#include "data/dates.h"
#include "data/text.h"
#include "data/unicode.h"
#include "exchange/charsets.h"
#include "exchange/countries.h"
#include "exchange/text_view.h"

namespace q {

namespace {

// a and b with one blank between, either left out when blank.
std::string join(std::string_view a, std::string_view b, std::string_view between = " ") {
  if (blank(b)) return std::string(a);
  if (blank(a)) return std::string(b);
  std::string r(clipped(a));
  r += between;
  r += b;
  return r;
}

// Every text field blank, the date 0. Copied over the fields, which keep their storage.
void blank_fields(NameRec& r) {
  static const NameRec blank_name;
  r = blank_name;
}

// Sets a fixed-width field from text, cut at its width; cut is set when text was lost.
void put(std::string& field, std::string_view text, bool& cut) {
  const size_t width = columns(field);  // a field is always its width
  if (columns(clipped(text)) > width) cut = true;
  pad_into(field, text, width);
}

void put_upper(std::string& field, std::string_view text, bool& cut) {
  put(field, text, cut);
  for (char& ch : field) ch = upper(ch);
}

// ---- names ---------------------------------------------------------------------------------

void fill_person(const Contact& c, NameRec& r, bool& cut) {
  const std::string first = join(c.given, c.middle);
  if (!blank(c.family)) {
    put(r.NAM_LAST, join(c.family, c.suffix), cut);
    put(r.NAM_FRST, first, cut);
  } else {
    // A first name alone ("Mom", a phone's "Plumber Joe") is the whole name.
    put(r.NAM_LAST, join(first, c.suffix), cut);
  }
  put(r.NAM_TITLE, c.prefix, cut);
}

// A formatted name only: "Smith, John" or "John Smith" (the last word is the last name).
void fill_from_full(std::string_view full, NameRec& r, bool& cut) {
  full = trim(full);
  size_t comma = full.find(',');
  if (comma != std::string_view::npos && !blank(trim(full.substr(0, comma)))) {
    put(r.NAM_LAST, trim(full.substr(0, comma)), cut);
    put(r.NAM_FRST, trim(full.substr(comma + 1)), cut);
    return;
  }
  size_t space = full.find_last_of(' ');
  if (space == std::string_view::npos) {
    put(r.NAM_LAST, full, cut);
    return;
  }
  put(r.NAM_LAST, full.substr(space + 1), cut);
  put(r.NAM_FRST, trim(full.substr(0, space)), cut);
}

bool person_parts(const Contact& c) {
  return !blank(c.family) || !blank(c.given) || !blank(c.middle);
}

// Fills the name fields; true when the name is a person's (not the organisation's).
bool fill_name_fields(const Contact& c, NameRec& r, bool& cut) {
  if (c.business && !blank(c.org)) {
    put(r.NAM_LAST, c.org, cut);
    return false;
  }
  if (person_parts(c)) {
    fill_person(c, r, cut);
    return true;
  }
  if (!blank(c.full) && !same_letters(trim(c.full), trim(c.org))) {
    fill_from_full(c.full, r, cut);
    return true;
  }
  put(r.NAM_LAST, c.org, cut);
  return false;
}

// ---- addresses -----------------------------------------------------------------------------

struct StateName {
  const char* name;
  const char* code;
};
// The states and provinces whose names a file may spell out where the names file holds
// two letters.
constexpr StateName kStates[] = {
    {"Alabama", "AL"}, {"Alaska", "AK"}, {"Arizona", "AZ"}, {"Arkansas", "AR"},
    {"California", "CA"}, {"Colorado", "CO"}, {"Connecticut", "CT"}, {"Delaware", "DE"},
    {"District of Columbia", "DC"}, {"Florida", "FL"}, {"Georgia", "GA"}, {"Hawaii", "HI"},
    {"Idaho", "ID"}, {"Illinois", "IL"}, {"Indiana", "IN"}, {"Iowa", "IA"}, {"Kansas", "KS"},
    {"Kentucky", "KY"}, {"Louisiana", "LA"}, {"Maine", "ME"}, {"Maryland", "MD"},
    {"Massachusetts", "MA"}, {"Michigan", "MI"}, {"Minnesota", "MN"}, {"Mississippi", "MS"},
    {"Missouri", "MO"}, {"Montana", "MT"}, {"Nebraska", "NE"}, {"Nevada", "NV"},
    {"New Hampshire", "NH"}, {"New Jersey", "NJ"}, {"New Mexico", "NM"}, {"New York", "NY"},
    {"North Carolina", "NC"}, {"North Dakota", "ND"}, {"Ohio", "OH"}, {"Oklahoma", "OK"},
    {"Oregon", "OR"}, {"Pennsylvania", "PA"}, {"Rhode Island", "RI"},
    {"South Carolina", "SC"}, {"South Dakota", "SD"}, {"Tennessee", "TN"}, {"Texas", "TX"},
    {"Utah", "UT"}, {"Vermont", "VT"}, {"Virginia", "VA"}, {"Washington", "WA"},
    {"West Virginia", "WV"}, {"Wisconsin", "WI"}, {"Wyoming", "WY"}, {"Puerto Rico", "PR"},
    {"Guam", "GU"}, {"Virgin Islands", "VI"}, {"American Samoa", "AS"},
    {"Alberta", "AB"}, {"British Columbia", "BC"}, {"Manitoba", "MB"},
    {"New Brunswick", "NB"}, {"Newfoundland and Labrador", "NL"}, {"Nova Scotia", "NS"},
    {"Northwest Territories", "NT"}, {"Nunavut", "NU"}, {"Ontario", "ON"},
    {"Prince Edward Island", "PE"}, {"Quebec", "QC"}, {"Saskatchewan", "SK"}, {"Yukon", "YT"},
};

// Countries that are this program's own: left out of the address, which is domestic.
constexpr const char* kHomeCountry[] = {"US", "USA", "U.S.", "U.S.A.", "United States",
                                        "United States of America"};

// A region longer than two letters loses its blanks and, when it is a state or province
// spelled out, becomes its code.
std::string_view state_code(std::string_view region) {
  if (clipped(region).size() <= 2) return region;
  region = trim(region);
  for (const StateName& s : kStates)
    if (same_letters(region, s.name)) return s.code;
  return region;
}

bool home_country(std::string_view country) {
  for (const char* c : kHomeCountry)
    if (same_letters(country, c)) return true;
  return false;
}

bool digits_only(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// The lines in the three address fields; lines past the third join it.
void put_address_lines(const std::vector<std::string_view>& lines, NameRec& r, bool& cut) {
  std::string* fields[] = {&r.NAM_ADDR1, &r.NAM_ADDR2, &r.NAM_ADDR3};
  for (size_t i = 0; i < lines.size() && i < 2; ++i) put(*fields[i], lines[i], cut);
  if (lines.size() > 2) {
    std::string last(lines[2]);
    for (size_t i = 3; i < lines.size(); ++i) last = join(last, lines[i], ", ");
    put(r.NAM_ADDR3, last, cut);
  }
}

const Contact::Address* chosen_address(const Contact& c) {
  const Contact::Address* best = nullptr;
  auto rank = [](const Contact::Address& a) { return a.pref > 0 ? a.pref : INT_MAX; };
  for (const Contact::Address& a : c.addresses)
    if (!a.empty() && (!best || rank(a) < rank(*best))) best = &a;
  return best;
}

void fill_address(const Contact& c, bool person, NameRec& r, bool& cut) {
  const Contact::Address* a = chosen_address(c);
  if (!a) return;
  for (const Contact::Address& other : c.addresses)
    if (&other != a && !other.empty()) cut = true;  // one address is kept

  std::vector<std::string_view> lines;
  // A person's work address is written to them at their organisation.
  if (person && (a->kinds & kWork) && !blank(c.org)) lines.push_back(c.org);
  size_t street = a->street.size();
  while (street > 0 && blank(a->street[street - 1])) --street;
  for (size_t i = 0; i < street; ++i) lines.push_back(a->street[i]);
  if (!blank(a->ext)) lines.push_back(a->ext);
  std::string pobox = digits_only(trim(a->pobox)) ? "PO Box " + std::string(trim(a->pobox))
                                                  : std::string(a->pobox);
  if (!blank(pobox)) lines.push_back(pobox);

  std::string_view country = trim(a->country);
  if (country.empty() || home_country(country)) {
    put_upper(r.NAM_ST, state_code(a->region), cut);
    put(r.NAM_CITY, a->city, cut);
    put_upper(r.NAM_ZIP, a->code, cut);
    put_address_lines(lines, r, cut);
    return;
  }
  // Abroad the postcode stays with the town, on an address line of its own in the order that
  // country's post writes them, and the country comes alone on the last line: in
  // ZIP/Country, with City and State blank, or where no name of it fits, on a line below.
  const Country* known = country_named(country);
  // A city state's region repeats its town ("Berlin", "Berlin"): once is enough.
  const std::string region(same_letters(trim(a->region), trim(a->city)) ? "" : state_code(a->region));
  const std::string town = known && known->code_after_town
                               ? join(join(a->city, region), trim(a->code))
                               : join(trim(a->code), join(a->city, region));
  if (!blank(town)) lines.push_back(town);
  if (known) country = known->short_name;
  const std::string country_line = upper(country);
  if (country.size() <= r.NAM_ZIP.size()) put(r.NAM_ZIP, country_line, cut);
  else lines.push_back(country_line);
  put_address_lines(lines, r, cut);
}

// ---- telephones ----------------------------------------------------------------------------

using Phone = Contact::Phone;

bool filled(const Phone& p) { return !blank(p.number) || !blank(p.ext); }
bool usable(const Phone& p) { return !(p.kinds & (kFax | kPager)) && filled(p); }

// The most preferred usable number that passes the test and is not `not_this`; the first
// of equals.
template <class Test>
const Phone* best_phone(const Contact& c, Test test, const Phone* not_this = nullptr) {
  const Phone* best = nullptr;
  auto rank = [](const Phone& p) { return p.pref > 0 ? p.pref : INT_MAX; };
  for (const Phone& p : c.phones)
    if (&p != not_this && usable(p) && test(p) && (!best || rank(p) < rank(*best))) best = &p;
  return best;
}

bool mobile(const Phone& p) { return (p.kinds & kCell) && !(p.kinds & (kHome | kWork)); }
bool plain(const Phone& p) { return !(p.kinds & (kHome | kWork | kCell)); }

// A number longer than its field first loses its blanks, then its punctuation, so that
// every digit stays; only then is it cut.
std::string fit_phone(std::string_view number, size_t width) {
  std::string n(clipped(number));
  for (const char* drop : {" ", " ()-./"}) {
    if (n.size() <= width) break;
    std::erase_if(n, [&](char ch) { return std::string_view(drop).find(ch) != std::string_view::npos; });
  }
  return n;
}

void fill_phones(const Contact& c, NameRec& r, bool& cut) {
  const Phone* home = best_phone(c, [](const Phone& p) { return (p.kinds & kHome) != 0; });
  if (!home) home = best_phone(c, mobile);
  if (!home) home = best_phone(c, plain);
  const Phone* work = best_phone(c, [](const Phone& p) { return (p.kinds & kWork) != 0; }, home);
  if (!work) work = best_phone(c, [](const Phone& p) { return mobile(p) || plain(p); }, home);
  for (const Phone& p : c.phones)
    if (&p != home && &p != work && filled(p)) cut = true;  // two are kept

  if (home) {
    std::string number = blank(home->ext) ? home->number : home->number + " x" + home->ext;
    put(r.NAM_HMPH, fit_phone(number, r.NAM_HMPH.size()), cut);
  }
  std::string number = work ? work->number : std::string();
  std::string ext = c.ext;
  if (!c.has_ext && work) {
    if (!blank(work->ext)) ext = work->ext;
    else split_extension(work->number, number, ext);
  }
  put(r.NAM_WKPH, fit_phone(number, r.NAM_WKPH.size()), cut);
  put(r.NAM_EXT, ext, cut);
}

// ---- categories ----------------------------------------------------------------------------

// Google marks its own system groups with a star ("* myContacts", "* starred", "* Friends");
// they are no groups of the user's, and are left out alike, as are "myContacts" and
// "starred" unmarked, as its vCards write them. A star written behind a backslash is the
// word's own.
void add_category_word(std::vector<std::string>& words, std::string_view word, bool own_star) {
  word = trim(word);
  if (!own_star && word.starts_with("* ")) return;
  if (word.empty() || same_letters(word, "myContacts") || same_letters(word, "starred")) return;
  for (const std::string& w : words)
    if (same_letters(w, word)) return;
  words.emplace_back(word);
}

}  // namespace

bool split_extension(std::string_view text, std::string& number, std::string& ext) {
  std::string_view t = clipped(text);
  size_t digits = 0;
  while (digits < t.size() && t[t.size() - 1 - digits] >= '0' && t[t.size() - 1 - digits] <= '9')
    ++digits;
  if (digits == 0 || digits > 4) return false;
  const std::string_view before = clipped(t.substr(0, t.size() - digits));
  size_t marker = 0;
  for (std::string_view m : {"ext.", "ext", "x"}) {
    if (before.size() >= m.size() && same_letters(before.substr(before.size() - m.size()), m)) {
      marker = m.size();
      break;
    }
  }
  if (marker == 0) return false;
  std::string_view rest = before.substr(0, before.size() - marker);
  if (!rest.empty()) {
    const char ch = rest.back();
    if (ch != ' ' && !(ch >= '0' && ch <= '9')) return false;  // "Fax 12", "Next 12"
  }
  number.assign(clipped(rest));
  ext.assign(t.substr(t.size() - digits));
  return true;
}

Charset charset_named(std::string_view name) {
  for (std::string_view n : {"UTF-8", "UTF8"})
    if (same_letters(name, n)) return Charset::Utf8;
  for (std::string_view n : {"ISO-8859-1", "ISO8859-1", "LATIN1", "WINDOWS-1252", "CP1252"})
    if (same_letters(name, n)) return Charset::Windows1252;
  for (std::string_view n : {"IBM437", "CP437", "IBM-437"})
    if (same_letters(name, n)) return Charset::Cp437;
  return Charset::Undeclared;
}

uint8_t kinds_named(std::string_view word) {
  struct Named {
    const char* word;
    uint8_t kinds;
  };
  static constexpr Named kNamed[] = {
      {"home", kHome},       {"work", kWork},          {"business", kWork},
      {"cell", kCell},       {"mobile", kCell},        {"iphone", kCell},
      {"fax", kFax},         {"home fax", kFax},       {"work fax", kFax},
      {"homefax", kFax},     {"workfax", kFax},        {"other fax", kFax},
      {"pager", kPager},
  };
  word = trim(word);
  if (word.starts_with("* ")) word = trim(word.substr(2));  // Google marks its primary one
  for (const Named& n : kNamed)
    if (same_letters(word, n.word)) return n.kinds;
  return 0;
}

bool Contact::Address::empty() const {
  for (const std::string& l : street)
    if (!blank(l)) return false;
  return blank(ext) && blank(pobox) && blank(city) && blank(region) && blank(code) &&
         blank(country);
}

void Contact::clear() {
  for (std::string* s : {&prefix, &given, &middle, &family, &suffix, &full, &org, &note,
                         &salutation, &ext, &codes})
    s->clear();
  business = has_ext = cut = false;
  phones.clear();
  addresses.clear();
  categories.clear();
  updated = 0;
}

Contact::Phone* Contact::add_phone() {
  if (phones.size() >= kMaxPhones) {
    cut = true;
    return nullptr;
  }
  return &phones.emplace_back();
}

Contact::Address* Contact::add_address() {
  if (addresses.size() >= kMaxAddresses) {
    cut = true;
    return nullptr;
  }
  return &addresses.emplace_back();
}

void Contact::add_category_list(std::string_view list, bool keep_places) {
  std::string word;
  bool own_star = false;
  auto end_word = [&] {
    if (keep_places && categories.size() < kMaxCategories) categories.emplace_back(trim(word));
    else if (categories.size() < kMaxCategories) add_category_word(categories, word, own_star);
    else if (!blank(word)) cut = true;
    word.clear();
    own_star = false;
  };
  for (size_t i = 0; i < list.size(); ++i) {
    const char ch = list[i];
    if (ch == '\\' && i + 1 < list.size()) {
      if (blank(word)) own_star = list[i + 1] == '*';
      word += list[++i];
    } else if (ch == ',' || ch == ';') {
      end_word();
    } else if (list.substr(i).starts_with(":::")) {
      end_word();
      i += 2;
    } else {
      word += ch;
    }
  }
  end_word();
}

void append_value(std::string_view raw, Charset cs, std::string& out) {
  // Line ends, tabs and other controls in a value are blanks in a field (a CR LF is one).
  // They are blanked before decoding: CP437's picture characters decode to bytes below 32
  // too, and stay.
  auto plain = [](char ch) { return uint8_t(ch) >= 32 && uint8_t(ch) < 127; };
  if (std::all_of(raw.begin(), raw.end(), plain)) {
    out.append(raw);  // printable ASCII, as most values: the same in every charset
    return;
  }
  std::string blanked;
  auto control = [](char ch) { return uint8_t(ch) < 32 || ch == 127; };
  if (std::any_of(raw.begin(), raw.end(), control)) {
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
      blanked += control(raw[i]) ? ' ' : raw[i];
    }
    raw = blanked;
  }
  switch (cs) {
    case Charset::Undeclared:
    case Charset::Utf8: append_undeclared(out, raw); break;
    case Charset::Windows1252: append_windows1252(out, raw); break;
    case Charset::Cp437: append_cp437_text(out, raw); break;
  }
}

void put_street(Contact& c, Contact::Address& a, std::string_view text, size_t first, Charset cs) {
  for (size_t line = first;; ++line) {
    if (line == Contact::kMaxStreetLines) {
      c.cut = true;
      return;
    }
    const size_t nl = text.find('\n');
    std::string_view one = text.substr(0, nl);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    if (a.street.size() <= line) a.street.resize(line + 1);
    if (a.street[line].empty()) append_value(one, cs, a.street[line]);
    if (nl == std::string_view::npos) return;
    text.remove_prefix(nl + 1);
  }
}

bool has_name(const Contact& c) {
  return person_parts(c) || !blank(c.full) || !blank(c.org);
}

void contact_to_name(const Contact& c, ImportedName& out) {
  NameRec& r = out.rec;
  blank_fields(r);
  bool cut = c.cut;
  const bool person = fill_name_fields(c, r, cut);
  fill_address(c, person, r, cut);
  fill_phones(c, r, cut);
  put(r.NAM_SALN, c.salutation, cut);
  put(r.NAM_CMTS, c.note, cut);
  r.NAM_UPDT = c.updated;
  out.categories = c.categories;
  out.codes.clear();
  if (!blank(c.codes)) put(out.codes = r.NAM_CATS, c.codes, cut);
  out.cut = cut;
}

int32_t iso_date(std::string_view text) {
  text = trim(text);
  int digits[8], n = 0;
  for (char ch : text.substr(0, std::min<size_t>(text.size(), 10))) {
    if (ch == '-') continue;
    if (ch < '0' || ch > '9' || n == 8) return 0;
    digits[n++] = ch - '0';
  }
  if (n != 8) return 0;
  const int y = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const int m = digits[4] * 10 + digits[5], d = digits[6] * 10 + digits[7];
  if (y < 1801 || y > 2099 || m < 1 || m > 12 || d < 1 || d > 31) return 0;
  const int32_t day = day_number(y, m, d);
  const Ymd back = from_day_number(day);
  return back.year == y && back.month == m && back.day == d ? day : 0;  // 02-30 is no date
}

std::string iso_date_text(int32_t day) {
  if (day <= 0) return "";
  const Ymd d = from_day_number(day);
  std::string text = "0000-00-00";
  auto digits = [&](size_t at, size_t n, int value) {
    for (size_t i = at + n; i-- > at; value /= 10) text[i] = char('0' + value % 10);
  };
  digits(0, 4, d.year);
  digits(5, 2, d.month);
  digits(8, 2, d.day);
  return text;
}

}  // namespace q
