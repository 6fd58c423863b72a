// "Setup 1" and its "Custom Printer Control Codes" window, and what both setup screens share.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "data/session.h"
#include "data/text.h"
#include "pdf/nudge_file.h"
#include "platform/print_device.h"
#include "platform/screen.h"
#include "pdf/stock_choice.h"
#include "printing/grid_job.h"
#include "printing/stock_labels.h"
#include "store/setup_file.h"
#include "setup/setup.h"
#include "setup/stock_picker.h"
#include "ui/confirm.h"
#include "ui/form.h"

namespace q {

namespace setup_screen {

void draw_frame(Window& w) {
  const uint8_t key_attr = attr(kYellow, kBlue);
  w.put(24, 6, "Shift<Enter>", key_attr);
  w.put(24, 19, "Update");
  w.put(24, 61, "Shift<Esc>", key_attr);
  w.put(24, 72, "Quit");
}

bool one_of(const std::string& answer, std::string_view allowed) {
  return answer.size() == 1 && allowed.find(answer[0]) != std::string_view::npos;
}

}  // namespace setup_screen

namespace {

using namespace setup_screen;

const uint8_t kColour = attr(kLightCyan, kBlue);
// The message line's word on the printer type when it is the PDF printer.
constexpr std::string_view kAdjustHint = "F5: PDF printer adjustment";

enum class Stop {
  First = 1, DeviceName, PrinterType, Tone, Port, Speed, Sequence, LabelFormat, MergeSalutation,
  Salutation, SalutationAlways, PriorName, Write
};

void draw_prompts(Window& w) {
  w.put(3, 4, "Printer:  Device Name (LPT1, COM1, etc.):");
  const std::string type = "Type (1=Std.Dot Matrix, 2=LaserJet, 3=ASCII Dot Matrix, 4=Other):";
  w.put(4, 7, type);
  // The fifth choice has a line of its own below the others, its digit under theirs.
  const std::string pdf = "5=PDF (pages drawn as a LaserJet prints them)";
  w.put(5, 13, pdf);
  for (char digit : {'1', '2', '3', '4'})  // the choices stand out
    w.put(4, 7 + int(type.find(std::string{digit, '='})), std::string(1, digit), attr(kWhite, kBlue));
  w.put(5, 13, "5", attr(kWhite, kBlue));
  w.put(6, 4, "Modem (for Autodial):  Telephone type (T=Touchtone, P=Pulse (rotary):");
  w.put(7, 7, "Communication Port (1-4):");
  w.put(7, 39, "Speed (300,1200,2400,9600):");
  w.put(9, 4, "Label/Envelope Sequence (1=Name, 2=Zip):");
  w.put(11, 4, "Mailing Label Format (1-7):");
  w.put(12, 11, "One Across");
  w.put(12, 34, "Two Across");
  w.put(12, 57, "Three Across");
  w.put(13, 8, "1=Compress, 2\" - 3\"");
  w.put(14, 8, "2=Normal, 3 1/2\"");
  w.put(13, 31, "3=Normal, 3 1/2\"");
  w.put(14, 31, "4=Normal, 4\"");
  w.put(15, 31, "5=Laser, 4\"");
  w.put(13, 54, "6=Compress, 2 3/4\"");
  w.put(14, 54, "7=Laser, 2 5/8\"");
  w.put(15, 54, "8=Sheet (PDF):");
  w.put(17, 4, "For Mail Merge, include Salutation (Y/N):");
  w.put(18, 7, "Default Salutation:");
  w.put(18, 49, "Use Default always (Y/N):");
  w.put(20, 4, "When adding names, show data from prior name (Y/N):");
}

bool in(long v, long lo, long hi) { return v >= lo && v <= hi; }

// A terminal named as the print device would get the report written over the screen.
bool names_a_terminal(const Session& s) {
  const PrintTarget t = print_target(s.set.SET_DVNM, s.data_dir);
  return t.kind == DeviceKind::File && !t.path.empty() && !terminal_problem(t.path).empty();
}

}  // namespace

void SETUP(Session& s) {
  s.setup_file.read(s.set);  // start from what is on file
  s.ACTION = 2;
  s.MEM_MESSAGE = std::string(30, ' ');
  Window w(s.scr, 1, 1, kScreenRows, kScreenCols, kColour, Border::Double, "Setup 1", 5);
  draw_prompts(w);
  draw_frame(w);
  Nudge nudge = read_nudge(s.data_dir);  // the PDF printer's, stored with the setup
  bool nudge_edited = false;
  StockChoice stock = read_stock_choice(s.data_dir);  // format 8's, stored with the setup too
  bool stock_edited = false;
  auto show_stock = [&] { w.put(16, 56, pad(stock.labels, 23)); };
  show_stock();

  std::string type = number_text(s.set.SET_PRTYPE, 1);
  std::string port = number_text(s.set.SET_PORT, 1);
  std::string speed = number_text(s.set.SET_SPEED, 4);
  std::string seq = number_text(s.set.SET_SEQ, 1);
  std::string labl = number_text(s.set.SET_LABL, 1);

  Form f(s, w, "SETUP");
  f.add_stop();
  // The device name keeps its case: a file name is a Linux file name.
  f.add({.row = 3, .col = 46, .width = 20, .value = &s.set.SET_DVNM, .help = "SET_DVNM"});
  f.add({.row = 4, .col = 73, .width = 1, .value = &type, .help = "SET_PRTYPE", .numeric = true});
  f.add({.row = 6, .col = 74, .width = 1, .value = &s.set.SET_TONE, .upper = true, .help = "SET_MODM"});
  f.add({.row = 7, .col = 33, .width = 1, .value = &port, .help = "SET_MODM", .numeric = true});
  f.add({.row = 7, .col = 67, .width = 4, .value = &speed, .help = "SET_MODM", .numeric = true});
  f.add({.row = 9, .col = 45, .width = 1, .value = &seq, .help = "SET_SEQ", .numeric = true});
  f.add({.row = 11, .col = 32, .width = 1, .value = &labl, .help = "SET_LABL", .numeric = true});
  f.add({.row = 17, .col = 46, .width = 1, .value = &s.set.SET_MMSALN, .upper = true, .help = "SET_SALN"});
  f.add({.row = 18, .col = 27, .width = 20, .value = &s.set.SET_SALN, .help = "SET_SALN"});
  f.add({.row = 18, .col = 75, .width = 1, .value = &s.set.SET_SALNALL, .upper = true, .help = "SET_SALN"});
  f.add({.row = 20, .col = 56, .width = 1, .value = &s.set.SET_PRIOR, .upper = true});
  f.add_stop();

  auto adjust_pdf = [&] {
    PDF_SET(s, nudge);
    nudge_edited = true;
  };
  // F5 on the printer type, when it is 5, opens the PDF printer's adjustment again.
  f.hotkey = [&](int n, Key k) -> Hot {
    if (Stop(n) != Stop::PrinterType || k.code != K::F5 || clip(type) != "5") return Hot::Ignored;
    adjust_pdf();
    return Hot::Handled;
  };
  auto check = [&](int n) -> bool {
    switch (Stop(n)) {
      case Stop::DeviceName:
        if (blank(s.set.SET_DVNM) || names_console(s.set.SET_DVNM)) return false;
        if (!names_a_terminal(s)) return true;
        s.MEM_MESSAGE = pad("A terminal can't be a printer", 30);
        return false;
      case Stop::PrinterType: {
        const long before = s.set.SET_PRTYPE;
        if (!take_number(type, s.set.SET_PRTYPE, [](long v) { return in(v, 1, 5); })) return false;
        if (s.set.SET_PRTYPE == 4) SETUP_3A(s);  // its codes are asked for every time
        // The PDF printer's adjustment comes when the type becomes 5; after that, on F5.
        if (s.set.SET_PRTYPE == 5 && before != 5) adjust_pdf();
        return true;
      }
      case Stop::Tone: return one_of(s.set.SET_TONE, " TP");
      case Stop::Port: return take_number(port, s.set.SET_PORT, [](long v) { return in(v, 1, 4); });
      case Stop::Speed:
        return take_number(speed, s.set.SET_SPEED, [](long v) {
          return v == 0 || v == 300 || v == 1200 || v == 2400 || v == 9600;
        });
      case Stop::Sequence:
        return take_number(seq, s.set.SET_SEQ, [](long v) { return in(v, 1, 2); });
      case Stop::LabelFormat: {
        // Format 8 prints on a stock of the label database, which only the PDF printer draws.
        const bool sheet = s.set.SET_PRTYPE == 5;
        if (!take_number(labl, s.set.SET_LABL, [&](long v) { return in(v, 1, sheet ? kSheetFormat : 7); }))
          return false;
        if (s.set.SET_LABL != kSheetFormat) return true;
        if (auto picked = PICK_STOCK(s, stock.labels)) {
          stock.labels = *picked;
          stock_edited = true;
          show_stock();
        }
        return !stock.labels.empty();
      }
      case Stop::MergeSalutation: return one_of(s.set.SET_MMSALN, " YN");
      case Stop::SalutationAlways: return one_of(s.set.SET_SALNALL, " YN");
      case Stop::PriorName: return one_of(s.set.SET_PRIOR, " YN");
      default: return true;
    }
  };
  f.before_wait = [&] {
    const bool pdf_here = Stop(f.current()) == Stop::PrinterType && clip(type) == "5";
    w.put(2, 35, pad(blank(s.MEM_MESSAGE) && pdf_here ? kAdjustHint : s.MEM_MESSAGE, 30));
  };
  f.rule = [&](int n, Key) -> Step {
    if (Stop(n) == Stop::Write) {
      write_setup(s);
      std::string error;
      if (nudge_edited && !write_nudge(s.data_dir, nudge, error)) fatal_error(s, error);
      if (stock_edited && !write_stock_choice(s.data_dir, stock, error)) fatal_error(s, error);
      return leave();
    }
    if (Stop(n) == Stop::First) return {};
    s.MEM_MESSAGE = std::string(30, ' ');
    if (!check(n)) {
      s.scr.beep();
      return stay();
    }
    return {};
  };
  f.run();
}

void SETUP_3A(Session& s) {
  Window w(s.scr, centred_top(10), centred_left(45), 10, 45, attr(kYellow, kBlue), Border::Double);
  w.put(2, 10, "Custom Printer Control Codes");
  w.put(4, 4, "Code for 8 LPI:");
  w.put(6, 4, "Code for Compress:");
  w.put(7, 9, "(condense to approx. 16-17 CPI)");
  w.hline(8);
  w.put(9, 7, "Enclose decimals as follows: <27>");
  Form f(s, w, "SET_CDPT");
  f.add_stop();
  f.add({.row = 4, .col = 20, .width = 20, .value = &s.set.SET_CODE8LPI});
  f.add({.row = 6, .col = 23, .width = 20, .value = &s.set.SET_CODECOMP});
  f.add_stop();
  f.run();
}

namespace {

// An offset as its field shows it: millimetres with one decimal, right-aligned in 5.
std::string millimetres(double mm) {
  char text[16];
  std::snprintf(text, sizeof text, "%5.1f", mm);
  return text;
}

// The millimetres typed into an offset field: a number, blanks around it allowed.
std::optional<double> typed_millimetres(const std::string& text) {
  const std::string t = clip(text);  // strtod passes over the leading blanks
  if (t.empty()) return 0.0;
  char* end = nullptr;
  const double mm = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(mm) || std::fabs(mm) > kMostOffsetMm) return std::nullopt;
  return mm;
}

// What a nudge costs on the system's paper. Said, not refused: the field's range holds.
std::string page_fit_warning(const Nudge& n) {
  const PaperSize paper = system_paper();
  return nudge_keeps_page(n, paper) ? "" : "The page runs off the " + paper.name + " paper";
}

bool offset_character(char32_t c) { return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ' '; }

}  // namespace

