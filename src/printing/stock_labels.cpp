#include "printing/stock_labels.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "data/session.h"
#include "data/text.h"
#include "pdf/label_sheet.h"
#include "pdf/outline_sheet.h"
#include "pdf/stock_choice.h"
#include "platform/screen.h"
#include "format/compose.h"
#include "printing/layout.h"
#include "printing/grid_job.h"
#include "printing/print_job.h"
#include "store/selection.h"
#include "ui/form.h"

namespace q {

namespace {

constexpr int kControlWidth = 20;
constexpr char kEsc = 27;

// A length in 1/7200 inch as decipoints with their one decimal: "123.4". Written by hand, as
// printf's floating point costs more than the rest of a label.
void append_decipoints(std::string& out, int units) {
  char text[16];
  const auto [end, error] = std::to_chars(text, text + sizeof text, units / 10);
  out.append(text, end);
  out += '.';
  out += char('0' + units % 10);
}

// Sets blocks of lines on the page with the LaserJet's cursor codes: the pitch (which sets
// the font's size) and the line spacing where they change, then each line at its place.
class BlockWriter {
 public:
  BlockWriter() : char_width_(character_width()) {}

  // The non-blank lines of `block`, without their trailing blanks, set in `area`.
  void write(PrintJob& job, const Box& area, const std::vector<std::string>& block, size_t count, bool centred) {
    lines_.clear();
    for (size_t i = 0; i < count && i < block.size(); ++i)
      if (!blank(block[i])) lines_.push_back(clipped(block[i]));
    if (lines_.empty()) return;
    const BlockFit f = fit_block(lines_, area, char_width_, centred);
    codes_.clear();
    char text[64];
    if (f.pitch != pitch_) {
      std::snprintf(text, sizeof text, "%c(s%.4fH", kEsc, double(kInch) / f.pitch);
      codes_ += text;
      pitch_ = f.pitch;
    }
    if (f.spacing != spacing_) {
      std::snprintf(text, sizeof text, "%c&l%.4fD", kEsc, double(kInch) / f.spacing);
      codes_ += text;
      spacing_ = f.spacing;
    }
    for (size_t i = 0; i < f.lines; ++i) {
      // The baseline three quarters down the line, as the PDF printer draws it.
      const int baseline = f.top + int(i) * f.spacing + (3 * f.spacing + 2) / 4;
      codes_ += kEsc;
      codes_ += "&a";
      append_decipoints(codes_, f.x);
      codes_ += 'h';
      append_decipoints(codes_, baseline);
      codes_ += 'V';
      job.placed(codes_, lines_[i].substr(0, f.columns));
      codes_.clear();
    }
  }

