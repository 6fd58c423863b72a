#include "printing/print_job.h"

#include <algorithm>

#include "data/session.h"
#include "data/text.h"
#include "names/names.h"
#include "platform/keyboard.h"
#include "platform/names_store.h"
#include "platform/screen.h"
#include "printing/control_codes.h"
#include "ui/confirm.h"

namespace q {

namespace {

// Every list-report page ends with this one-line block, so each page ends with a form feed.
const std::string kFooter{kLf, kCr, kFf, kCr, kCr};

// List framing. Each line of a block is its text followed by LF and CR, and the block ends
// with one more CR. An empty line (one with no text at all; a line of blanks is text and is
// sent at its width) adds only its LF: with nothing to print on it the carriage needs no
// return, so the CR of the line before it moves after it. A line followed by an empty line
// is therefore followed by LF, LF, CR: "A", "", "B" prints A LF LF CR B LF CR CR.
std::string list_frame(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    out += kLf;
    const bool next_is_empty = i + 1 < lines.size() && lines[i + 1].empty();
    if (!next_is_empty) out += kCr;
  }
  out += kCr;
  return out;
}

// Label framing: the line feed comes before the text, LF, CR, text, CR.
std::string label_frame(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += std::string{kLf, kCr} + line + kCr;
  return out;
}

// A code typed in setup for printer type 4; one left blank sends nothing at all.
std::vector<std::string> custom_code(const std::string& typed) {
  std::string bytes = PRSE_SUB(typed);
  if (bytes.empty()) return {};
  return {bytes};
}

}  // namespace

PrintJob::PrintJob(Session& s, Framing framing, int control_width)
    : PrintJob(s, framing, control_width, std::nullopt) {}

PrintJob::PrintJob(Session& s, PageFormat page) : PrintJob(s, Framing::List, 0, std::move(page)) {}

PrintJob::PrintJob(Session& s, Framing framing, int control_width, std::optional<PageFormat> page)
    : s_(s), framing_(framing), control_width_(control_width), page_(std::move(page)) {
  open();
  if (page_) {
    s_.MEM_PAGENO = 0;
    start_page();
  }
}

// Left without close(): the program is ending, and whatever the device still holds back
// (a printer job not yet handed to lp) goes nowhere.
PrintJob::~PrintJob() = default;

void PrintJob::open() {
  PrintDevices& devices = *s_.print;
  target_ = print_target(s_.set.SET_DVNM, s_.data_dir);
  std::string error;
  device_ = devices.open(target_, error);
  if (!device_ && target_.kind != DeviceKind::Printer) {
    target_ = standard_printer();
    fell_back_ = true;
    device_ = devices.open(target_, error);
  }
  while (!device_) {
    fault(error);
    if (dropped_) return;
    device_ = devices.open(target_, error);
  }
}

void PrintJob::send(std::string_view bytes) {
  while (!bytes.empty() && device_ && !dropped_) {
    std::string error;
    bytes.remove_prefix(device_->write(bytes, error));
    if (!bytes.empty()) fault(error);
  }
}

// The device failed. Retry offers the same bytes again; Ignore lets the rest of the job go
// nowhere; End ends the program.
void PrintJob::fault(const std::string& error) {
  constexpr int rows = 9, cols = 58;
  Window w(s_.scr, centred_top(rows), centred_left(cols), rows, cols, attr(WHITE, RED),
           Border::Double);
  w.put(2, 4, cut("Printer fault on " + target_.name + ":", cols - 6));
  w.put(3, 4, cut("'" + error + "'", cols - 6));
  w.put(5, 4, "R  Retry, once the fault is put right");
  w.put(6, 4, "I  Ignore: the rest of this job is not printed");
  w.put(7, 4, "E  End the program");
  s_.scr.show_cursor(false);
  for (;;) {
    Key k = s_.kbd.get();
    const char c = is_char(k) ? upper(char(k.ch)) : 0;
    if (c == 'R') return;
    if (c == 'I') {
      dropped_ = true;
      return;
    }
    if (c == 'E') throw EndProgram{};
    s_.scr.beep();
  }
}

