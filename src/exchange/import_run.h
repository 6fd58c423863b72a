// The import behind the utilities menu's Import and `quillory import`: a new name for every
// record of a file of any kind the import reads (this program's 15-field layout, vCard, a
// table with a header row), in the current category when one is chosen. Category words
// become codes, new categories going on file before the first name that carries them.
// The file is read on a thread of its own while the names are stored; the quit check runs
// before each record, and while one long line or card is being read.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/import_format.h"

namespace q {

struct Session;

// What an import did.
struct ImportTally {
  ImportFormat format = ImportFormat::Layout;
  bool utf8 = false;        // a layout file read as UTF-8
  std::string unreadable;   // why nothing was read: "not found", "is empty", "is UTF-16"
  long imported = 0;        // names of this import on file
  long cut = 0;             // of them: names with text cut to fit, or a part left out
  std::vector<std::string> cut_names;  // the first few of those, "Last, First"
  long blank_last = 0;      // layout lines without a last name
  long skipped = 0;         // vCard and CSV lines, cards and rows that held no name
  long already = 0;         // names identical to one on file before the import, not added
  int categories_added = 0;
  bool stopped = false;     // Esc and Y
  std::string failure;      // why the import ended before the end of the file
  // What the summary calls lines skipped: a layout's lines without a last name, else the
  // lines, cards and rows that held no name.
  long lines_skipped() const { return format == ImportFormat::Layout ? blank_last : skipped; }
};

// The import stores its names in groups, each in one transaction: a group holds at least
// this many lines, and as many as the names file held when the group began (rounded down to
// a whole multiple of it).
constexpr long kImportGroup = 100000;

// Imports the file; `shown` names it where a read of it fails ("IMPORT.FIL <error>"). The
// names stored before a failure stay, also when the failure took back the group of names
// being written. `group` is the smallest group.
ImportTally import_names(Session& s, const std::filesystem::path& file, const std::string& shown,
                         long group = kImportGroup);

// The status line after an import of a file that could be read.
std::string import_status(const ImportTally& t);
// The names cut, for a summary: "Müller, Jürgen; Lee; 5 more" (CP437); empty for none.
std::string cut_names_text(const ImportTally& t);
// What a file was read as: "vCard", "a table with a header row", "15 fields (UTF-8)".
std::string read_as(const ImportTally& t);

}  // namespace q
