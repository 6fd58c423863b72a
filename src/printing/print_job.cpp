#include "printing/print_job.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "data/session.h"
#include "data/text.h"
#include "data/unicode.h"
#include "format/compose.h"
#include "pdf/nudge_file.h"
#include "pdf/pdf_device.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "store/selection.h"
#include "store/store.h"
#include "platform/screen.h"
#include "printing/control_codes.h"
#include "ui/confirm.h"

namespace q {

namespace {

// Every list-report page ends with this one-line block, so each page ends with a form feed.
const std::string kFooter{kLf, kCr, kFf, kCr, kCr};

// Output goes to the device in writes of this size: one system call per 64 KiB, not per line.
constexpr size_t kBufferBytes = 64 * 1024;

// Not zero when any of a word's eight bytes is below 32 (a byte of 128 or more may also
// make it so; the check by byte then finds nothing to blank).
uint64_t control_bytes(uint64_t w) { return (w - 0x2020202020202020ull) & ~w & 0x8080808080808080ull; }

// The text of a printed line. Control bytes in it print as blanks: a stray Esc, bell or form
// feed in an imported name or note must not change the printer's settings or eject a sheet
// in mid-page. Every line of every job passes here; the job's own control strings do not.
// Printer types 1-4 speak code page 437: text beyond plain ASCII goes in its CP437 form, one
// byte per column. The PDF printer reads UTF-8 and prints every character as it is.
void append_text(std::string& out, std::string_view text, Charset cs) {
  std::string cp437;
  std::string_view line = text;
  if (cs == Charset::Cp437 && !is_ascii(text)) {
    append_cp437(cp437, text);
    line = cp437;
  }
  const size_t from = out.size();
  out += line;
  // The line itself is looked at, not its copy: reading back bytes just written stalls.
  auto word = [&](size_t at) {
    uint64_t w;
    std::memcpy(&w, line.data() + at, 8);
    return w;
  };
  auto blank_controls = [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k)
      if (static_cast<unsigned char>(line[k]) < 32) out[from + k] = ' ';
  };
  const size_t n = line.size();
  if (n < 8) return blank_controls(0, n);
  // Thirty-two bytes at a time, then eight, the last eight overlapping the ones before: a
  // stretch with no byte below 32 (the usual case) needs nothing.
  size_t i = 0;
  for (; i + 32 <= n; i += 32)
    if (control_bytes(word(i)) | control_bytes(word(i + 8)) | control_bytes(word(i + 16)) |
        control_bytes(word(i + 24)))
      blank_controls(i, i + 32);
  for (; i + 8 <= n; i += 8)
    if (control_bytes(word(i))) blank_controls(i, i + 8);
  if (i < n && control_bytes(word(n - 8))) blank_controls(n - 8, n);
}

// List framing. Each line of a block is its text followed by LF and CR, and the block ends
// with one more CR. An empty line (one with no text at all; a line of blanks is text and is
// sent at its width) adds only its LF: with nothing to print on it the carriage needs no
// return, so the CR of the line before it moves after it. A line followed by an empty line
// is therefore followed by LF, LF, CR: "A", "", "B" prints A LF LF CR B LF CR CR.
void append_list_frame(std::string& out, std::span<const std::string> lines, Charset cs) {
  for (size_t i = 0; i < lines.size(); ++i) {
    append_text(out, lines[i], cs);
    out += kLf;
    const bool next_is_empty = i + 1 < lines.size() && lines[i + 1].empty();
    if (!next_is_empty) out += kCr;
  }
  out += kCr;
}

// Label framing: the line feed comes before the text, LF, CR, text, CR.
void append_label_frame(std::string& out, std::span<const std::string> lines, Charset cs) {
  static constexpr char kLfCr[] = {kLf, kCr};
  for (const std::string& line : lines) {
    out.append(kLfCr, 2);
    append_text(out, line, cs);
    out += kCr;
  }
}

// A code typed in setup for printer type 4; one left blank sends nothing at all.
std::vector<std::string> custom_code(const std::string& typed) {
  std::string bytes = PRSE_SUB(typed);
  if (bytes.empty()) return {};
  return {bytes};
}

}  // namespace

