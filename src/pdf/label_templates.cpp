/*
 * Builds a database of label stocks and paper sizes from gLabels XML files and answers lookups on
 * it. read_templates reads the papers first, then the templates, which name papers by id, then
 * resolves aliases and sorts by brand and part. A template that can't be taken raises Unreadable,
 * which is caught close by and turned into a line in `skipped`, so the rest still loads. The
 * program shares one database, read on first use, which add_to_database changes in place; the
 * pointers that searches hand out lead into it. Lengths are whole units of 1/7200 inch from
 * parse_length on, and write_user_template turns them back into millimetres for a file that the
 * reader here can load.
 */
#include "pdf/label_templates.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include <unistd.h>

#include "pdf/stock.h"
#include "platform/posix.h"

namespace q {

namespace fs = std::filesystem;

namespace {

// A template or a file that can't be taken: the message says what is wrong in it.
struct Unreadable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Works byte by byte; the cast to unsigned char is needed because std::tolower is undefined for a
// negative char, as bytes above 127 can be.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The type is tested first because the whitespace between elements is in the tree too, as text
// nodes.
bool named(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

// An attribute's text, empty when it is missing.
std::string attribute(const xmlNode* node, const char* name) {
  // xmlGetProp hands over a copy that the caller must free, so the text is moved into a string
  // before xmlFree.
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  if (!value) return "";
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

// Text that parse_length refuses, such as "-3mm" or "5 furlongs", throws Unreadable with the
// attribute quoted; in a template that drops just this template, in a paper file it ends the
// reading of the file.
int length(const xmlNode* node, const char* name, bool required = true) {
  const std::string text = attribute(node, name);
  if (text.empty() && !required) return 0;
  const auto v = parse_length(text);
  if (!v) throw Unreadable(std::string(name) + "=\"" + text + "\" is no length");
  return *v;
}

// Takes a whole number from 1 to 1000 with nothing after it: "3" passes, "3x", "0" and "" throw. A
// number too long for strtol comes back as the largest long and fails the upper bound. The bound
// also keeps across times down at a million or less for one grid.
int count(const xmlNode* node, const char* name) {
  const std::string text = attribute(node, name);
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < 1 || v > 1000) throw Unreadable(std::string(name) + "=\"" + text + "\" is no count");
  return int(v);
}

LabelGrid grid(const xmlNode* layout) {
  LabelGrid g;
  g.across = count(layout, "nx");
  g.down = count(layout, "ny");
  g.left = length(layout, "x0");
  g.top = length(layout, "y0");
  // With a single column the pitch has no effect: label_boxes multiplies it by column 0 only. The
  // same goes for a single row and `dy`.
  g.pitch_x = length(layout, "dx", g.across == 1 ? false : true);
  g.pitch_y = length(layout, "dy", g.down == 1 ? false : true);
  return g;
}

// The label of a template: false when it is not rectangular (CD, round, ellipse).
bool read_label(const xmlNode* tmpl, LabelTemplate& t) {
  // The first element whose name begins with "Label-" decides; children before it, such as a Meta,
  // are passed over, and later ones are not looked at.
  for (const xmlNode* n = tmpl->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || xmlStrncmp(n->name, BAD_CAST "Label-", 6) != 0) continue;
    if (!named(n, "Label-rectangle")) return false;
    t.label_width = length(n, "width");
    t.label_height = length(n, "height");
    t.round = length(n, "round", false);
    for (const xmlNode* c = n->children; c; c = c->next) {
      // A margin left at 0 is not drawn as 0: text_area puts 2 mm in its place.
      if (named(c, "Markup-margin")) t.margin = length(c, "size", false);
      if (named(c, "Layout")) t.grids.push_back(grid(c));
    }
    if (t.grids.empty()) throw Unreadable("no Layout");
    return true;
  }
  return false;
}

// Ids are compared with their case, and the first match wins, so a paper from an earlier directory
// hides a later one with the same id. The pointer holds only while `papers` does not grow, which
// is so once the templates are being read.
const PaperEntry* paper_with_id(const std::vector<PaperEntry>& papers, const std::string& id) {
  for (const PaperEntry& p : papers)
    if (p.id == id) return &p;
  return nullptr;
}

// A <Template>: nothing for one that is not rectangular.
std::optional<LabelTemplate> read_template(const xmlNode* node, const std::vector<PaperEntry>& papers) {
  LabelTemplate t;
  t.brand = attribute(node, "brand");
  t.part = attribute(node, "part");
  if (t.brand.empty() || t.part.empty()) throw Unreadable("no brand or part");
  t.equiv = attribute(node, "equiv");
  // An alias carries no layout of its own. It leaves here with just brand, part and equiv set, its
  // sizes still 0, and follow_aliases fills in the rest.
  if (!t.equiv.empty()) return t;
  t.description = attribute(node, "_description");
  if (t.description.empty()) t.description = attribute(node, "description");
  t.paper = attribute(node, "size");
  // "Other" stands for a paper outside the list, so the template itself must give the page size;
  // otherwise the size comes from the paper with that id.
  if (t.paper == "Other" || t.paper.empty()) {
    t.paper = "Other";
    t.page_width = length(node, "width");
    t.page_height = length(node, "height");
  } else if (const PaperEntry* p = paper_with_id(papers, t.paper)) {
    t.page_width = p->width;
    t.page_height = p->height;
  } else {
    throw Unreadable("unknown paper " + t.paper);
  }
  // A shape other than a rectangle is no error: it is left out without a line in `skipped`.
  if (!read_label(node, t)) return std::nullopt;
  return t;
}

using Doc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// The returned Doc owns the whole tree, so node pointers are good only while it lives. NONET keeps
// libxml2 from fetching anything over the network; NOERROR and NOWARNING stop it printing, since
// the message is taken from xmlGetLastError instead.
Doc parse(const fs::path& file) {
  Doc doc(xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
          xmlFreeDoc);
  if (!doc) {
    const xmlError* e = xmlGetLastError();
    // libxml2 ends its messages with a newline, which is trimmed so that the reason fits on one
    // line of `skipped`.
    std::string why = e && e->message ? e->message : "not XML";
    while (!why.empty() && std::isspace(static_cast<unsigned char>(why.back()))) why.pop_back();
    if (e) why = "line " + std::to_string(e->line) + ": " + why;
    throw Unreadable(why);
  }
  return doc;
}

// Papers are added as they are read. If one has a bad length the exception leaves the loop: those
// before it stay in `papers`, those after it are not read, and read_templates notes the file as
// skipped.
void read_papers(const fs::path& file, std::vector<PaperEntry>& papers) {
  const Doc doc = parse(file);
  for (const xmlNode* n = xmlDocGetRootElement(doc.get())->children; n; n = n->next) {
    if (!named(n, "Paper-size")) continue;
    PaperEntry p{attribute(n, "id"), attribute(n, "_name"), length(n, "width"), length(n, "height")};
    if (p.name.empty()) p.name = p.id;
    papers.push_back(std::move(p));
  }
}

// The templates of one file; one that can't be read is left out with a line in `skipped`.
std::vector<LabelTemplate> read_file(const fs::path& file, const std::vector<PaperEntry>& papers,
                                     std::vector<std::string>& skipped) {
  const Doc doc = parse(file);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  std::vector<LabelTemplate> found;
  // The catch sits around a single template, so a bad one costs only itself. A file that isn't XML
  // throws from parse above instead and is caught in read_templates.
  auto take = [&](const xmlNode* n) {
    try {
      if (auto t = read_template(n, papers)) {
        t->file = file.string();
        found.push_back(std::move(*t));
      }
    } catch (const Unreadable& e) {
      skipped.push_back(file.string() + ": " + attribute(n, "brand") + " " + attribute(n, "part") +
                        " skipped: " + e.what());
    }
  };
  // A file may hold one Template as its root or many below a common root; both are taken.
  if (named(root, "Template")) take(root);
  for (const xmlNode* n = root->children; n; n = n->next)
    if (named(n, "Template")) take(n);
  return found;
}

// The two endings are those of a collection and of a single template; write_user_template uses the
// second so that its files are found again.
bool template_file(const fs::path& p) {
  const std::string name = p.filename().string();
  return name.ends_with("-templates.xml") || name.ends_with(".template");
}

// A directory that is missing or can't be opened sets `ec` and gives an empty list. The sort is
// there because a directory is listed in no fixed order, and the order of reading decides which of
// two equal templates comes first.
std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (template_file(e.path())) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Each alias takes the layout of the template it stands for, keeping its own brand and part.
void follow_aliases(TemplateDatabase& db) {
  // The pointers lead into db.stocks, so that vector must stay untouched until the loop below is
  // done; this is why the result is gathered in `out` and moved in last. Of two templates with the
  // same brand and part, emplace keeps the first. Aliases are not entered, so an alias of an alias
  // finds nothing.
  std::map<std::pair<std::string, std::string>, const LabelTemplate*> real;
  for (const LabelTemplate& t : db.stocks)
    if (t.equiv.empty()) real.emplace(std::pair{lower(t.brand), lower(t.part)}, &t);
  std::vector<LabelTemplate> out;
  out.reserve(db.stocks.size());
  for (const LabelTemplate& t : db.stocks) {
    if (t.equiv.empty()) {
      out.push_back(t);
      continue;
    }
    // An alias names only a part, looked up under its own brand: brand "Avery", equiv "5160" looks
    // for ("avery", "5160").
    const auto it = real.find({lower(t.brand), lower(t.equiv)});
    // An alias of a CD or round label has no rectangular template to follow: left out too.
    if (it == real.end()) continue;
    LabelTemplate alias = *it->second;
    alias.part = t.part;
    alias.equiv = t.equiv;
    alias.file = t.file;
    out.push_back(std::move(alias));
  }
  db.stocks = std::move(out);
}

// One decimal, dropped when it is 0: 7200 units give "25.4", and 14173 units, 49.999 mm, give
// "50".
std::string mm_text(int units) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", units * 25.4 / kInch);
  std::string s = text;
  if (s.ends_with(".0")) s.resize(s.size() - 2);
  return s;
}

std::string paper_label(const LabelTemplate& t) {
  if (t.paper == "Other") return mm_text(t.page_width) + "x" + mm_text(t.page_height);
  return t.paper;
}

}  // namespace

