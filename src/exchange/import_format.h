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
  // Beyond ASCII and not valid UTF-8 throughout: code page 437, as DOS programs wrote it.
  bool cp437() const { return above_ascii_ && !utf8(); }
  // A CR somewhere and no LF anywhere.
  bool cr_lines() const { return cr_ && !lf_; }
  // A UTF-8 file that begins with a byte-order mark.
  bool bom() const { return bom_ && fed_ >= 3 && utf8(); }

 private:
  bool ended_ = false;
  bool valid_ = true, above_ascii_ = false, cr_ = false, lf_ = false, bom_ = true;
  size_t fed_ = 0;  // bytes looked at for a byte-order mark
  int need_ = 0;            // continuation bytes still due
  uint8_t lo_ = 0x80, hi_ = 0xBF;  // the range of the next continuation byte
};

// The bytes of a file in the 15-field layout as the line reader takes them, UTF-8 with LF
// line ends: a UTF-8 or plain ASCII file as it comes (without a byte-order mark), a code page
// 437 file converted, and in a file of CR line ends each CR made a line end.
class LayoutBytes {
 public:
  LayoutBytes(std::function<std::string_view()> more, const LayoutScan& scan)
      : more_(std::move(more)), cp437_(scan.cp437()), cr_lines_(scan.cr_lines()), skip_(scan.bom() ? 3 : 0) {}
  // The next bytes; an empty view at the end.
  std::string_view next();

 private:
  std::function<std::string_view()> more_;
  bool cp437_, cr_lines_;
  size_t skip_;  // bytes of a byte-order mark still to drop
  std::string out_;
};

}  // namespace q
