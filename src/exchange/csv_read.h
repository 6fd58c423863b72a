// Tables of names with a header row, as address books, mail programs and phones export them
// (Google Contacts old and new, Outlook, Thunderbird, Yahoo, a spreadsheet of one's own, and
// this program's own CSV): the header row says what each column holds, so the columns may
// come in any order and in any number. Read as a stream, one row at a time.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/contact.h"
#include "exchange/file_bytes.h"

namespace q {

// Splits comma-separated records (RFC 4180, read leniently): a quoted field may hold the
// delimiter, doubled quotes and line ends; a record ends at CR LF, LF or CR outside quotes;
// text after a closing quote is kept. A field keeps at most kMaxField bytes and a record at
// most kMaxFields fields; the rest is read past.
class CsvRecords {
 public:
  static constexpr size_t kMaxField = 4096;
  static constexpr size_t kMaxFields = 1024;
  CsvRecords(std::function<std::string_view()> more, char delimiter)
      : bytes_(std::move(more)), delimiter_(delimiter) {}
  // The next record; false at the end. `fields` is reused: only the first count() hold the
  // record.
  bool next(std::vector<std::string>& fields);
  size_t count() const { return count_; }
  // Whether field i of the last record was longer than kMaxField.
  bool overflow(size_t i) const { return i < overflow_.size() && overflow_[i]; }

 private:
  FileBytes bytes_;
  char delimiter_;
  size_t count_ = 0;
  std::vector<bool> overflow_;
};

// What a column holds, from its header name.
struct Column {
  enum Role : uint8_t {
    Unknown,  // not a name this program knows
    Ignore,   // known, but nothing a name record keeps (e-mail, birthday...)
    Prefix, Given, Middle, Family, Suffix, Full, Org,
    Street, AddrExt, PoBox, City, Region, Code, Country, AddrType,
    Phone, PhoneType,
    Categories, Codes, Note, Salutation, Ext, Updated,
  };
  Role role = Unknown;
  uint8_t slot = 0;   // which address, or which numbered telephone
  uint8_t line = 0;   // which street line
  uint8_t kinds = 0;  // a telephone's or address's kinds, where the name says them
  bool pref = false;  // a primary telephone
};
// The meaning of a header name (letter case and blanks around it do not matter).
Column column_named(std::string_view name);

// Whether the fields of a file's first line are a header row: at least three of them are
// names this program knows, none is empty except at the end of the line, and every other
// one could be a column name (no digit, no @, at most 40 characters).
bool header_row(const std::vector<std::string>& fields, size_t count);

class CsvReader {
 public:
  // `more` hands over the file's bytes from its first (the header row); `delimiter` is the
  // one the header row was found with.
  CsvReader(std::function<std::string_view()> more, char delimiter);
  // The next row that holds a name; false at the end. Rows without any text are passed over.
  bool next(ImportedName& out);
  // Rows with text but without a name, so far.
  long skipped() const { return skipped_; }

 private:
  static constexpr size_t kSlots = 12;  // addresses: any, home, work, other, then Google's 1 to 8
  void read_header();
  void fill_contact();
  CsvRecords records_;
  std::vector<std::string> fields_;
  std::vector<Column> columns_;
  bool has_ext_ = false;
  bool has_codes_ = false;  // this program's own CSV: the categories stand at their codes' places
  Contact card_;
  std::array<Contact::Address, kSlots> addresses_;
  std::array<uint8_t, kSlots> address_kinds_{};
  std::array<uint8_t, 256> phone_kinds_{};  // by Google's phone number
  std::vector<size_t> type_columns_;         // the columns that say a kind
  unsigned used_slots_ = 0;                  // the addresses this row has written to
  std::string text_;
  long skipped_ = 0;
};

}  // namespace q
