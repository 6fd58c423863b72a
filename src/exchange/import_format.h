// Which kind of file an import is given, told from its first bytes, and how a file in the
// 15-field layout is read: as it comes (code page 437), or as UTF-8, or with CR alone ending
// its lines.
//
// The rule, as the help states it:
// - a file that begins with BEGIN:VCARD, after an optional UTF-8 byte-order mark and blank
//   lines, is vCard;
// - a file whose first line is a header row is a table of named columns: the line splits at
//   commas (or else semicolons, or else tabs) into fields of which at least three are column
//   names this program knows, none is empty except at the end of the line, and every other
//   one could be a column name (no digit, no @, at most 40 characters). A name in the
//   15-field layout passes only if it fills every field up to its last, with no digit in any
//   (no ZIP, no phone, no house number), and three of its fields are column names;
// - a file that begins with a UTF-16 byte-order mark is refused;
// - anything else is the 15-field layout. It is read as UTF-8 when the whole file (up to a
//   Ctrl-Z) is valid UTF-8 and holds a character above ASCII, which text in code page 437
//   with accented letters practically never is; otherwise as code page 437, byte for byte as
//   before. When it holds a CR and no LF, each CR ends a line.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "exchange/charsets.h"

namespace q {

enum class ImportFormat { Layout, Vcard, HeaderCsv, Utf16 };

struct DetectedFormat {
  ImportFormat format = ImportFormat::Layout;
  char delimiter = ',';  // of a header CSV
};

// How much of a file's start detection looks at; a first line longer than this is no header.
constexpr size_t kDetectBytes = 64 * 1024;
// head: the first kDetectBytes bytes of the file (all of it when it is shorter).
DetectedFormat detect_format(std::string_view head);

// A file in the 15-field layout, read once before it is imported, to learn how to read it.
class LayoutScan {
 public:
  // The next bytes of the file; what follows a Ctrl-Z is not looked at.
  void feed(std::string_view bytes);
  // Valid UTF-8 throughout, with at least one character above ASCII.
  bool utf8() const { return valid_ && need_ == 0 && above_ascii_; }
  // A CR somewhere and no LF anywhere.
  bool cr_lines() const { return cr_ && !lf_; }

 private:
  bool ended_ = false;
  bool valid_ = true, above_ascii_ = false, cr_ = false, lf_ = false;
  int need_ = 0;            // continuation bytes still due
  uint8_t lo_ = 0x80, hi_ = 0xBF;  // the range of the next continuation byte
};

// The bytes of a file in the 15-field layout as the line reader takes them: as they come for
// a code page 437 file; otherwise converted from UTF-8 and with each lone CR made a line end,
// handed over a line at a time so that line_replaced() speaks of the line just read.
class LayoutBytes {
 public:
  LayoutBytes(std::function<std::string_view()> more, const LayoutScan& scan)
      : more_(std::move(more)), utf8_(scan.utf8()), cr_lines_(scan.cr_lines()) {}
  // The next bytes; an empty view at the end.
  std::string_view next();
  // Whether characters were replaced in the line the line reader took last.
  bool line_replaced() const { return convert_.replaced() > replaced_before_line_; }

 private:
  std::function<std::string_view()> more_;
  bool utf8_, cr_lines_;
  std::string_view raw_;
  bool at_end_ = false;
  bool line_ended_ = false;
  Utf8ToCp437 convert_;
  size_t replaced_before_line_ = 0;
  std::string out_;
};

}  // namespace q