 private:
  double char_width_;
  int pitch_ = 0, spacing_ = 0;
  std::string codes_;
  std::vector<std::string_view> lines_;
};

// The stock as the PDF printer's paper: the page is the sheet, placed from its corner.
Stock page_stock(int width, int height) { return {width, height, 0, 0, 0}; }

// The job stops with the status saying why when the font is missing.
template <class F>
StockRun guarded(Session& s, F job) {
  try {
    return job();
  } catch (const PdfError& e) {
    set_status(s, e.what());
    s.scr.beep();
    return {};
  }
}

// "Start at label:" and, for the name in the buffer, "How many copies?": false when the
// window is left with Esc.
bool ask_start(Session& s, int per_sheet, bool copies_too, int& start, int& copies) {
  const int rows = copies_too ? 7 : 6;
  Window w(s.scr, centred_top(rows), centred_left(30), rows, 30, attr(kWhite, kBlue), Border::Double);
  w.put(2, 4, "Start at label:");
  w.put(3, 4, "(1 to " + std::to_string(per_sheet) + ")");
  std::string start_text = number_text(1, 3);
  std::string copies_text = number_text(1, 3);
  Form f(s, w, "PRT_SHEET");
  f.add_stop();
  const int start_field = f.add({.row = 2, .col = 21, .width = 3, .value = &start_text, .numeric = true});
  if (copies_too) {
    w.put(5, 4, "How many copies?");
    f.add({.row = 5, .col = 21, .width = 3, .value = &copies_text, .numeric = true});
  }
  const int done = f.add_stop();
  bool taken = false;
  f.rule = [&](int n, Key) -> Step {
    if (n == start_field && !take_number(start_text, start, [&](long v) { return v >= 1 && v <= per_sheet; })) {
      s.scr.beep();
      return stay();
    }
    if (n != done) return {};
    taken = true;
    return leave();
  };
  f.run();
  s.scr.show_cursor(false);
  copies = int(number_value(copies_text).value_or(0));
  return taken;
}

}  // namespace

StockRun print_sheet_labels(Session& s, const LabelTemplate& t, int start, const std::function<bool()>& take) {
  return guarded(s, [&] {
    BlockWriter writer;
    std::vector<Box> areas;
    for (const Box& b : label_boxes(t)) areas.push_back(text_area(t, b));
    PrintJob job(s, Framing::Label, kControlWidth, page_stock(t.page_width, t.page_height));
    AddressBlock block;
    size_t place = size_t(std::clamp(start, 1, int(areas.size())) - 1);
    StockRun run;
    while (!(run.stopped = job.stopped()) && take()) {
      if (place == areas.size()) {
        job.form_feed();
        place = 0;
      }
      FMT_LABL(s.nam, NameStyle::Label, block);
      writer.write(job, areas[place++], block, 5, true);
      ++run.printed;
    }
    job.close();
    return run;
  });
}

StockRun print_stock_envelopes(Session& s, const PaperEntry& paper, const std::function<bool()>& take) {
  return guarded(s, [&] {
    BlockWriter writer;
    // Fed narrow side first, printed landscape: the page is the envelope lying down.
    const int width = std::max(paper.width, paper.height), height = std::min(paper.width, paper.height);
    const int in = from_mm(10), clear = from_mm(15);
    const Box return_area{in, in, width / 2 - in, height / 3 - in};
    const Box address_area{width / 2, height / 3, width / 2 - clear, height - height / 3 - clear};
    PrintJob job(s, Framing::Label, kControlWidth, page_stock(width, height));
    AddressBlock block;
    std::vector<std::string> return_lines;
    if (s.set.SET_RTAD == "Y") return_lines.assign(s.set.SET_RTLINE.begin(), s.set.SET_RTLINE.end());
    StockRun run;
    while (!(run.stopped = job.stopped()) && take()) {
      if (run.printed > 0) job.form_feed();
      writer.write(job, return_area, return_lines, return_lines.size(), false);
      FMT_LABL(s.nam, NameStyle::Label, block);
      writer.write(job, address_area, block, 5, true);
      ++run.printed;
    }
    job.close();
    return run;
  });
}

void print_outline_sheet(Session& s, const LabelTemplate& t, const Nudge& nudge) {
  print_one_page_pdf(s, [&] { return outline_sheet(t, nudge, creation_time()); });
}

const LabelTemplate* stock_on_file(Session& s, const std::string& name) {
  std::string error;
  const LabelTemplate* t = stock_named(template_database(), name, error);
  if (!t) {
    set_status(s, "Stock " + name + " not found");
    s.scr.beep();
  }
  return t;
}

const LabelTemplate* chosen_label_stock(Session& s) {
  const StockChoice c = read_stock_choice(s.data_dir);
  if (!c.labels.empty()) return stock_on_file(s, c.labels);
  set_status(s, "No label stock chosen");
  s.scr.beep();
  return nullptr;
}

std::optional<PaperEntry> chosen_envelope(const Session& s) {
  const StockChoice c = read_stock_choice(s.data_dir);
  if (c.envelopes.empty()) return std::nullopt;
  return paper_by_name(template_database(), c.envelopes);
}

void SHEET_LBLS(Session& s, PrtMode mode) {
  if (const LabelTemplate* t = chosen_label_stock(s)) labels_on_stock(s, *t, mode);
}

void labels_on_stock(Session& s, const LabelTemplate& t, PrtMode mode) {
  int start = 1, copies = 0;
  const bool single = mode == PrtMode::OneName;
  if (!ask_start(s, t.labels_per_sheet(), single, start, copies)) return;
  if (single) {
    if (no_copies_for_pdf(s, copies)) return;
    print_sheet_labels(s, t, start, [&] { return copies-- > 0; });
    return;
  }
  Selection names(s, label_order(s.set));
  print_sheet_labels(s, t, start, [&] { return names.next(); });
}

}  // namespace q