PrintJob::PrintJob(Session& s, Framing framing, int control_width, const Stock& stock)
    : PrintJob(s, framing, control_width, std::nullopt, stock) {}

PrintJob::PrintJob(Session& s, Framing framing, int control_width)
    : PrintJob(s, framing, control_width, sheet_stock(system_paper())) {}

// Report lines are 80 columns at 10 characters per inch.
PrintJob::PrintJob(Session& s, PageFormat page)
    : PrintJob(s, Framing::List, 0, std::move(page), sheet_stock(system_paper(), 80 * kInch / 10)) {}

PrintJob::PrintJob(Session& s, Framing framing, int control_width, std::optional<PageFormat> page,
                   const Stock& stock)
    : s_(s), framing_(framing), control_width_(control_width), page_(std::move(page)) {
  open(pdf_printer(s.set) ? &stock : nullptr, pdf_printer(s.set));
  if (page_) {
    s_.MEM_PAGENO = 0;
    start_page();
  }
}

PrintJob::PrintJob(Session& s, const MadePdf& made)
    : s_(s), framing_(Framing::List), control_width_(0), made_pages_(made.pages) {
  open(nullptr, true);
  send(made.bytes);
}

// Left without close(): the program is ending, and whatever the device still holds back
// (a printer job not yet handed to lp) goes nowhere.
PrintJob::~PrintJob() = default;

// Opens the device named in setup, or the standard printer when it can't be opened and the
// user agrees. With a stock, the device gets the job's bytes drawn into PDF pages: the
// drawing is made ready first, so a missing font is told before anything is opened.
void PrintJob::open(const Stock* stock, bool pdf) {
  std::unique_ptr<PdfPrinter> printer;
  if (stock) scale_ = stock->scale;
  while (stock && !printer) {
    try {
      printer = std::make_unique<PdfPrinter>(*stock, read_nudge(s_.data_dir),
                                             creation_time());
    } catch (const PdfError& e) {
      fault(e.what());
      if (dropped_) return;
    }
  }
  PrintDevices& devices = *s_.print;
  target_ = print_target(s_.set.SET_DVNM, s_.data_dir);
  target_.pdf = pdf;
  std::string error;
  device_ = devices.open(target_, error);
  if (!device_ && target_.kind != DeviceKind::Printer) {
    if (!fall_back(error)) return;
    target_ = standard_printer();
    target_.pdf = pdf;
    device_ = devices.open(target_, error);
  }
  while (!device_) {
    fault(error);
    if (dropped_) return;
    device_ = devices.open(target_, error);
  }
  if (printer) {
    auto drawn = std::make_unique<PdfDevice>(std::move(device_), std::move(printer));
    pdf_ = drawn.get();
    device_ = std::move(drawn);
  }
}

// The device named in setup can't be opened: the user hears which and why, and chooses the
// standard printer (Enter) or no printing at all (Esc).
bool PrintJob::fall_back(const std::string& error) {
  constexpr int rows = 8, cols = 58;
  Window w(s_.scr, centred_top(rows), centred_left(cols), rows, cols, attr(kWhite, kRed),
           Border::Double);
  w.put(2, 4, "The print device can't be opened:");
  w.put(3, 4, cut("'" + error + "'", cols - 6));
  w.put(5, 4, "Enter  Print on the printer (PRN) instead");
  w.put(6, 4, "Esc    Don't print this job");
  s_.scr.show_cursor(false);
  for (;;) {
    const Key k = s_.kbd.get();
    if (k.code == K::Enter) {
      fell_back_ = true;
      return true;
    }
    if (k.code == K::Esc) {
      not_opened_ = dropped_ = true;
      return false;
    }
    s_.scr.beep();
  }
}

