#include "printing/envelope.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "data/session.h"
#include "data/text.h"
#include "format/compose.h"
#include "pdf/stock_choice.h"
#include "printing/layout.h"
#include "printing/print_job.h"
#include "printing/stock_labels.h"
#include "store/selection.h"

namespace q {

namespace {

constexpr int kControlWidth = 11;
constexpr size_t kLineWidth = 79;
constexpr size_t kWideLineWidth = 99;  // an address indented past column 46
constexpr int kWideIndent = 46;
constexpr size_t kBlockLines = 5;
constexpr int kBlockWidth = 33;  // an address or return-address line

// Where the two blocks of a piece stand: blank lines before the return address, the
// return address (envelopes only), blank lines between, the address, blank lines after,
// and whether a form feed ejects the piece. A count below 1 prints no line.
struct Placement {
  int before = 0;
  bool return_address = false;
  int between = 0;
  int after = 0;
  bool eject = false;
};

// The gaps are worked out once per job, in halves, and cut toward zero as C++ divides.
Placement placement(const SetupRec& set, bool custom_labels) {
  const int height = set.SET_HGHT;
  if (custom_labels) return {.after = height - 5};
  if (printer_type(set) == 2) {
    // Fed landscape: the return address comes down from the top, the sheet is ejected.
    const int top = (46 - height) / 2;  // 23 - height / 2: 10 for 25 lines, -1 for 49
    return {.before = top, .return_address = true, .between = 17 - top, .eject = true};
  }
  const int top = (height - 10) / 2;  // height / 2 - 5: 7 for 25 lines
  return {.return_address = true, .between = top, .after = height - top - 10};
}

void add_blank_lines(std::vector<std::string>& lines, int n) {
  for (int i = 0; i < n; ++i) lines.emplace_back(kLineWidth, ' ');
}

// The return address, or five blank lines in its place when it is not to be printed.
void add_return_address(std::vector<std::string>& lines, const SetupRec& set) {
  const bool printed = set.SET_RTAD == "Y";
  for (const std::string& text : set.SET_RTLINE) {
    std::string& line = lines.emplace_back(kLineWidth, ' ');
    if (printed) put(line, set.SET_RTIND, text);
  }
}

// A piece: its fixed lines above and below the address, made and framed once for the job,
// the address block of each name between them, and the form feed that ejects a sheet fed
// landscape. Label framing frames every line on its own, so the three blocks send the very
// bytes of one.
class Piece {
 public:
  Piece(const PrintJob& job, const SetupRec& set, const Placement& p) : eject_(p.eject) {
    std::vector<std::string> above, below;
    add_blank_lines(above, p.before);
    if (p.return_address) add_return_address(above, set);
    add_blank_lines(above, p.between);
    add_blank_lines(below, p.after);
    above_ = job.frame(above);
    below_ = job.frame(below);
  }

  void print(PrintJob& job, Session& s) {
    job.block_framed(above_);
    job.block(address(s));
    job.block_framed(below_);
    if (eject_) job.form_feed();
  }

 private:
  // The address block of the name in the buffer, indented SET_MARG, written over the last.
  const std::vector<std::string>& address(Session& s) {
    FMT_LABL(s.nam, NameStyle::Label, block_);
    const size_t width = s.set.SET_MARG > kWideIndent ? kWideLineWidth : kLineWidth;
    for (size_t i = 0; i < kBlockLines; ++i) {
      address_[i].assign(width, ' ');
      put(address_[i], s.set.SET_MARG, block_[i]);
    }
    return address_;
  }

  FramedBlock above_, below_;
  bool eject_;
  AddressBlock block_;
  std::vector<std::string> address_ = std::vector<std::string>(kBlockLines);
};

// The paper of one piece: an envelope as high as its lines, as wide as its longest line
// needs; a custom label the same.
Stock piece_stock(const SetupRec& set, const Placement& p, bool custom_labels) {
  if (custom_labels) return custom_label_stock(set.SET_HGHT, set.SET_MARG);
  const int widest = std::max(set.SET_MARG, set.SET_RTIND) + kBlockWidth;
  return envelope_stock(set.SET_HGHT, p.before, widest);
}

// Envelopes on the PDF printer with an envelope chosen in setup.
void stock_envelopes(Session& s, PrtMode mode, const PaperEntry& paper) {
  if (mode == PrtMode::OneName) {
    bool once = true;
    print_stock_envelopes(s, paper, [&] { return std::exchange(once, false); });
    return;
  }
  Selection names(s, label_order(s.set));
  print_stock_envelopes(s, paper, [&] { return names.next(); });
}

}  // namespace

void ENVELOPE(Session& s, PrtMode mode) {
  const bool custom_labels = mode == PrtMode::CustomLabels;
  if (!custom_labels && pdf_printer(s.set))
    if (const auto paper = chosen_envelope(s)) return stock_envelopes(s, mode, *paper);
  if (custom_labels && pdf_printer(s.set))
    if (const std::string name = read_stock_choice(s.data_dir).custom; !name.empty()) {
      // A stock named but no longer in the database prints nothing: the status says why.
      if (const LabelTemplate* t = stock_on_file(s, name)) labels_on_stock(s, *t, mode);
      return;
    }
  const Placement p = placement(s.set, custom_labels);
  PrintJob job(s, Framing::Label, kControlWidth, piece_stock(s.set, p, custom_labels));
  if (!custom_labels)
    for (const std::string& code : envelope_start_codes(s.set)) job.control(code);
  Piece piece(job, s.set, p);
  if (mode == PrtMode::OneName) {
    if (!job.stopped()) piece.print(job, s);
  } else {
    Selection names(s, label_order(s.set));
    while (names.next() && !job.stopped()) piece.print(job, s);
  }
  for (const std::string& code : envelope_end_codes(s.set)) job.control(code);
  job.close();
}

}  // namespace q