int LabelTemplate::labels_per_sheet() const {
  int n = 0;
  for (const LabelGrid& g : grids) n += g.across * g.down;
  return n;
}

// An empty variable counts as unset. With neither set the path is empty, and files_in finds no
// templates there.
fs::path user_template_dir() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  fs::path base;
  if (config && *config) base = config;
  else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".config";
  else return {};
  return base / "libglabels" / "templates";
}

// The unit must follow the number directly, in upper or lower case, and a bare number is in
// points: "1in", "72" and "25.4mm" each give 7200, while "25.4 mm" is refused. strtod also reads
// "inf" and "nan", which the isfinite test turns away. The limit of 100000 applies before the
// unit: even in inches that makes 720 million units, which fits an int.
std::optional<int> parse_length(std::string_view text) {
  const std::string s(text);
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // A length with no number ("", "in") is 0, as gLabels reads it.
  if (end == s.c_str()) v = 0;
  if (!std::isfinite(v) || v < 0 || v > 1e5) return std::nullopt;
  const std::string unit = lower(std::string_view(end));
  double per = 0;
  if (unit.empty() || unit == "pt") per = kInch / 72.0;
  else if (unit == "in") per = kInch;
  else if (unit == "mm") per = kInch / 25.4;
  else if (unit == "cm") per = kInch / 2.54;
  else if (unit == "pc") per = kInch / 6.0;
  else return std::nullopt;
  return int(std::lround(v * per));
}