void PrintJob::send(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= kBufferBytes) flush();
}

// What the device did not take is offered again after each Retry; Ignore lets it go.
void PrintJob::flush() {
  std::string_view rest = buffer_;
  while (!rest.empty() && device_ && !dropped_) {
    std::string error;
    rest.remove_prefix(device_->write(rest, error));
    if (!rest.empty()) fault(error);
  }
  buffer_.clear();
}

// The device failed. Retry offers the same bytes again; Ignore lets the rest of the job go
// nowhere; End ends the program.
void PrintJob::fault(const std::string& error) {
  constexpr int rows = 9, cols = 58;
  Window w(s_.scr, centred_top(rows), centred_left(cols), rows, cols, attr(kWhite, kRed),
           Border::Double);
  w.put(2, 4, cut("Printer fault on " + target_.name + ":", cols - 6));
  w.put(3, 4, cut("'" + error + "'", cols - 6));
  w.put(5, 4, "R  Retry, once the fault is put right");
  w.put(6, 4, "I  Ignore: the rest of this job is not printed");
  w.put(7, 4, "E  End the program");
  s_.scr.show_cursor(false);
  for (;;) {
    Key k = s_.kbd.get();
    const char c = typed_letter(k);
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
  append_list_frame(buffer_, header, charset());
  body_used_ = 0;
  s_.MEM_LINENO = int(header.size()) + 1;
}

// The rest of the body as line feeds, then the footer.
void PrintJob::finish_page() {
  const int free_lines = std::max(0, page_->body_lines - body_used_);
  send(std::string(1, kCr) + std::string(size_t(free_lines), kLf) + kFooter);
}

void PrintJob::block(std::span<const std::string> lines) {
  start_block(int(lines.size()));
  // Framed straight into the output buffer: a block costs no string of its own.
  append_frame(buffer_, lines);
  end_block(int(lines.size()));
}

FramedBlock PrintJob::frame(std::span<const std::string> lines) const {
  FramedBlock framed{.lines = int(lines.size())};
  append_frame(framed.bytes, lines);
  return framed;
}

void PrintJob::block_framed(const FramedBlock& framed) {
  start_block(framed.lines);
  buffer_ += framed.bytes;
  end_block(framed.lines);
}

void PrintJob::append_frame(std::string& out, std::span<const std::string> lines) const {
  (framing_ == Framing::List ? append_list_frame : append_label_frame)(out, lines, charset());
}

void PrintJob::start_block(int lines) {
  // A block taller than a whole page can't be kept whole anyway: it stays on a fresh page.
  if (page_ && body_used_ > 0 && body_used_ + lines > page_->body_lines) {
    finish_page();
    start_page();
  }
}

void PrintJob::end_block(int lines) {
  if (buffer_.size() >= kBufferBytes) flush();
  if (page_) {
    body_used_ += lines;
    s_.MEM_LINENO += lines;
  }
}

void PrintJob::placed(std::string_view codes, std::string_view text) {
  buffer_ += codes;
  append_text(buffer_, text, charset());
  if (buffer_.size() >= kBufferBytes) flush();
}

void PrintJob::control(std::string_view code) {
  send(pad(code, size_t(control_width_)) + kCr);
}

void PrintJob::form_feed() { send(std::string{kFf, kCr, kCr}); }

bool PrintJob::stopped() {
  if (dropped_) return true;  // nothing more would reach the device
  if (ESC_CHEK(s_)) user_stopped_ = true;
  return user_stopped_;
}

void PrintJob::close() {
  if (closed_) return;
  if (page_) finish_page();
  flush();
  std::string error;
  while (device_ && !dropped_ && !device_->finish(error)) fault(error);
  // The status counts the pages after the device is gone.
  if (pdf_) made_pages_ = pdf_->pages();
  pdf_ = nullptr;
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

namespace {

constexpr size_t kStatusWidth = 30;

// A PDF's status names its pages, and the size they were drawn at when the text was made
// smaller to fit the paper: the full text when it fits the status line, else the brief
// one, else the brief one's first word, each keeping the count.
std::string with_pages(const std::string& full, const std::string& brief, int pages, double scale) {
  std::string count = ", " + std::to_string(pages) + (pages == 1 ? " page" : " pages");
  if (scale < 1) count += " at " + std::to_string(int(scale * 100)) + "%";
  for (const std::string& text : {full, brief})
    if (text.size() + count.size() <= kStatusWidth) return text + count;
  return brief.substr(0, brief.find(' ')) + count;
}

}  // namespace

// The status line after a job: where the output went, and never "printed" when it was not.
std::string PrintJob::where_it_went() const {
  const bool pdf = target_.pdf;
  if (not_opened_) return "Not printed: device not opened";
  if (dropped_) {
    if (!pdf) return "Fault ignored: rest discarded";
    return target_.kind == DeviceKind::File ? "Fault ignored: no PDF written" : "Fault ignored: PDF incomplete";
  }
  const int pages = made_pages_;
  if (user_stopped_) {
    const std::string where = "Stopped: " + target_.name;
    return pdf ? with_pages(where, "Stopped", pages, scale_) : cut(where, kStatusWidth);
  }
  if (fell_back_)
    return pdf ? with_pages("Sent to " + target_.name + " instead", "Sent to " + target_.name, pages, scale_)
               : "Not opened: sent to printer";
  switch (target_.kind) {
    case DeviceKind::File:
      return pdf ? with_pages("Printed to " + target_.name, "Printed to file", pages, scale_)
                 : "Printed to " + target_.name;
    case DeviceKind::Printer:
      return pdf ? with_pages("Sent to " + target_.name, "Sent to printer", pages, scale_)
                 : "Sent to printer (" + target_.name + ")";
    case DeviceKind::Serial:
      return pdf ? with_pages("Sent to " + target_.name, "Sent", pages, scale_) : "Sent to " + target_.name;
    case DeviceKind::Nul:
      return pdf ? with_pages("Discarded (NUL)", "Discarded", pages, scale_) : "Output discarded (NUL)";
  }
  return "";
}

bool pdf_printer(const SetupRec& set) { return set.SET_PRTYPE == kPdfPrinter; }

namespace {

bool refuse_empty_pdf(Session& s, const char* why) {
  set_status(s, why);
  s.scr.beep();
  return true;
}

}  // namespace

bool no_names_for_pdf(Session& s) {
  if (!pdf_printer(s.set) || Selection(s, Order::Name).next()) return false;
  return refuse_empty_pdf(s, "No names selected, no PDF made");
}

bool no_copies_for_pdf(Session& s, int copies) {
  if (!pdf_printer(s.set) || copies > 0) return false;
  return refuse_empty_pdf(s, "No copies asked, no PDF made");
}

int printer_type(const SetupRec& set) {
  if (pdf_printer(set)) return 2;
  return set.SET_PRTYPE >= 1 && set.SET_PRTYPE <= 4 ? set.SET_PRTYPE : 3;
}

std::vector<std::string> label_start_codes(const SetupRec& set) {
  const int type = printer_type(set);
  const bool compressed = set.SET_LABL == 1 || set.SET_LABL == 6;
  const bool laser = set.SET_LABL == 7;
  if (!compressed && !laser) return {};
  if (type == 4) return custom_code(set.SET_CODECOMP);
  if (laser) return {esc("(s16.66H"), esc("&l6D")};
  if (pdf_printer(set)) return {esc("(s16.66H")};
  if (type == 1) return {std::string{kEsc, kSi}};
  if (type == 3) return {std::string(1, kSi)};
  return {};
}

std::vector<std::string> label_end_codes(const SetupRec& set) {
  if (printer_type(set) == 4) return {};
  if (set.SET_LABL == 1 || set.SET_LABL == 6)
    return {pdf_printer(set) ? esc("(s10H") : std::string(1, kDc2)};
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
