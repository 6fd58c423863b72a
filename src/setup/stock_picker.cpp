#include "setup/stock_picker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include "data/session.h"
#include "data/text.h"
#include "pdf/label_templates.h"
#include "pdf/stock.h"
#include "platform/screen.h"
#include "ui/form.h"
#include "ui/help_window.h"

namespace q {

namespace {

constexpr int kRows = 23, kCols = 80;
constexpr int kListTop = 5, kListRows = 15;
constexpr int kLineWidth = kCols - 4;
const uint8_t kColour = attr(kWhite, kBlue);
const uint8_t kKeyColour = attr(kYellow, kBlue);

std::vector<std::string> words_of(const std::string& typed) {
  std::istringstream in(typed);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A line of a picker: the name Enter takes and the line the list shows.
struct Choice {
  std::string name, line;
};

// What a picker lists: its title, help topic and heading, the choices the typed text leaves,
// and whether F2 makes a label stock by its size.
struct PickerList {
  const char* title;
  const char* help;
  const char* heading;
  std::function<std::vector<Choice>(const std::string& typed)> matching;
  bool make;
};

// A list of choices, narrowed as words are typed: Enter takes the one under the bar, Esc
// leaves the choice as it was.
class Picker {
 public:
  Picker(Session& s, PickerList list, const std::string& current)
      : s_(s), list_(std::move(list)), w_(s.scr, 2, 1, kRows, kCols, kColour, Border::Double, list_.title, 4) {
    narrow();
    total_ = shown_.size();
    for (size_t i = 0; i < shown_.size(); ++i)
      if (shown_[i].name == current) cur_ = int(i);
    first_ = std::max(0, cur_ - kListRows / 2);
    draw_frame();
  }

  std::optional<std::string> run() {
    for (;;) {
      draw();
      const Key k = read_key(s_, list_.help);
      if (k.code == K::Enter && !shown_.empty()) return shown_[size_t(cur_)].name;
      if (k.code == K::Esc || k.code == K::ShiftEsc) return std::nullopt;
      if (k.code == K::F2 && list_.make) {
        if (auto made = NEW_STOCK(s_)) return made;
        continue;
      }
      if (!key(k)) s_.scr.beep();
    }
  }

 private:
  void narrow() {
    shown_ = list_.matching(typed_);
    cur_ = first_ = 0;
  }

  bool key(const Key& k) {
    const int last = int(shown_.size()) - 1;
    switch (k.code) {
      case K::Char:
        if (typed_.size() >= 40 || k.ch >= 0x80) return false;  // the stocks' names are ASCII
        typed_ += char(k.ch);
        narrow();
        return true;
      case K::Backspace:
        if (typed_.empty()) return false;
        typed_.pop_back();
        narrow();
        return true;
      case K::Up: cur_ = std::max(0, cur_ - 1); return true;
      case K::Down: cur_ = std::max(0, std::min(last, cur_ + 1)); return true;
      case K::PgUp: cur_ = std::max(0, cur_ - kListRows); return true;
      case K::PgDn: cur_ = std::max(0, std::min(last, cur_ + kListRows)); return true;
      case K::Home: cur_ = 0; return true;
      case K::End: cur_ = std::max(0, last); return true;
      default: return false;
    }
  }

  void draw_frame() {
    w_.put(2, 3, "Find:");
    w_.put(4, 3, pad(list_.heading, kLineWidth), attr(kLightCyan, kBlue));
    w_.hline(kRows - 3);
    w_.put(kRows - 2, 3, "Enter", kKeyColour);
    w_.put(kRows - 2, 9, "Take");
    w_.put(kRows - 2, 16, "Esc", kKeyColour);
    w_.put(kRows - 2, 20, "Cancel");
    if (list_.make) {
      w_.put(kRows - 2, 29, "F2", kKeyColour);
      w_.put(kRows - 2, 32, "New stock by its size");
    } else {
      w_.put(kRows - 2, 29, "or type width x height in mm");
    }
    const auto& skipped = template_database().skipped;
    if (!skipped.empty()) {
      std::string line = skipped.front();
      if (skipped.size() > 1) line = "(" + std::to_string(skipped.size()) + " left out) " + line;
      w_.put(3, 3, pad(line, kLineWidth), attr(kYellow, kBlue));
    }
  }

  void draw() {
    if (cur_ < first_) first_ = cur_;
    if (cur_ >= first_ + kListRows) first_ = cur_ - kListRows + 1;
    for (int r = 0; r < kListRows; ++r) {
      const size_t i = size_t(first_ + r);
      const std::string line = i < shown_.size() ? shown_[i].line : "";
      w_.put(kListTop + r, 3, pad(line, kLineWidth), int(i) == cur_ ? kBarColour : kColour);
    }
    const std::string count = std::to_string(shown_.size()) + " of " + std::to_string(total_);
    w_.put(kRows - 2, 58, right(count, 19));
    w_.put(2, 9, pad(typed_, 41), attr(kBlack, kLightGray));
    w_.cursor(2, 9 + int(typed_.size()));
    w_.show_cursor(true);
  }

  Session& s_;
  PickerList list_;
  Window w_;
  std::string typed_;
  std::vector<Choice> shown_;
  size_t total_ = 0;
  int cur_ = 0, first_ = 0;
};

std::optional<std::string> pick(Session& s, PickerList list, const std::string& current) {
  Picker picker(s, std::move(list), current);
  auto taken = picker.run();
  s.scr.show_cursor(false);
  return taken;
}

// The label stocks the typed words leave, after the line that takes none when `none` names
// what printing without a stock does.
PickerList label_stocks(const char* none) {
  return {"Label Stock", "SET_STOCK",
          "Stock                Paper     Label            Layout       Description",
          [none](const std::string& typed) {
            std::vector<Choice> choices;
            if (none && blank(typed)) choices.push_back({"", none});
            for (const LabelTemplate* t : matching_stocks(template_database(), words_of(typed)))
              choices.push_back({t->name(), stock_line(*t)});
            return choices;
          },
          true};
}

// Millimetres typed into a field: a number of 0 or more, blanks around it allowed.
std::optional<int> typed_length(const std::string& text) {
  const std::string t = clip(text.substr(text.find_first_not_of(' ') == std::string::npos ? text.size()
                                                                                          : text.find_first_not_of(' ')));
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  const double mm = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(mm) || mm < 0 || mm > 2000) return std::nullopt;
  return from_mm(mm);
}

bool number_character(char32_t c) { return (c >= '0' && c <= '9') || c == '.' || c == ' '; }

}  // namespace

std::optional<std::string> PICK_STOCK(Session& s, const std::string& current) {
  return pick(s, label_stocks(nullptr), current);
}

std::optional<std::string> PICK_CUSTOM_STOCK(Session& s, const std::string& current) {
  return pick(s, label_stocks("None: one custom label a page, as high as Lines high"), current);
}

std::optional<std::string> PICK_ENVELOPE(Session& s, const std::string& current) {
  auto matching = [](const std::string& typed) {
    std::vector<Choice> choices;
    if (blank(typed)) choices.push_back({"", "None: the envelope of Indent Address and Lines high"});
    const TemplateDatabase& db = template_database();
    // A size typed as width x height is an envelope of its own, above the named ones.
    const std::string size = clip(typed.substr(std::min(typed.size(), typed.find_first_not_of(' '))));
    if (const auto own = paper_by_name(db, size); own && own->id == "Other")
      choices.push_back({size, paper_line(*own)});
    for (const PaperEntry* p : envelope_papers(db))
      if (words_begin_words(paper_line(*p), words_of(typed))) choices.push_back({p->name, paper_line(*p)});
    return choices;
  };
  return pick(s, {"Envelope", "SET_ENVELOPE", "Envelope             Size", matching, false}, current);
}

std::optional<std::string> NEW_STOCK(Session& s) {
  constexpr int rows = 18, cols = 62;
  Window w(s.scr, centred_top(rows), centred_left(cols), rows, cols, attr(kWhite, kCyan), Border::Double,
           "New Stock by its Size", 4);
  // Lengths in millimetres; the first values are those of a common A4 sheet of 21.
  std::string name(30, ' '), paper = pad("A4", 12), description = pad("Address labels", 30);
  std::string width = pad("63.5", 7), height = pad("38.1", 7), left = pad("7.2", 7), top = pad("15.1", 7);
  std::string pitch_x = pad("66.0", 7), pitch_y = pad("38.1", 7);
  std::string across = number_text(3, 3), down = number_text(7, 3);
  struct Row {
    int row;
    const char* prompt;
  };
  for (const Row& r : {Row{2, "Name (brand, part):"}, Row{3, "Description:"}, Row{5, "Paper (A4, US-Letter, WxH):"},
                       Row{7, "Label width (mm):"}, Row{8, "Label height (mm):"}, Row{9, "Across:"},
                       Row{10, "Down:"}, Row{11, "Left margin (mm):"}, Row{12, "Top margin (mm):"},
                       Row{13, "Horizontal pitch (mm):"}, Row{14, "Vertical pitch (mm):"}})
    w.put(r.row, 3, r.prompt);
  w.put(rows - 2, 3, "Saved as a gLabels template in " + cut(user_template_dir().string(), 26));
  Form f(s, w, "SET_NEWSTOCK");
  f.add_stop();
  const int name_field = f.add({.row = 2, .col = 30, .width = 30, .value = &name});
  f.add({.row = 3, .col = 30, .width = 30, .value = &description});
  f.add({.row = 5, .col = 30, .width = 12, .value = &paper});
  for (auto [row, value] : {std::pair{7, &width}, {8, &height}})
    f.add({.row = row, .col = 30, .width = 7, .value = value, .allow = number_character});
  f.add({.row = 9, .col = 30, .width = 3, .value = &across, .numeric = true});
  f.add({.row = 10, .col = 30, .width = 3, .value = &down, .numeric = true});
  for (auto [row, value] : {std::pair{11, &left}, {12, &top}, {13, &pitch_x}, {14, &pitch_y}})
    f.add({.row = row, .col = 30, .width = 7, .value = value, .allow = number_character});
  const int done = f.add_stop();

  std::optional<std::string> saved;
  auto refuse = [&](const std::string& why) {
    w.put(15, 3, pad(why, cols - 5), attr(kYellow, kCyan));
    s.scr.beep();
    return go_to(name_field);
  };
  f.rule = [&](int n, Key) -> Step {
    if (n != done) return {};
    const std::string full = clip(name);
    const size_t gap = full.find(' ');
    if (gap == std::string::npos) return refuse("Give a brand and a part: \"Acme 42\"");
    LabelTemplate t;
    t.brand = full.substr(0, gap);
    t.part = clip(full.substr(full.find_first_not_of(' ', gap)));
    t.description = clip(description);
    const auto p = paper_by_name(template_database(), clip(paper));
    if (!p) return refuse("Paper " + clip(paper) + " is no paper size");
    t.paper = p->id;
    t.page_width = p->width;
    t.page_height = p->height;
    LabelGrid g;
    const auto w_mm = typed_length(width), h_mm = typed_length(height), l_mm = typed_length(left),
               t_mm = typed_length(top), dx = typed_length(pitch_x), dy = typed_length(pitch_y);
    if (!w_mm || !h_mm || !l_mm || !t_mm || !dx || !dy) return refuse("Every length is a number of millimetres");
    t.label_width = *w_mm;
    t.label_height = *h_mm;
    g.left = *l_mm;
    g.top = *t_mm;
    g.pitch_x = *dx;
    g.pitch_y = *dy;
    g.across = int(number_value(across).value_or(0));
    g.down = int(number_value(down).value_or(0));
    t.grids = {g};
    if (const std::string problem = stock_problem(t); !problem.empty()) return refuse(problem);
    std::string error;
    if (!write_user_template(user_template_dir(), t, error)) return refuse(error);
    add_to_database(t);
    saved = t.name();
    return leave();
  };
  f.run();
  s.scr.show_cursor(false);
  return saved;
}

}  // namespace q
