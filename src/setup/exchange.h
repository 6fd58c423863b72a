// Data exchange with other programs: EXPORT.FIL (15 quoted fields per name), MERGE.FIL (the
// address blocks for a word processor's mail merge) and the import of IMPORT.FIL. The line
// format of both comma-delimited files lives here too, apart from the store and the screen.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "data/records.h"

namespace q {

struct Session;
class TextFile;

// Write the selected names to EXPORT.FIL / MERGE.FIL in name order; MEM_STATUS tells the end.
void EXPORT(Session& s);
void MAIL_MRG(Session& s);
// Adds a name for every line of IMPORT.FIL; MEM_STATUS tells the end.
void IMPORT(Session& s);

// MEM_STATUS set to a text, cut or padded to its 30 characters.
void set_status(Session& s, std::string_view text);
// Shared by EXPORT and MAIL_MRG: writes the lines of every selected name, in name order, to
// a new file of that name in the data directory, with the quit check before each name.
// MEM_STATUS ends as "<file> created", or says what went wrong; a file that could not be
// written whole is removed.
void write_selected(Session& s, const std::string& file_name,
                    const std::function<void(TextFile&)>& write_name);

// The import stores its names in groups of this many lines, each group in one transaction.
constexpr int kImportGroup = 100000;

// The 15 fields of a comma-delimited line, in file order.
constexpr size_t kExchangeFields = 15;
using ExchangeFields = std::array<std::string, kExchangeFields>;

// One line of EXPORT.FIL (without its line end): every field with its double quotes turned
// into blanks and its trailing blanks removed, in double quotes, separated by commas.
std::string export_line(const NameRec& r);

// Reads IMPORT.FIL a line at a time, leniently: a line feed ends a line; a carriage return
// sends the writing back to the line's first column (overwriting, the line keeps the length
// it reached); a tab becomes blanks up to the next multiple of 8; beyond 1,152 characters the
// rest of the line is dropped; a Ctrl-Z, or the end of the bytes, ends the line and the file.
class ImportLineReader {
 public:
  static constexpr size_t kMaxLine = 1152;
  // `more` hands over the next bytes of the file: an empty view at its end.
  explicit ImportLineReader(std::function<std::string_view()> more) : more_(std::move(more)) {}
  // The next line; false when no byte, or a Ctrl-Z, follows the line read before.
  bool next(std::string& line);

 private:
  bool have_bytes();
  std::function<std::string_view()> more_;
  std::string_view chunk_;
  bool ended_ = false;
};

// Splits an import line into its 15 fields: a field that begins with a double quote runs to
// the closing quote (a doubled quote inside stands for one; anything after the closing
// quote up to the comma is dropped; without one it runs to the end of the line); any other
// field runs to the next comma. Missing fields are empty; each is cut to 255 characters.
ExchangeFields split_fields(std::string_view line);
constexpr size_t kMaxFieldText = 255;

// Sets the 15 text fields of a name from the fields of a line, each cut or padded to its
// width (the update date is left alone).
void fill_name(NameRec& r, const ExchangeFields& f);

}  // namespace q
