// Reads vCard files of versions 2.1, 3.0 and 4.0 as phones, mail programs and online
// address books write them: folded lines (CR LF, LF or CR alone; a 2.1 fold keeps its
// blank), quoted-printable values with soft line breaks and a CHARSET, backslash escapes,
// group prefixes (item1.TEL with its item1.X-ABLabel), several TEL and ADR with their types.
// The file is read as a stream, one card at a time; a line longer than kMaxLine keeps only
// its first kMaxLine bytes, so neither a 10 MB line nor an endless fold holds more than that.
// A line that is not a property is skipped and counted, never the file; a card whose END is
// missing ends where the next card or the file begins.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/contact.h"
#include "exchange/file_bytes.h"

namespace q {

class VcardReader {
 public:
  static constexpr size_t kMaxLine = 8192;
  // `more` hands over the next bytes of the file: an empty view at its end.
  explicit VcardReader(std::function<std::string_view()> more) : bytes_(std::move(more)) {}
  // The next card that holds a name; false at the end of the file.
  bool next(ImportedName& out);
  // Lines that are not properties, and cards without a name or that are groups, so far.
  long skipped() const { return skipped_; }

  // The properties a name takes something from.
  enum class Prop {
    Other, Begin, End, Version, N, FN, Org, Tel, Adr, Note, Categories, Kind, ShowAs, Label,
    Salutation, Ext, Updated,
  };

 private:
  struct Params;
  bool physical_line(std::string& line, bool& overflow);
  bool logical_line();
  void append_capped(std::string_view from);
  bool take_line();  // true when the line ended a card
  void start_card();
  bool finish_card(ImportedName& out);
  void property(Prop prop, std::string_view group, const Params& p, std::string_view value);
  void add_phone(std::string_view group, const Params& p, std::string_view value);
  void add_address(std::string_view group, const Params& p, std::string_view value);

  FileBytes bytes_;
  bool ends_with_equals_ = false;  // the last line's last byte (kept or not) was =

  std::string line_, peek_;  // the logical line, and the physical line after it
  bool line_overflow_ = false, peek_overflow_ = false;
  bool have_peek_ = false;

  bool in_card_ = false;
  bool restart_ = false;   // a BEGIN ended the card before it
  bool version21_ = false;
  bool version40_ = false;  // a tel: address may stand without VALUE=uri
  bool group_card_ = false;
  Contact card_;
  struct Label {
    std::string group;
    uint8_t kinds;
  };
  std::vector<Label> labels_;
  std::string decoded_, piece_, text_;  // scratch, kept for their storage
  long skipped_ = 0;
};

}  // namespace q
