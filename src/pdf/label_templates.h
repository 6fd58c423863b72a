// The label products of the Linux label database (the gLabels templates): the system's in
// /usr/share/libglabels-3.0/templates, the user's own in ~/.config/libglabels/templates. A
// product is a sheet (or envelope) of labels of one size laid out in rows and columns; only
// rectangular labels, round-cornered or not, are kept: CD, round and elliptical labels are
// left out, as an address would not fit their shape.
//
// Lengths are in 1/7200 inch, as on every page the PDF printer draws.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q {

// A rectangle on a page, from its top-left corner.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

// One grid of labels on the sheet: `across` x `down` labels, the first at (left, top), the
// others `pitch_x` and `pitch_y` apart.
struct LabelGrid {
  int across = 1, down = 1;
  int left = 0, top = 0;
  int pitch_x = 0, pitch_y = 0;
};

struct LabelTemplate {
  std::string brand, part, description;
  std::string paper;           // the database's paper id ("A4", "US-Letter"), or "Other"
  int page_width = 0, page_height = 0;
  int label_width = 0, label_height = 0;
  int round = 0;               // the corners' radius
  int margin = 0;              // the markup margin; 0 when the template gives none
  std::vector<LabelGrid> grids;
  std::string equiv;           // for an alias, the part it stands for
  std::string file;            // the file it was read from

  std::string name() const { return brand + " " + part; }
  int labels_per_sheet() const;
};

// A paper size of the database: "A4", "US Letter", "DL", "#10 Envelope".
struct PaperEntry {
  std::string id, name;
  int width = 0, height = 0;
};

struct TemplateDatabase {
  std::vector<LabelTemplate> stocks;  // aliases included, each under its own brand and part
  std::vector<PaperEntry> papers;
  std::vector<std::string> skipped;   // a line for each file or template left out, naming it
};

inline constexpr const char* kSystemTemplates = "/usr/share/libglabels-3.0/templates";

// The user's template folder: $XDG_CONFIG_HOME/libglabels/templates, else under ~/.config.
std::filesystem::path user_template_dir();

// Reads the paper sizes (paper-sizes.xml) and every *-templates.xml or *.template file of the
// folders, in order; a folder that does not exist holds nothing. A file that does not parse
// is left out whole with a line in `skipped`; a template that names an unknown paper or a
// length that is no length is left out alone, with its line. Aliases (`equiv`) are followed to their template of the same
// brand. Stocks are sorted by brand and part.
TemplateDatabase read_templates(const std::vector<std::filesystem::path>& dirs);
// The system's folder, then the user's: read once per run and kept.
const TemplateDatabase& template_database();
// Adds a stock the user made in this run to the database kept (in place of one of the same
// name). Pointers to stocks taken before no longer hold.
void add_to_database(const LabelTemplate& t);

// A length as the database writes it: a number and a unit (pt, in, mm, cm, pc), points when
// it has none.
std::optional<int> parse_length(std::string_view text);

// A stock's line in a list: brand and part, paper, label size in mm, across x down, and the
// description, in columns.
std::string stock_line(const LabelTemplate& t);
// Whether every word begins a word of `line`, in any case ("21" finds a sheet of 21, not
// part 421).
bool words_begin_words(std::string_view line, const std::vector<std::string>& words);
// Whether every word begins a word of the stock's line.
bool stock_matches(const LabelTemplate& t, const std::vector<std::string>& words);
std::vector<const LabelTemplate*> matching_stocks(const TemplateDatabase& db,
                                                  const std::vector<std::string>& words);
// A stock by "Brand Part" in any case, or by its part alone when one brand has it. Nothing,
// with the reason in `error`, when no stock or more than one has that name.
const LabelTemplate* stock_named(const TemplateDatabase& db, std::string_view name, std::string& error);
// A paper by its id or name in any case ("dl", "C5", "#10", "Monarch", "US-Letter"), or
// width x height in millimetres ("110x220").
std::optional<PaperEntry> paper_by_name(const TemplateDatabase& db, std::string_view name);

// The database's envelopes: DL, the ISO C sizes and the papers it names "... Envelope", in
// its order.
std::vector<const PaperEntry*> envelope_papers(const TemplateDatabase& db);
// An envelope's line in a list: its name and its size in mm, the long side second.
std::string paper_line(const PaperEntry& p);

// The labels' boxes on one sheet, across then down: top to bottom, left to right in a row.
std::vector<Box> label_boxes(const LabelTemplate& t);
// Why a stock can't be printed on, naming the number that is wrong: labels that overlap or
// leave the paper, a size or count that is not above 0. Empty when it is sound.
std::string stock_problem(const LabelTemplate& t);
// Writes a stock as a user template, <brand>_<part>.template in `dir` (made when missing), in
// the database's own format, so that gLabels reads it too. The file is written whole under a
// temporary name and then renamed. False, with `error`, when it failed.
bool write_user_template(const std::filesystem::path& dir, const LabelTemplate& t, std::string& error);

}  // namespace q