// The papers of every directory are read before the first template, so a template may use a paper
// defined in another directory.
TemplateDatabase read_templates(const std::vector<fs::path>& dirs) {
  TemplateDatabase db;
  for (const fs::path& dir : dirs) {
    const fs::path papers = dir / "paper-sizes.xml";
    if (!fs::exists(papers)) continue;
    try {
      read_papers(papers, db.papers);
    } catch (const Unreadable& e) {
      db.skipped.push_back(papers.string() + " skipped: " + e.what());
    }
  }
  for (const fs::path& dir : dirs) {
    for (const fs::path& file : files_in(dir)) {
      try {
        std::vector<LabelTemplate> found = read_file(file, db.papers, db.skipped);
        std::move(found.begin(), found.end(), std::back_inserter(db.stocks));
      } catch (const Unreadable& e) {
        db.skipped.push_back(file.string() + " skipped: " + e.what());
      }
    }
  }
  // This waits until the files of every directory are in, so an alias in one may stand for a
  // template in another.
  follow_aliases(db);
  // The order ignores case, and equal names keep the order they were read in. stock_named relies
  // on templates of one brand and part standing together.
  std::stable_sort(db.stocks.begin(), db.stocks.end(), [](const LabelTemplate& a, const LabelTemplate& b) {
    return std::pair{lower(a.brand), lower(a.part)} < std::pair{lower(b.brand), lower(b.part)};
  });
  return db;
}

