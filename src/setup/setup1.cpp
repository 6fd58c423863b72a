// "Setup 1" and its "Custom Printer Control Codes" window, and what both setup screens share.
#include "data/session.h"
#include "data/text.h"
#include "platform/screen.h"
#include "platform/setup_file.h"
#include "setup/setup.h"
#include "ui/confirm.h"
#include "ui/form.h"

namespace q {

namespace setup_screen {

void draw_frame(Window& w) {
  const uint8_t key_attr = attr(YELLOW, BLUE);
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

const uint8_t kColour = attr(LIGHTCYAN, BLUE);

enum class Stop {
  First = 1, DeviceName, PrinterType, Tone, Port, Speed, Sequence, LabelFormat, MergeSalutation,
  Salutation, SalutationAlways, PriorName, Write
};

void draw_prompts(Window& w) {
  w.put(3, 4, "Printer:  Device Name (LPT1, COM1, etc.):");
  const std::string type = "Type (1=Std.Dot Matrix, 2=LaserJet, 3=ASCII Dot Matrix, 4=Other):";
  w.put(4, 7, type);
  for (char digit : {'1', '2', '3', '4'})  // the choices stand out
    w.put(4, 7 + int(type.find(std::string{digit, '='})), std::string(1, digit), attr(WHITE, BLUE));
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
  w.put(17, 4, "For Mail Merge, include Salutation (Y/N):");
  w.put(18, 7, "Default Salutation:");
  w.put(18, 49, "Use Default always (Y/N):");
  w.put(20, 4, "When adding names, show data from prior name (Y/N):");
}

bool in(long v, long lo, long hi) { return v >= lo && v <= hi; }

}  // namespace

void SETUP(Session& s) {
  s.setup_file.read(s.set);  // start from what is on file
  s.ACTION = 2;
  Window w(s.scr, 1, 1, ROWS, COLS, kColour, Border::Double, "Setup 1", 5);
  draw_prompts(w);
  draw_frame(w);

  std::string type = number_text(s.set.SET_PRTYPE, 1);
  std::string port = number_text(s.set.SET_PORT, 1);
  std::string speed = number_text(s.set.SET_SPEED, 4);
  std::string seq = number_text(s.set.SET_SEQ, 1);
  std::string labl = number_text(s.set.SET_LABL, 1);

  Form f(s, w, "SETUP");
  f.add_stop();
  f.add({.row = 3, .col = 46, .width = 20, .value = &s.set.SET_DVNM, .upper = true, .help = "SET_DVNM"});
  f.add({.row = 4, .col = 73, .width = 1, .value = &type, .numeric = true});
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

  auto check = [&](int n) -> bool {
    switch (Stop(n)) {
      case Stop::DeviceName: return !blank(s.set.SET_DVNM) && clip(s.set.SET_DVNM) != "CON";
      case Stop::PrinterType:
        if (!take_number(type, s.set.SET_PRTYPE, [](long v) { return in(v, 1, 4); })) return false;
        if (s.set.SET_PRTYPE == 4) SETUP_3A(s);  // its codes are asked for every time
        return true;
      case Stop::Tone: return one_of(s.set.SET_TONE, " TP");
      case Stop::Port: return take_number(port, s.set.SET_PORT, [](long v) { return in(v, 1, 4); });
      case Stop::Speed:
        return take_number(speed, s.set.SET_SPEED, [](long v) {
          return v == 0 || v == 300 || v == 1200 || v == 2400 || v == 9600;
        });
      case Stop::Sequence:
        return take_number(seq, s.set.SET_SEQ, [](long v) { return in(v, 1, 2); });
      case Stop::LabelFormat:
        return take_number(labl, s.set.SET_LABL, [](long v) { return in(v, 1, 7); });
      case Stop::MergeSalutation: return one_of(s.set.SET_MMSALN, " YN");
      case Stop::SalutationAlways: return one_of(s.set.SET_SALNALL, " YN");
      case Stop::PriorName: return one_of(s.set.SET_PRIOR, " YN");
      default: return true;
    }
  };
  f.rule = [&](int n, Key) -> Step {
    if (Stop(n) == Stop::Write) {
      write_setup(s);
      return leave();
    }
    if (!check(n)) {
      s.scr.beep();
      return stay();
    }
    return {};
  };
  f.run();
}

void SETUP_3A(Session& s) {
  Window w(s.scr, centred_top(10), centred_left(45), 10, 45, attr(YELLOW, BLUE), Border::Double);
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

}  // namespace q
