/*
 * Reads a CSV file that begins with a header row and turns its rows into name records. The bytes
 * pass a byte-order-mark filter and are split into fields by CsvRecords; the header's names become
 * columns with roles, and the roles sort the cells of a later row into one Contact, which
 * contact_to_name makes into the record. The constructor reads the header, so the columns stand
 * before the first call of next. Field strings, the contact and the address slots are reused from
 * row to row: code must go by the record's count, not the vector's size, and leave the slots empty
 * for the next row.
 */
#include "exchange/csv_read.h"

#include <algorithm>
#include <memory>

#include "data/text.h"
#include "exchange/text_view.h"

namespace q {

// ---- records -------------------------------------------------------------------------------

bool CsvRecords::next(std::vector<std::string>& fields) {
  // Start: nothing of the field read yet. Plain: in unquoted text. Quoted: inside quotes.
  // QuoteSeen: just past a quote that either closed the field or is the first of a doubled pair;
  // the next byte decides. The state outlives a chunk, so a field may be split over reads at any
  // byte.
  enum State { Start, Plain, Quoted, QuoteSeen } state = Start;
  count_ = 0;
  // Tells the end of the file from a last record without a line end: the latter has read some
  // bytes and still counts as a record.
  bool any = false;
  std::string* field = nullptr;
  size_t index = 0;
  // The vectors grow but do not shrink, so after a long record the strings past count_ still hold
  // its text. An empty line gives one empty field, since a field is begun before any byte is read.
  auto begin_field = [&] {
    index = count_;
    if (count_ < kMaxFields) {
      if (fields.size() <= count_) fields.emplace_back();
      if (overflow_.size() <= count_) overflow_.push_back(false);
      // Taken after emplace_back, which may move the strings and would leave an earlier pointer
      // dangling.
      field = &fields[count_];
      field->clear();
      overflow_[count_] = false;
      ++count_;
    } else {
      field = nullptr;  // past the last field kept: read, not kept
    }
  };
  auto add = [&](std::string_view text) {
    if (!field) return;
    // Cannot wrap below zero: a field is cleared when begun and grows only by what fits here.
    const size_t room = kMaxField - field->size();
    if (text.size() > room) overflow_[index] = true;
    field->append(text.substr(0, room));
  };
  begin_field();
  while (bytes_.fill()) {
    any = true;
    std::string_view& chunk = bytes_.rest();
    // Inside quotes, delimiters and line ends are text, so a record may run over several lines.
    // This test must come before those for the delimiter and the line end.
    if (state == Quoted) {
      const size_t q = chunk.find('"');
      add(chunk.substr(0, q));
      // No closing quote in this chunk: all of it was text, and the field goes on in the next one,
      // still Quoted.
      if (q == std::string_view::npos) {
        chunk = {};
        continue;
      }
      chunk.remove_prefix(q + 1);
      state = QuoteSeen;
      continue;
    }
    const char c = chunk.front();
    if (c == delimiter_) {
      chunk.remove_prefix(1);
      begin_field();
      state = Start;
      continue;
    }
    if (c == '\r' || c == '\n') {
      bytes_.take_line_end();
      return true;
    }
    // "say ""hi""" in quotes becomes say "hi": the first quote of a pair leads to QuoteSeen, the
    // second is added as text and leads back to Quoted.
    if (state == QuoteSeen && c == '"') {  // a doubled quote inside quotes
      add("\"");
      chunk.remove_prefix(1);
      state = Quoted;
      continue;
    }
    // A quote opens a quoted field only as its first byte. In 5" pipe the state is already Plain
    // when the quote comes, so it stays in the text.
    if (state == Start && c == '"') {
      chunk.remove_prefix(1);
      state = Quoted;
      continue;
    }
    // Plain text, up to the next delimiter, line end or quote (a quote within plain text, or
    // after a closing quote, is text).
    size_t end = 1;
    // The search starts at the second byte because the first is known to be text, even if it is a
    // quote. Each pass therefore uses up at least one byte and the outer loop moves on.
    while (end < chunk.size() && chunk[end] != delimiter_ && chunk[end] != '\r' &&
           chunk[end] != '\n' && chunk[end] != '"')
      ++end;
    add(chunk.substr(0, end));
    chunk.remove_prefix(end);
    state = Plain;
  }
  return any;
}

// ---- header names --------------------------------------------------------------------------

namespace {

// Letters in small case, blanks around cut and runs of blanks as one; without a byte-order
// mark in front.
std::string normal_name(std::string_view name) {
  if (name.starts_with("\xEF\xBB\xBF")) name.remove_prefix(3);
  std::string n;
  for (char c : name) {
    // A blank is added only after other text, so leading ones vanish and a run leaves one; the
    // last is cut below. "  E-mail   Address " becomes "e-mail address". A name already in this
    // form comes out unchanged, so it may be passed through twice.
    if (c == ' ' || c == '\t') {
      if (!n.empty() && n.back() != ' ') n += ' ';
    } else {
      n += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
  }
  if (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

using R = Column::Role;
// Address slots, which keep the parts of one address together while a row is read. Numbered
// addresses follow the fixed slots: 1 is slot 4 and 8 is slot 11. Telephone columns use the slot
// differently: 0 for a named column, else the column's own number.
constexpr uint8_t kAny = 0, kHomeSlot = 1, kWorkSlot = 2, kOtherSlot = 3, kFirstNumbered = 4;

struct Named {
  // Must be written as normal_name leaves it, in small case with single blanks, or it will not
  // match.
  const char* name;
  // In order: role, slot, street line counted from 0, telephone kinds, and whether the number is
  // the preferred one.
  Column column;
};

// Every column name the exports of the common address books, mail programs and phones use,
// in English, and this program's own.
const Named kNamed[] = {
    // names
    {"title", {R::Prefix}}, {"name prefix", {R::Prefix}}, {"prefix", {R::Prefix}},
    {"first name", {R::Given}}, {"given name", {R::Given}}, {"first", {R::Given}},
    {"firstname", {R::Given}}, {"middle name", {R::Middle}}, {"additional name", {R::Middle}},
    {"middle", {R::Middle}}, {"last name", {R::Family}}, {"family name", {R::Family}},
    {"last", {R::Family}}, {"surname", {R::Family}}, {"lastname", {R::Family}},
    {"suffix", {R::Suffix}}, {"name suffix", {R::Suffix}}, {"name", {R::Full}},
    {"full name", {R::Full}}, {"display name", {R::Full}}, {"company", {R::Org}},
    {"organization", {R::Org}}, {"organisation", {R::Org}}, {"organization name", {R::Org}},
    {"company name", {R::Org}},
    // addresses of no stated kind
    {"address", {R::Street, kAny, 0}}, {"street", {R::Street, kAny, 0}},
    {"street address", {R::Street, kAny, 0}}, {"address 1", {R::Street, kAny, 0}},
    {"address 2", {R::Street, kAny, 1}}, {"address 3", {R::Street, kAny, 2}},
    {"address line 1", {R::Street, kAny, 0}}, {"address line 2", {R::Street, kAny, 1}},
    {"address line 3", {R::Street, kAny, 2}}, {"po box", {R::PoBox, kAny}},
    {"city", {R::City, kAny}}, {"town", {R::City, kAny}}, {"state", {R::Region, kAny}},
    {"province", {R::Region, kAny}}, {"state/province", {R::Region, kAny}},
    {"region", {R::Region, kAny}}, {"zip", {R::Code, kAny}}, {"zip code", {R::Code, kAny}},
    {"zipcode", {R::Code, kAny}}, {"postal code", {R::Code, kAny}},
    {"postcode", {R::Code, kAny}}, {"zip/postal code", {R::Code, kAny}},
    {"country", {R::Country, kAny}}, {"country/region", {R::Country, kAny}},
    // Outlook
    {"home street", {R::Street, kHomeSlot, 0}}, {"home street 2", {R::Street, kHomeSlot, 1}},
    {"home street 3", {R::Street, kHomeSlot, 2}}, {"home address po box", {R::PoBox, kHomeSlot}},
    {"home city", {R::City, kHomeSlot}}, {"home state", {R::Region, kHomeSlot}},
    {"home postal code", {R::Code, kHomeSlot}}, {"home country/region", {R::Country, kHomeSlot}},
    {"home country", {R::Country, kHomeSlot}},
    {"business street", {R::Street, kWorkSlot, 0}}, {"business street 2", {R::Street, kWorkSlot, 1}},
    {"business street 3", {R::Street, kWorkSlot, 2}},
    {"business address po box", {R::PoBox, kWorkSlot}}, {"business city", {R::City, kWorkSlot}},
    {"business state", {R::Region, kWorkSlot}}, {"business postal code", {R::Code, kWorkSlot}},
    {"business country/region", {R::Country, kWorkSlot}},
    {"business country", {R::Country, kWorkSlot}},
    {"other street", {R::Street, kOtherSlot, 0}}, {"other street 2", {R::Street, kOtherSlot, 1}},
    {"other street 3", {R::Street, kOtherSlot, 2}}, {"other address po box", {R::PoBox, kOtherSlot}},
    {"other city", {R::City, kOtherSlot}}, {"other state", {R::Region, kOtherSlot}},
    {"other postal code", {R::Code, kOtherSlot}}, {"other country/region", {R::Country, kOtherSlot}},
    // Thunderbird and Yahoo
    {"home address", {R::Street, kHomeSlot, 0}}, {"home address 2", {R::Street, kHomeSlot, 1}},
    {"home zipcode", {R::Code, kHomeSlot}}, {"home zip", {R::Code, kHomeSlot}},
    {"home zip code", {R::Code, kHomeSlot}},
    {"work address", {R::Street, kWorkSlot, 0}}, {"work address 2", {R::Street, kWorkSlot, 1}},
    {"work city", {R::City, kWorkSlot}}, {"work state", {R::Region, kWorkSlot}},
    {"work zipcode", {R::Code, kWorkSlot}}, {"work zip", {R::Code, kWorkSlot}},
    {"work zip code", {R::Code, kWorkSlot}}, {"work postal code", {R::Code, kWorkSlot}},
    {"work country", {R::Country, kWorkSlot}},
    // telephones
    {"home phone", {R::Phone, 0, 0, kHome}}, {"home phone 2", {R::Phone, 0, 0, kHome}},
    {"business phone", {R::Phone, 0, 0, kWork}}, {"business phone 2", {R::Phone, 0, 0, kWork}},
    {"work phone", {R::Phone, 0, 0, kWork}}, {"company main phone", {R::Phone, 0, 0, kWork}},
    {"mobile phone", {R::Phone, 0, 0, kCell}}, {"mobile", {R::Phone, 0, 0, kCell}},
    {"mobile number", {R::Phone, 0, 0, kCell}}, {"cell phone", {R::Phone, 0, 0, kCell}},
    {"cell", {R::Phone, 0, 0, kCell}}, {"primary phone", {R::Phone, 0, 0, 0, true}},
    {"primary", {R::Phone, 0, 0, 0, true}}, {"phone", {R::Phone}}, {"phone number", {R::Phone}},
    {"telephone", {R::Phone}}, {"other phone", {R::Phone}}, {"car phone", {R::Phone}},
    {"assistant's phone", {R::Phone}}, {"callback", {R::Phone}}, {"isdn", {R::Phone}},
    {"radio phone", {R::Phone}}, {"tty/tdd phone", {R::Phone}}, {"telex", {R::Phone}},
    {"yahoo! phone", {R::Phone}}, {"home", {R::Phone, 0, 0, kHome}},
    {"work", {R::Phone, 0, 0, kWork}}, {"other", {R::Phone}},
    {"home fax", {R::Phone, 0, 0, kFax}}, {"business fax", {R::Phone, 0, 0, kFax}},
    {"other fax", {R::Phone, 0, 0, kFax}}, {"fax", {R::Phone, 0, 0, kFax}},
    {"fax number", {R::Phone, 0, 0, kFax}}, {"pager", {R::Phone, 0, 0, kPager}},
    {"pager number", {R::Phone, 0, 0, kPager}},
    // the rest of a name
    {"categories", {R::Categories}}, {"category", {R::Categories}},
    {"group membership", {R::Categories}}, {"labels", {R::Categories}},
    {"groups", {R::Categories}}, {"category codes", {R::Codes}}, {"group", {R::Categories}}, {"notes", {R::Note}},
    {"note", {R::Note}}, {"comments", {R::Note}}, {"comment", {R::Note}},
    {"salutation", {R::Salutation}}, {"ext", {R::Ext}}, {"extension", {R::Ext}},
    {"last update", {R::Updated}},
    // known, but nothing a name record keeps
    {"e-mail address", {R::Ignore}}, {"e-mail 2 address", {R::Ignore}},
    {"e-mail 3 address", {R::Ignore}}, {"e-mail type", {R::Ignore}},
    {"e-mail 2 type", {R::Ignore}}, {"e-mail 3 type", {R::Ignore}},
    {"e-mail display name", {R::Ignore}}, {"e-mail 2 display name", {R::Ignore}},
    {"e-mail 3 display name", {R::Ignore}}, {"e-mail", {R::Ignore}}, {"email", {R::Ignore}},
    {"email address", {R::Ignore}}, {"primary email", {R::Ignore}},
    {"secondary email", {R::Ignore}}, {"alternate email 1", {R::Ignore}},
    {"alternate email 2", {R::Ignore}}, {"birthday", {R::Ignore}}, {"anniversary", {R::Ignore}},
    {"nickname", {R::Ignore}}, {"job title", {R::Ignore}}, {"department", {R::Ignore}},
    {"office location", {R::Ignore}}, {"web page", {R::Ignore}}, {"web page 1", {R::Ignore}},
    {"web page 2", {R::Ignore}}, {"personal web page", {R::Ignore}},
    {"personal website", {R::Ignore}}, {"business website", {R::Ignore}},
    {"website", {R::Ignore}}, {"gender", {R::Ignore}}, {"spouse", {R::Ignore}},
    {"children", {R::Ignore}}, {"manager's name", {R::Ignore}},
    {"assistant's name", {R::Ignore}}, {"account", {R::Ignore}},
    {"billing information", {R::Ignore}}, {"directory server", {R::Ignore}},
    {"mileage", {R::Ignore}}, {"occupation", {R::Ignore}}, {"hobby", {R::Ignore}},
    {"sensitivity", {R::Ignore}}, {"priority", {R::Ignore}}, {"private", {R::Ignore}},
    {"subject", {R::Ignore}}, {"photo", {R::Ignore}}, {"initials", {R::Ignore}},
    {"language", {R::Ignore}}, {"location", {R::Ignore}}, {"keywords", {R::Ignore}},
    {"government id number", {R::Ignore}}, {"organizational id number", {R::Ignore}},
    {"profession", {R::Ignore}}, {"referred by", {R::Ignore}}, {"user 1", {R::Ignore}},
    {"user 2", {R::Ignore}}, {"user 3", {R::Ignore}}, {"user 4", {R::Ignore}},
    {"custom 1", {R::Ignore}}, {"custom 2", {R::Ignore}}, {"custom 3", {R::Ignore}},
    {"custom 4", {R::Ignore}}, {"screen name", {R::Ignore}}, {"messenger id", {R::Ignore}},
    {"distribution lists", {R::Ignore}}, {"birth year", {R::Ignore}},
    {"birth month", {R::Ignore}}, {"birth day", {R::Ignore}}, {"file as", {R::Ignore}},
    {"phonetic first name", {R::Ignore}}, {"phonetic middle name", {R::Ignore}},
    {"phonetic last name", {R::Ignore}}, {"yomi name", {R::Ignore}},
    {"given name yomi", {R::Ignore}}, {"additional name yomi", {R::Ignore}},
    {"family name yomi", {R::Ignore}}, {"given yomi", {R::Ignore}},
    {"surname yomi", {R::Ignore}}, {"company yomi", {R::Ignore}}, {"short name", {R::Ignore}},
    {"maiden name", {R::Ignore}}, {"organization title", {R::Ignore}},
    {"organization department", {R::Ignore}}, {"internet free busy", {R::Ignore}},
    {"schools", {R::Ignore}}, {"imaddress", {R::Ignore}},
};

// Google's numbered columns: "Phone 2 - Value", "Address 1 - Postal Code".
struct NumberedPart {
  // The word or words before the number, in small case; part is what follows the " - ".
  const char* kind;
  const char* part;
  R role;
};
// Searched before kNumberedIgnored, which names "phone", "address" and "organization" again: a
// part of theirs missing here is then a known column to ignore, not an unknown one.
const NumberedPart kNumbered[] = {
    {"phone", "type", R::PhoneType}, {"phone", "label", R::PhoneType},
    {"phone", "value", R::Phone},
    {"address", "type", R::AddrType}, {"address", "label", R::AddrType},
    {"address", "street", R::Street}, {"address", "city", R::City},
    {"address", "po box", R::PoBox}, {"address", "region", R::Region},
    {"address", "postal code", R::Code}, {"address", "country", R::Country},
    {"address", "extended address", R::AddrExt}, {"organization", "name", R::Org},
};
// Kinds of numbered columns that hold nothing for a name record.
const char* const kNumberedIgnored[] = {"e-mail", "phone", "address", "organization", "website",
                                        "relation", "event", "im", "custom field", "external id",
                                        "location", "calendar link"};

// The largest number that fits the uint8_t slot of a telephone column.
constexpr size_t kMaxNumber = 255;
constexpr size_t kAddressNumbers = 8;  // Google's address columns kept, 1 to 8

// "address 1 - postal code" splits into kind "address", digits "1" and part "postal code", and
// gives the Code role in slot 4. A name of another shape gives a default Column.
Column numbered_column(const std::string& n) {
  const size_t dash = n.find(" - ");
  if (dash == std::string::npos) return {};
  const std::string left = n.substr(0, dash), part = n.substr(dash + 3);
  // The last blank, because a kind may itself have two words: "custom field 1" is kind "custom
  // field", number 1.
  const size_t space = left.rfind(' ');
  if (space == std::string::npos) return {};
  const std::string kind = left.substr(0, space), digits = left.substr(space + 1);
  // stoul throws on an empty text, and all_of is true for one, so emptiness needs its own test.
  // Three digits at most keep the number far from overflow.
  if (digits.empty() || digits.size() > 3 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return {};
  const size_t number = std::stoul(digits);
  // Number 0 would put an address into slot 3, that of the "other" columns.
  if (number == 0 || number > kMaxNumber) return {};
  for (const NumberedPart& p : kNumbered) {
    if (kind != p.kind || part != p.part) continue;
    if (kind == "address") {
      // Still a known column, so it counts in header_row's favour although its values are dropped.
      if (number > kAddressNumbers) return {R::Ignore};
      return {p.role, uint8_t(kFirstNumbered + number - 1)};
    }
    return {p.role, uint8_t(number)};
  }
  for (const char* k : kNumberedIgnored)
    if (kind == k) return {R::Ignore};
  return {};
}

// Judges an unknown cell of a possible header: digits, an at sign, control characters or more than
// 40 bytes speak for data, not a column name.
bool plausible_name(std::string_view name) {
  if (name.size() > 40) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // The cast matters where char is signed: without it the bytes of accented letters would be
    // negative and pass for control characters.
    return (c >= '0' && c <= '9') || c == '@' || uint8_t(c) < 32 || c == 127;
  });
}

}  // namespace

// The table goes first, so fixed names with a number in them, such as "home street 2", need not
// have the numbered form.
Column column_named(std::string_view name) {
  const std::string n = normal_name(name);
  for (const Named& k : kNamed)
    if (n == k.name) return k.column;
  return numbered_column(n);
}

// A header has no empty cell except at its end, no unknown cell that looks like data, and at least
// three different known names. "First Name,Last Name,Shoe Size,Phone" passes with three known and
// one plausible; "Smith,John,555-0100" fails at the digits.
bool header_row(const std::vector<std::string>& fields, size_t count) {
  size_t last = std::min(count, fields.size());
  while (last > 0 && normal_name(fields[last - 1]).empty()) --last;  // a trailing comma
  std::vector<std::string> known;
  for (size_t i = 0; i < last; ++i) {
    const std::string n = normal_name(fields[i]);
    if (n.empty()) return false;
    if (column_named(n).role == R::Unknown) {
      if (!plausible_name(n)) return false;
    } else if (std::find(known.begin(), known.end(), n) == known.end()) {
      // Repeats count once, so "Name,Name,City" has two known names and is no header. Ignored
      // columns count as well as kept ones.
      known.push_back(n);
    }
  }
  return known.size() >= 3;
}

// ---- rows ----------------------------------------------------------------------------------

namespace {

// The file's bytes without the UTF-8 byte-order mark that may begin it (split over reads or
// not): a mark left in would be text before a quoted first header cell, and lose its column.
class PastByteOrderMark {
 public:
  explicit PastByteOrderMark(std::function<std::string_view()> more) : more_(std::move(more)) {}
  // Hands on the source's views, an empty one meaning the end. The views must come out in the
  // file's order: the held-back first bytes, the rest of their read, then further reads.
  std::string_view operator()() {
    if (stage_ == 0) {
      stage_ = 1;
      // Reads may be shorter than the mark, so up to three bytes are gathered. The loop goes on
      // only when a read was used up whole, so rest_ can be overwritten without losing bytes.
      while (head_.size() < 3) {
        const std::string_view v = more_();
        if (v.empty()) break;
        const size_t take = std::min(3 - head_.size(), v.size());
        head_.append(v.substr(0, take));
        rest_ = v.substr(take);
      }
      // Shorter or other bytes belong to the text and are handed over as they are.
      if (head_ == "\xEF\xBB\xBF") head_.clear();
      if (!head_.empty()) return head_;
    }
    if (stage_ == 1) {
      stage_ = 2;
      // This view is into the source's last read, so it must go out before more_ is called again.
      if (!rest_.empty()) return rest_;
    }
    return more_();
  }

 private:
  std::function<std::string_view()> more_;
  int stage_ = 0;  // 0: nothing handed over; 1: the first bytes; 2: the rest of their read
  std::string head_;
  std::string_view rest_;
};

}  // namespace


// std::function may copy what it holds, and the shared pointer makes the copies share one filter.
// With a filter each, a copy would start again at stage 0 and lose its place. The header is read
// at once, so the source is called during construction.
CsvReader::CsvReader(std::function<std::string_view()> more, char delimiter)
    : records_(std::function<std::string_view()>(
                   [bytes = std::make_shared<PastByteOrderMark>(std::move(more))] { return (*bytes)(); }),
               delimiter) {
  read_header();
}

void CsvReader::read_header() {
  if (!records_.next(fields_)) return;
  // Found in a pass of its own, because the "Title" column may stand before the columns that give
  // Yahoo away.
  bool yahoo = false;
  for (size_t i = 0; i < records_.count(); ++i) {
    const std::string n = normal_name(fields_[i]);
    if (n == "messenger id" || n == "yahoo! phone") yahoo = true;
    // One column for each header field, in the same order, so an index serves both.
    columns_.push_back(column_named(n));
  }
  // Needs fields_ to hold the header still, so it must run before another record is read.
  for (size_t i = 0; i < columns_.size(); ++i) {
    // Yahoo's "Title" is the job title, not Mr. or Mrs.
    if (yahoo && normal_name(fields_[i]) == "title") columns_[i].role = R::Ignore;
    // The column's presence is enough: a blank cell then says that there is no extension.
    if (columns_[i].role == R::Ext) has_ext_ = true;
    // Settled before any row is read, since fill_contact needs it for the category words even when
    // the codes column stands after them.
    if (columns_[i].role == R::Codes) has_codes_ = true;
    if (columns_[i].role == R::PhoneType || columns_[i].role == R::AddrType) type_columns_.push_back(i);
  }
  // In the order of the fixed slots: any, home, work, other. Numbered slots get their kinds row by
  // row from the type columns.
  address_kinds_ = {0, kHome, kWork, 0};
}

// Works in three steps: the kinds from the type columns, then the cells in column order, then the
// gathered addresses. Telephones go straight into the contact, but addresses wait in their slots,
// as the parts of one may lie in columns far apart.
void CsvReader::fill_contact() {
  Contact& c = card_;
  c.clear();
  c.has_ext = has_ext_;
  // A row may be shorter or longer than the header. Cells past the header have no column, and
  // strings past the count belong to an earlier row.
  const size_t n = std::min(records_.count(), columns_.size());
  // The kinds of Google's numbered columns first: a type column may stand after its value.
  for (size_t i : type_columns_) {
    // A short row's missing type cell counts as empty. The kinds are written for it too, or those
    // of the row before would stay.
    const std::string_view type = i < n ? std::string_view(fields_[i]) : "";
    // Where the cell lists several labels, the first one decides; without ":::" the whole cell is
    // taken.
    const uint8_t kinds = kinds_named(type.substr(0, type.find(":::")));
    if (columns_[i].role == R::PhoneType) phone_kinds_[columns_[i].slot] = kinds;
    else address_kinds_[columns_[i].slot] = kinds;
  }
  for (size_t i = 0; i < n; ++i) {
    const Column& col = columns_[i];
    const std::string& raw = fields_[i];
    // Relies on the order of Role: the roles that bring nothing must stand no higher than Ignore.
    // Skipping blank cells lets a later column of the same role supply the value.
    if (blank(raw) || col.role <= R::Ignore) continue;
    // Comes after the test above, so an overlong cell in an ignored column does not count as a
    // cut.
    if (records_.overflow(i)) c.cut = true;
    auto set = [&](std::string& to) {
      if (to.empty()) append_value(raw, Charset::Undeclared, to);  // the first column wins
    };
    // A telephone's slot may go up to 255, past the address slots. Index 0 then merely keeps the
    // reference valid; the telephone case does not use it.
    Contact::Address& a = addresses_[col.slot < kSlots ? col.slot : 0];
    // Relies on the address roles standing together in Role, from Street to Country. Telephones
    // must stay out, as their slot could exceed the bits of the shift.
    if (col.role >= R::Street && col.role <= R::Country) used_slots_ |= 1u << col.slot;
    switch (col.role) {
      case R::Prefix: set(c.prefix); break;
      case R::Given: set(c.given); break;
      case R::Middle: set(c.middle); break;
      case R::Family: set(c.family); break;
      case R::Suffix: set(c.suffix); break;
      case R::Full: set(c.full); break;
      case R::Org: set(c.org); break;
      // The column's line is where its text starts: "home street 2" begins at index 1, and a cell
      // of several lines runs on from there, filling those still empty.
      case R::Street:
        // A street may hold its lines in one cell (Google's), or one column per line.
        put_street(c, a, raw, col.line, Charset::Undeclared);
        break;
      case R::AddrExt: set(a.ext); break;
      case R::PoBox: set(a.pobox); break;
      case R::City: set(a.city); break;
      case R::Region: set(a.region); break;
      case R::Code: set(a.code); break;
      case R::Country: set(a.country); break;
      case R::Phone: {
        // Google lists a label's numbers in one cell of its numbered columns: "555-0100 :::
        // 555-0101". In a named column (this program's "Work Phone") ":::" is text.
        std::string_view numbers = raw;
        const bool list = col.slot != 0 && numbers.find(":::") != std::string_view::npos;
        for (;;) {
          const size_t sep = list ? numbers.find(":::") : std::string_view::npos;
          Contact::Phone* p = c.add_phone();
          // add_phone has already marked the contact as cut.
          if (!p) break;
          std::string_view number = numbers.substr(0, sep);
          // Blanks around ":::" belong to the list, not the number. A cell that is no list keeps
          // its blanks.
          append_value(list ? trim(number) : number, Charset::Undeclared, p->number);
          // A named column brings its kinds from the table, a numbered one from its type column.
          p->kinds = col.kinds | phone_kinds_[col.slot];
          p->pref = col.pref ? 1 : 0;
          if (sep == std::string_view::npos) break;
          // In "555-0100 ::: 555-0101" the separator is at 9, so 12 bytes go and the second number
          // is left with a blank in front, which trim takes off.
          numbers.remove_prefix(sep + 3);
        }
        break;
      }
      case R::Categories:
        // append_value adds to what is there, so the words of an earlier cell must go first.
        text_.clear();
        append_value(raw, Charset::Undeclared, text_);
        // With a codes column in the file each word belongs to the code at its place, so empty
        // words must be kept too.
        c.add_category_list(text_, has_codes_);
        break;
      case R::Codes: set(c.codes); break;
      case R::Note:
        // Unlike the other texts, notes from several columns are all kept, joined by a blank.
        if (!c.note.empty()) c.note += ' ';
        append_value(raw, Charset::Undeclared, c.note);
        break;
      case R::Salutation: set(c.salutation); break;
      case R::Ext: set(c.ext); break;
      // A text that is no date gives 0, which stands for no date. Here a later column replaces an
      // earlier one.
      case R::Updated: c.updated = iso_date(raw); break;
      // The type columns end up here; their values were read in the first loop.
      default: break;
    }
  }
  // Addresses enter the contact in slot order, whatever the order of the columns: any, home, work,
  // other, then the numbered ones.
  for (size_t slot = 0; slot < kSlots; ++slot) {
    if (!(used_slots_ & (1u << slot))) continue;
    Contact::Address& from = addresses_[slot];
    if (!from.empty()) {
      if (Contact::Address* a = c.add_address()) {
        *a = from;
        // After the copy, which would overwrite it.
        a->kinds = address_kinds_[slot];
      }
    }
    // Done for a used slot even if its address was empty or found no room. Otherwise the next
    // row's set would find the old city in place and keep it.
    from.street.clear();
    for (std::string* f : {&from.ext, &from.pobox, &from.city, &from.region, &from.code, &from.country})
      f->clear();
  }
  used_slots_ = 0;
}

// Gives the next row that holds a name, passing over the others; false at the end of the file.
bool CsvReader::next(ImportedName& out) {
  while (records_.next(fields_)) {
    const size_t n = records_.count();
    // Looks at this record's fields alone: beyond n there may be text of a longer row, which would
    // make an empty line seem filled.
    if (std::all_of(fields_.begin(), fields_.begin() + std::ptrdiff_t(n),
                    [](const std::string& f) { return blank(f); }))
      continue;  // an empty line
    fill_contact();
    if (!has_name(card_)) {
      // Counts rows with content but no name; empty lines are not counted.
      ++skipped_;
      continue;
    }
    // Needs a contact with a name, which the test above ensures.
    contact_to_name(card_, out);
    return true;
  }
  return false;
}

}  // namespace q