namespace {

// Filled on the first call and kept for the life of the program; template files changed on disk
// after that are not seen.
TemplateDatabase& kept_database() {
  static TemplateDatabase db = read_templates({kSystemTemplates, user_template_dir()});
  return db;
}

}  // namespace

const TemplateDatabase& template_database() { return kept_database(); }

// Replaces a stock of the same name, case aside, or adds a new one, at the end and not in sorted
// place. Pointers got earlier from matching_stocks or stock_named are no longer valid afterwards.
// `t` must not itself be an element of the database, since the erase runs before it is copied.
void add_to_database(const LabelTemplate& t) {
  std::vector<LabelTemplate>& stocks = kept_database().stocks;
  std::erase_if(stocks, [&](const LabelTemplate& s) { return lower(s.name()) == lower(t.name()); });
  stocks.push_back(t);
}

// Shown to the user and also searched by stock_matches, so a change to the columns changes what a
// search finds. A stock with one grid reads "3 x 10 (30)"; with several grids only the total
// stands, as "(30)". The line is cut at 159 characters, and what is cut is not searched.
std::string stock_line(const LabelTemplate& t) {
  char text[160];
  const std::string size = mm_text(t.label_width) + " x " + mm_text(t.label_height) + " mm";
  std::string layout;
  if (t.grids.size() == 1)
    layout = std::to_string(t.grids[0].across) + " x " + std::to_string(t.grids[0].down) + " ";
  layout += "(" + std::to_string(t.labels_per_sheet()) + ")";
  std::snprintf(text, sizeof text, "%-20s %-9s %-16s %-12s %s", t.name().c_str(), paper_label(t).c_str(),
                size.c_str(), layout.c_str(), t.description.c_str());
  return text;
}

// Every word must begin some word of the line, in any order: in "Avery 5160", "51" and "av" match
// but "160" does not. The inner loop goes on past a hit inside a word, as a later one may stand at
// a beginning. With no words every line matches.
bool words_begin_words(std::string_view line, const std::vector<std::string>& words) {
  const std::string text = lower(line);
  auto starts_word = [&](size_t at) { return at == 0 || std::string_view(" -(),/_").find(text[at - 1]) != std::string_view::npos; };
  return std::all_of(words.begin(), words.end(), [&](const std::string& w) {
    const std::string word = lower(w);
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
      if (starts_word(at)) return true;
    return false;
  });
}

bool stock_matches(const LabelTemplate& t, const std::vector<std::string>& words) {
  return words_begin_words(stock_line(t), words);
}

std::vector<const LabelTemplate*> matching_stocks(const TemplateDatabase& db,
                                                  const std::vector<std::string>& words) {
  std::vector<const LabelTemplate*> found;
  for (const LabelTemplate& t : db.stocks)
    if (stock_matches(t, words)) found.push_back(&t);
  return found;
}

// A full name returns at once, even after a part has matched. A bare part is accepted only when a
// single brand has it; `parts` counts changes of brand and not templates, so the same part listed
// twice running under one brand is still one. `error` is written only when nullptr is returned.
const LabelTemplate* stock_named(const TemplateDatabase& db, std::string_view name, std::string& error) {
  const std::string wanted = lower(name);
  const LabelTemplate* by_part = nullptr;
  int parts = 0;
  for (const LabelTemplate& t : db.stocks) {
    if (lower(t.name()) == wanted) return &t;
    if (lower(t.part) == wanted) {
      if (!by_part || lower(by_part->brand) != lower(t.brand)) ++parts;
      by_part = &t;
    }
  }
  if (parts == 1) return by_part;
  error = parts > 1 ? "more than one brand has " + std::string(name) + "; give the brand too"
                    : "no stock " + std::string(name);
  return nullptr;
}