// A window of 10 lines by 45 columns, as the custom-codes window is, centred.
void PDF_SET(Session& s, Nudge& nudge) {
  Window w(s.scr, centred_top(10), centred_left(45), 10, 45, attr(kYellow, kBlue), Border::Double);
  w.put(2, 12, "PDF Printer Adjustment");
  w.put(4, 4, "Move right (-50 to 50 mm):");
  w.put(5, 4, "Move down (-50 to 50 mm):");
  w.put(6, 4, "Scale (50 to 200 %):");
  w.hline(8);
  w.put(9, 4, "F5", attr(kWhite, kBlue));
  w.put(9, 7, "Print an alignment grid");
  w.put(9, 32, "F6", attr(kWhite, kBlue));
  w.put(9, 35, "Outlines");
  std::string right = millimetres(nudge.right_mm);
  std::string down = millimetres(nudge.down_mm);
  std::string scale = number_text(nudge.scale_percent, 3);

  Form f(s, w, "SET_PDF");
  f.add_stop();
  const int right_field = f.add({.row = 4, .col = 32, .width = 5, .value = &right, .allow = offset_character,
                                 .replaced_by_typing = true});
  const int down_field = f.add({.row = 5, .col = 32, .width = 5, .value = &down, .allow = offset_character,
                                .replaced_by_typing = true});
  const int scale_field = f.add({.row = 6, .col = 32, .width = 3, .value = &scale, .numeric = true});
  f.add_stop();

  // The nudge as the fields stand, when every one of them holds a value in range.
  auto typed = [&]() -> std::optional<Nudge> {
    const auto r = typed_millimetres(right), d = typed_millimetres(down);
    Nudge n{r.value_or(0), d.value_or(0), 0};
    if (!r || !d || !take_number(scale, n.scale_percent, [](long v) { return in(v, kLeastScale, kMostScale); }))
      return std::nullopt;
    return n;
  };
  bool warned = false;
  // An offset taken is shown as every offset is: "5" becomes "  5.0".
  auto take_offset = [&](std::string& text) {
    const auto mm = typed_millimetres(text);
    if (mm) text = millimetres(*mm);
    f.show();
    return mm.has_value();
  };
  f.rule = [&](int n, Key) -> Step {
    bool good = true;
    if (n == right_field) good = take_offset(right);
    if (n == down_field) good = take_offset(down);
    if (n == scale_field) {
      if (auto t = typed()) {
        // A page that no longer fits is told once, and the window waits for the user to
        // change the nudge or take it as it is.
        const std::string warning = page_fit_warning(*t);
        w.put(7, 4, pad(warning, 38));
        if (!warning.empty() && !warned) {
          warned = true;
          return stay();
        }
        nudge = *t;
      } else {
        good = false;
      }
    }
    if (good) return {};
    s.scr.beep();
    return stay();
  };
  f.hotkey = [&](int, Key k) -> Hot {
    if (k.code != K::F5 && k.code != K::F6) return Hot::Ignored;
    const LabelTemplate* stock = k.code == K::F6 ? chosen_label_stock(s) : nullptr;
    if (k.code == K::F6 && !stock) {
      w.put(7, 4, pad(s.MEM_STATUS, 38));
    } else if (const auto n = typed()) {
      if (stock) print_outline_sheet(s, *stock, *n);
      else PRT_GRID(s, *n);
      w.put(7, 4, pad(s.MEM_STATUS, 38));
    } else {
      s.scr.beep();
    }
    return Hot::Handled;
  };
  f.run();
}

}  // namespace q
