// Data exchange with other programs: EXPORT.FIL (15 quoted fields per name), EXPORT.VCF (the
// same names as vCard), MERGE.FIL (the address blocks for a word processor's mail merge) and
// the import of IMPORT.FIL. The line format of the comma-delimited files lives here too,
// apart from the store and the screen.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "data/records.h"

namespace q {

struct Session;

// Write the selected names to EXPORT.FIL / EXPORT.VCF / MERGE.FIL in name order; MEM_STATUS
// tells the end.
void EXPORT(Session& s);
void EXP_VCF(Session& s);
void MAIL_MRG(Session& s);

// Appends the name in the name buffer s.nam, with its record number, to a file's bytes.
using NameWriter = std::function<void(std::string& out, int64_t record)>;

// What writing the selected names did: how many went out, or why the file is not there.
struct Written {
  long names = 0;
  std::string error;  // "<file> disk full", "NAMES <error>"; empty on success
  bool stopped = false;  // the user asked to stop before the last name
};
// Writes `head`, then every selected name (the current category SET_CAT, or all), in name
// order, to a new file at `path` (an old one is replaced), with the quit check before each
// name. A file that could not be written whole is removed. `shown` names the file in errors.
Written write_names(Session& s, const std::filesystem::path& path, const std::string& shown,
                    std::string_view head, const NameWriter& write_name);
// The same for a file of the data directory, as the utilities menu runs it: MEM_STATUS ends
// as "<file> created", or says what went wrong, with a beep.
void write_selected(Session& s, const std::string& file_name, const NameWriter& write_name);

// The kinds of file names go out as, told by the file name's extension: .vcf is vCard, .csv
// a table with a header row, anything else the 15-field layout of EXPORT.FIL.
enum class ExportFormat { Layout, Vcard, Csv };
ExportFormat export_format_of(const std::filesystem::path& file);
// What a file of that kind begins with, and how each name is written to it.
std::string_view export_head(ExportFormat f);
NameWriter export_writer(Session& s, ExportFormat f);

// A Ctrl-Z ends a text file of the old kind.
constexpr char kCtrlZ = 26;

// The 15 fields of a comma-delimited line, in file order.
constexpr size_t kExchangeFields = 15;
using ExchangeFields = std::array<std::string, kExchangeFields>;

// Appends one line of EXPORT.FIL (without its line end): every field with its double quotes
// turned into blanks and its trailing blanks removed, in double quotes, separated by commas.
void append_export_line(std::string& out, const NameRec& r);
std::string export_line(const NameRec& r);

// Reads IMPORT.FIL a line at a time, leniently: a line feed ends a line; a carriage return
// sends the writing back to the line's first column (overwriting, the line keeps the length
// it reached); a tab becomes blanks up to the next multiple of 8; beyond 1,152 characters a
// field keeps no more than a field can hold (the fields after it are kept), and beyond
// kMaxKept the rest of the line is dropped; a Ctrl-Z, or the end of the bytes, ends the line
// and the file.
constexpr size_t kMaxFieldText = 255;  // the most of a field an import line keeps

class ImportLineReader {
 public:
  static constexpr size_t kMaxLine = 1152;
  static constexpr size_t kMaxKept = 16 * 1024;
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
void split_fields(std::string_view line, ExchangeFields& f);

// Sets the 15 text fields of a name from the fields of a line, each cut or padded to its
// width (the update date is left alone). True when text was cut.
bool fill_name(NameRec& r, const ExchangeFields& f);

}  // namespace q
