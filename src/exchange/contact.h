// What the vCard and header-CSV readers gather about one person or business, and the one
// set of rules that turns it into a name record: which name parts go where, which address
// and which two telephone numbers are kept, how text is fitted to the fields' widths. The
// readers only find the values; the choices are made here, the same for both.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"

namespace q {

// A name read from a vCard or CSV file, ready to be stored.
struct ImportedName {
  // Every text field padded to its width; NAM_CATS blank (categories come as words);
  // NAM_UPDT the date the file gives, or 0.
  NameRec rec;
  // Category words in file order, blanks trimmed, each once (letter case ignored).
  std::vector<std::string> categories;
  // The category string itself, padded to its width, where the file keeps it (this
  // program's own CSV); empty when the file gives none.
  std::string codes;
  bool cut = false;  // text that did not fit was cut, or a telephone or address was left out
};

// How a reader's text is encoded.
enum class Charset : uint8_t { Undeclared, Utf8, Windows1252, Cp437 };
// The charset a vCard's CHARSET parameter names; Undeclared for one we do not know.
Charset charset_named(std::string_view name);

// Kinds of a telephone number or an address, as bits.
enum Kind : uint8_t {
  kHome = 1,
  kWork = 2,
  kCell = 4,
  kFax = 8,
  kPager = 16,
};
// The kinds a type word names ("HOME", "work", "Mobile", "cell", "Work Fax"...); 0 for
// others ("VOICE", "Main", "Other", a label of the user's own).
uint8_t kinds_named(std::string_view word);

struct Contact {
  struct Phone {
    std::string number;  // as written, "tel:" and a ";ext=" already split off
    std::string ext;     // from a tel: address's ";ext="
    uint8_t kinds = 0;
    int pref = 0;        // 1 is the most preferred; 0 is none
    std::string group;   // a vCard group name (item1), for its label
  };
  struct Address {
    std::vector<std::string> street;  // its lines, an empty one kept where it stands
    std::string ext, pobox, city, region, code, country;
    uint8_t kinds = 0;
    int pref = 0;
    std::string group;
    bool empty() const;
  };

  // The name, in parts; full is the formatted name (FN, "Display Name").
  std::string prefix, given, middle, family, suffix, full, org;
  bool business = false;  // the file says so (KIND:org, X-ABShowAs:COMPANY)
  std::vector<Phone> phones;
  std::vector<Address> addresses;
  std::vector<std::string> categories;
  std::string codes;  // category codes as this program's own CSV writes them
  std::string note;
  // This program's own: the salutation, the work phone's extension when the file names it
  // (has_ext: the file says what it is, even blank), the date of the last update.
  std::string salutation, ext;
  bool has_ext = false;
  int32_t updated = 0;
  bool cut = false;      // a reader had to leave something out
  // Bounds on what one name keeps, whatever the file holds.
  static constexpr size_t kMaxPhones = 16;
  static constexpr size_t kMaxAddresses = 8;
  static constexpr size_t kMaxCategories = 64;
  static constexpr size_t kMaxStreetLines = 16;

  void clear();
  // A new phone or address, or null (and cut) when the name has too many already.
  Phone* add_phone();
  Address* add_address();
  // Adds the category words of a list: separated by commas, semicolons or ":::", a
  // backslash keeping the next character as it is. With `keep_places` (this program's own
  // list, each word at its code's place) every word is kept as it stands, also an empty one.
  void add_category_list(std::string_view cp437, bool keep_places = false);
};

// Appends a raw value in its charset as UTF-8, control characters as blanks.
void append_value(std::string_view raw, Charset cs, std::string& out);

// Sets an address's street lines from text whose lines end at LF (a CR before it dropped),
// from line `first` on, each only where it is still empty; lines past kMaxStreetLines are
// left out and the name counts as cut.
void put_street(Contact& c, Contact::Address& a, std::string_view text, size_t first, Charset cs);

// Whether the contact holds a name (a person's or a business's).
bool has_name(const Contact& c);
// Fills out from the contact (which must have a name), by the rules of the import.
void contact_to_name(const Contact& c, ImportedName& out);

// Splits an extension written after a work number ("555-1234 x12", "555-1234 ext. 12",
// "x12") into number and extension; false when the text ends in no such thing.
bool split_extension(std::string_view text, std::string& number, std::string& ext);

// A date in the ISO form this program writes (2026-12-13, or 20261213) as a day number;
// 0 when it is not a date the names file can hold.
int32_t iso_date(std::string_view text);
// A day number as 2026-12-13; empty for no date.
std::string iso_date_text(int32_t day);

}  // namespace q