void PrintJob::start_page() {
  ++s_.MEM_PAGENO;
  const std::vector<std::string> header = page_->header();
  send(list_frame(header));
  body_used_ = 0;
  s_.MEM_LINENO = int(header.size()) + 1;
}

// The rest of the body as line feeds, then the footer.
void PrintJob::finish_page() {
  const int free_lines = std::max(0, page_->body_lines - body_used_);
  send(std::string(1, kCr) + std::string(size_t(free_lines), kLf) + kFooter);
}

void PrintJob::block(const std::vector<std::string>& lines) {
  const int n = int(lines.size());
  // A block taller than a whole page can't be kept whole anyway: it stays on a fresh page.
  if (page_ && body_used_ > 0 && body_used_ + n > page_->body_lines) {
    finish_page();
    start_page();
  }
  send(framing_ == Framing::List ? list_frame(lines) : label_frame(lines));
  if (page_) {
    body_used_ += n;
    s_.MEM_LINENO += n;
  }
}

void PrintJob::control(std::string_view code) {
  send(pad(code, size_t(control_width_)) + kCr);
}

void PrintJob::form_feed() { send(std::string{kFf, kCr, kCr}); }

bool PrintJob::stopped() {
  if (dropped_) return true;  // nothing more would reach the device
  ESC_CHEK(s_);
  return s_.MEM_ANSWER == "Y";
}

void PrintJob::close() {
  if (closed_) return;
  if (page_) finish_page();
  std::string error;
  while (device_ && !dropped_ && !device_->finish(error)) fault(error);
  device_.reset();
  closed_ = true;
  // A job cut short by a damaged names file must not pass for a complete one.
  if (!s_.names.error().empty()) {
    set_status(s_, "NAMES " + s_.names.error());
    s_.scr.beep();
    return;
  }
  set_status(s_, where_it_went());
}

// The status line after a job: where the output went, and never "printed" when it was not.
std::string PrintJob::where_it_went() const {
  if (dropped_) return "Fault ignored: rest discarded";
  if (fell_back_) return "Not opened: sent to printer";
  switch (target_.kind) {
    case DeviceKind::File: return "Printed to " + target_.name;
    case DeviceKind::Printer: return "Sent to printer (" + target_.name + ")";
    case DeviceKind::Serial: return "Sent to " + target_.name;
    case DeviceKind::Nul: return "Output discarded (NUL)";
  }
  return "";
}

int printer_type(const SetupRec& set) {
  return set.SET_PRTYPE >= 1 && set.SET_PRTYPE <= 4 ? set.SET_PRTYPE : 3;
}

std::vector<std::string> label_start_codes(const SetupRec& set) {
  const int type = printer_type(set);
  const bool compressed = set.SET_LABL == 1 || set.SET_LABL == 6;
  const bool laser = set.SET_LABL == 7;
  if (!compressed && !laser) return {};
  if (type == 4) return custom_code(set.SET_CODECOMP);
  if (laser) return {esc("(s16.66H"), esc("&l6D")};
  if (type == 1) return {std::string{kEsc, kSi}};
  if (type == 3) return {std::string(1, kSi)};
  return {};
}

std::vector<std::string> label_end_codes(const SetupRec& set) {
  if (printer_type(set) == 4) return {};
  if (set.SET_LABL == 1 || set.SET_LABL == 6) return {std::string(1, kDc2)};
  if (set.SET_LABL == 7) return {esc("(s10H")};
  return {};
}

std::vector<std::string> envelope_start_codes(const SetupRec& set) {
  if (printer_type(set) == 2) return {esc("&l1O")};
  return {};
}

std::vector<std::string> envelope_end_codes(const SetupRec& set) {
  if (printer_type(set) == 2) return {esc("&l0O")};
  return {};
}

}  // namespace q