std::optional<PaperEntry> paper_by_name(const TemplateDatabase& db, std::string_view name) {
  const std::string wanted = lower(name);
  for (const PaperEntry& p : db.papers) {
    const std::string full = lower(p.name);
    // "#10 Envelope" answers to "#10" too.
    if (lower(p.id) == wanted || full == wanted || (full.ends_with(" envelope") && full.starts_with(wanted + " ")))
      return p;
  }
  double w = 0, h = 0;
  char x = 0, rest = 0;
  // The fourth conversion is there to catch trailing text: "100x150" and "100 X 150" fill three
  // and pass, "100x150mm" fills four and is refused. The sides are millimetres from 50 to 1000.
  if (std::sscanf(wanted.c_str(), "%lf %c %lf %c", &w, &x, &h, &rest) == 3 && x == 'x' && w >= 50 &&
      h >= 50 && w <= 1000 && h <= 1000)
    return PaperEntry{"Other", std::string(name), from_mm(w), from_mm(h)};
  return std::nullopt;
}

std::vector<const PaperEntry*> envelope_papers(const TemplateDatabase& db) {
  std::vector<const PaperEntry*> found;
  for (const PaperEntry& p : db.papers) {
    const std::string id = lower(p.id);
    // A "c" followed by digits alone: "C5" passes, "C" and "C5x" do not.
    const bool iso_c = id.size() > 1 && id[0] == 'c' && id.find_first_not_of("0123456789", 1) == std::string::npos;
    if (id == "dl" || iso_c || lower(p.name).ends_with("envelope")) found.push_back(&p);
  }
  return found;
}

std::string paper_line(const PaperEntry& p) {
  char text[96];
  // The shorter side comes first whichever way round the paper is listed.
  std::snprintf(text, sizeof text, "%-20s %s x %s mm", p.name.c_str(), mm_text(std::min(p.width, p.height)).c_str(),
                mm_text(std::max(p.width, p.height)).c_str());
  return text;
}

std::vector<Box> label_boxes(const LabelTemplate& t) {
  std::vector<Box> boxes;
  for (const LabelGrid& g : t.grids)
    for (int r = 0; r < g.down; ++r)
      for (int c = 0; c < g.across; ++c)
        boxes.push_back({g.left + c * g.pitch_x, g.top + r * g.pitch_y, t.label_width, t.label_height});
  // Grids are laid out one after another, so the sort merges them into reading order, top to
  // bottom and then left to right. Tops are compared exactly: labels one unit apart in height
  // count as different rows.
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const Box& a, const Box& b) { return std::pair{a.y, a.x} < std::pair{b.y, b.x}; });
  return boxes;
}

// Returns the first problem found, or an empty string when there is none. Grids are checked one at
// a time, not against each other. A pitch equal to the label's size is allowed, as the labels then
// just touch.
std::string stock_problem(const LabelTemplate& t) {
  auto mm = [](int units) { return mm_text(units) + " mm"; };
  if (t.page_width <= 0 || t.page_height <= 0) return "the paper has no size";
  if (t.label_width <= 0) return "label width " + mm(t.label_width) + " is not above 0";
  if (t.label_height <= 0) return "label height " + mm(t.label_height) + " is not above 0";
  for (const LabelGrid& g : t.grids) {
    if (g.across < 1) return "across " + std::to_string(g.across) + " is not above 0";
    if (g.down < 1) return "down " + std::to_string(g.down) + " is not above 0";
    if (g.across > 1 && g.pitch_x < t.label_width)
      return "horizontal pitch " + mm(g.pitch_x) + " is less than the label width " + mm(t.label_width) +
             ": the labels overlap";
    if (g.down > 1 && g.pitch_y < t.label_height)
      return "vertical pitch " + mm(g.pitch_y) + " is less than the label height " + mm(t.label_height) +
             ": the labels overlap";
    const int right = g.left + (g.across - 1) * g.pitch_x + t.label_width;
    const int bottom = g.top + (g.down - 1) * g.pitch_y + t.label_height;
    if (g.left < 0) return "left margin " + mm(g.left) + " is off the paper";
    if (g.top < 0) return "top margin " + mm(g.top) + " is off the paper";
    // One unit over is let pass, because margin, pitch and label size are each rounded to whole
    // units before they are added up.
    if (right > t.page_width + 1)
      return "the labels end " + mm(right) + " from the left edge, past the paper's width " + mm(t.page_width);
    if (bottom > t.page_height + 1)
      return "the labels end " + mm(bottom) + " from the top edge, past the paper's height " + mm(t.page_height);
  }
  return "";
}

bool write_user_template(const fs::path& dir, const LabelTemplate& t, std::string& error) {
  // Three decimals are enough to read back the same unit: one unit is about 0.0035 mm, written
  // "0.004mm", which parse_length rounds to 1 again.
  auto mm = [](int units) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3fmm", units * 25.4 / kInch);
    return std::string(text);
  };
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "Glabels-templates");
  xmlDocSetRootElement(doc, root);
  xmlNodePtr tmpl = xmlNewChild(root, nullptr, BAD_CAST "Template", nullptr);
  // `equiv` is not written, so an alias is saved with its full layout and reads back as a template
  // in its own right.
  xmlNewProp(tmpl, BAD_CAST "brand", BAD_CAST t.brand.c_str());
  xmlNewProp(tmpl, BAD_CAST "part", BAD_CAST t.part.c_str());
  xmlNewProp(tmpl, BAD_CAST "size", BAD_CAST t.paper.c_str());
  if (t.paper == "Other") {
    xmlNewProp(tmpl, BAD_CAST "width", BAD_CAST mm(t.page_width).c_str());
    xmlNewProp(tmpl, BAD_CAST "height", BAD_CAST mm(t.page_height).c_str());
  }
  xmlNewProp(tmpl, BAD_CAST "description", BAD_CAST t.description.c_str());
  xmlNewProp(xmlNewChild(tmpl, nullptr, BAD_CAST "Meta", nullptr), BAD_CAST "category", BAD_CAST "label");
  xmlNodePtr label = xmlNewChild(tmpl, nullptr, BAD_CAST "Label-rectangle", nullptr);
  xmlNewProp(label, BAD_CAST "id", BAD_CAST "0");
  xmlNewProp(label, BAD_CAST "width", BAD_CAST mm(t.label_width).c_str());
  xmlNewProp(label, BAD_CAST "height", BAD_CAST mm(t.label_height).c_str());
  xmlNewProp(label, BAD_CAST "round", BAD_CAST mm(t.round).c_str());
  xmlNewProp(xmlNewChild(label, nullptr, BAD_CAST "Markup-margin", nullptr), BAD_CAST "size",
             BAD_CAST mm(t.margin).c_str());
  for (const LabelGrid& g : t.grids) {
    xmlNodePtr layout = xmlNewChild(label, nullptr, BAD_CAST "Layout", nullptr);
    xmlNewProp(layout, BAD_CAST "nx", BAD_CAST std::to_string(g.across).c_str());
    xmlNewProp(layout, BAD_CAST "ny", BAD_CAST std::to_string(g.down).c_str());
    xmlNewProp(layout, BAD_CAST "x0", BAD_CAST mm(g.left).c_str());
    xmlNewProp(layout, BAD_CAST "y0", BAD_CAST mm(g.top).c_str());
    xmlNewProp(layout, BAD_CAST "dx", BAD_CAST mm(g.pitch_x).c_str());
    xmlNewProp(layout, BAD_CAST "dy", BAD_CAST mm(g.pitch_y).c_str());
  }
  xmlChar* text = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc, &text, &size, "UTF-8", 1);
  // The dumped text is a separate buffer, so the tree, with the nodes attached to it, can go
  // first; the buffer is then freed with xmlFree.
  xmlFreeDoc(doc);
  const std::string bytes(reinterpret_cast<const char*>(text), size_t(size));
  xmlFree(text);

  // Slashes, spaces and control characters become "_", so that brand and part make one file name
  // inside `dir`: "Avery" and "L 7160" give "Avery_L_7160.template".
  std::string file_name = t.brand + "_" + t.part + ".template";
  for (char& c : file_name)
    if (c == '/' || c == '\\' || c == ' ' || static_cast<unsigned char>(c) < 32) c = '_';
  std::error_code ec;
  // A failure here is not reported by itself; writing the file then fails and supplies the
  // message.
  fs::create_directories(dir, ec);
  const fs::path file = dir / file_name;
  if (replace_file(file, bytes)) return true;
  error = file.string() + ": " + errno_text(errno);
  return false;
}

}  // namespace q
