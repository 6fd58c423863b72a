// "Setup 2": envelopes and custom labels, the return address, and the pocket address book.
#include <array>

#include "data/session.h"
#include "data/text.h"
#include "format/book_line.h"
#include "pdf/stock_choice.h"
#include "platform/screen.h"
#include "store/setup_file.h"
#include "setup/setup.h"
#include "setup/stock_picker.h"
#include "ui/confirm.h"
#include "ui/form.h"

namespace q {

namespace {

using namespace setup_screen;

enum class Stop {
  First = 1, Indent, Height, ReturnAddress, ReturnIndent, ReturnLine1,
  ReturnLine5 = ReturnLine1 + 4, BackSides, Compressed, LeftMargin, TextWidth, PageMargin,
  LinesPerInch, Binding, PageLines, NewPageByLetter, Phones, Address, Notes, Write
};

// A sheet line of the address book, cut marks and gutters included, must fit the
// 132-column print line.
constexpr int kMostBookColumns = 109;

void draw_prompts(Window& w) {
  w.put(3, 4, "Envelopes/Custom Labels:");
  w.put(3, 30, "Indent Address (0-66):");
  w.put(3, 58, "Lines high (6-66):");
  w.put(5, 4, "Envelopes:");
  w.put(5, 16, "Print Return Address (Y/N):");
  w.put(5, 48, "Indent Address (0-46):");
  w.put(6, 10, "Return Address:");
  w.hline(11);
  w.put(12, 4, "Address Book:");
  w.put(12, 19, "Print pages on back side also (Y/N):");
  w.put(12, 60, "Compressed (Y/N):");
  w.put(14, 6, "Left Margin (0-30):");
  w.put(14, 45, "Text line width (33-54 chars):");
  w.put(16, 6, "Book page margin (0-20):");
  w.put(16, 45, "Print lines per inch (6/8):");
  w.put(18, 6, "Bind pages Left or Center (L/C):");
  w.put(18, 45, "Lines per book page (18-78):");
  w.put(20, 6, "Start new page when 1st letter of name changes (Y/N):");
  w.put(22, 6, "Print:  Phone Numbers (Y/N):");
  w.put(22, 39, "Address (Y/N):");
  w.put(22, 58, "Notes (Y/N):");
}

// With the PDF printer, line 4 (free between the envelopes' two lines) shows the stocks that
// envelopes and custom labels print on, and the keys that choose them.
void draw_stocks(Window& w, const StockChoice& c) {
  const uint8_t key_attr = attr(kYellow, kBlue);
  w.put(4, 4, "F2", key_attr);
  w.put(4, 7, "Envelope: " + pad(c.envelopes.empty() ? "(Lines high)" : c.envelopes, 20));
  w.put(4, 40, "F3", key_attr);
  w.put(4, 43, "Custom labels: " + pad(c.custom.empty() ? "(one a page)" : c.custom, 20));
}

// The book wider than the printer's line at its pitch runs past the paper's edge; as PDF
// it is drawn smaller instead. Said, not refused: the user may know the printer better.
std::string book_width_warning(const SetupRec& set) {
  const int columns = book_line_columns(set), line = book_print_columns(set);
  if (columns <= line) return "";
  const std::string wide = "Book " + std::to_string(columns) + " wide";
  return set.SET_PRTYPE == 5 ? wide + ": PDF scaled down" : wide + ": printer line " + std::to_string(line);
}

auto between(long lo, long hi) {
  return [lo, hi](long v) { return v >= lo && v <= hi; };
}

}  // namespace

void SETUP_2(Session& s) {
  s.setup_file.read(s.set);  // start from what is on file
  s.ACTION = 2;
  s.MEM_MESSAGE = std::string(30, ' ');
  Window w(s.scr, 1, 1, kScreenRows, kScreenCols, attr(kLightCyan, kBlue), Border::Double, "Setup 2", 5);
  draw_prompts(w);
  draw_frame(w);
  const bool pdf = s.set.SET_PRTYPE == 5;
  StockChoice stock = read_stock_choice(s.data_dir);  // the PDF printer's, stored with the setup
  bool stock_edited = false;
  if (pdf) draw_stocks(w, stock);

  SetupRec& set = s.set;
  std::array<std::string, 5> lines = set.SET_RTLINE;  // stored only when the screen completes
  std::string marg = number_text(set.SET_MARG, 2);
  std::string hght = number_text(set.SET_HGHT, 2);
  std::string rtind = number_text(set.SET_RTIND, 2);
  std::string lmarg = number_text(set.SET_BKLMARG, 2);
  std::string txwd = number_text(set.SET_TXWD, 2);
  std::string pmarg = number_text(set.SET_BKPMARG, 2);
  std::string lpi = number_text(set.SET_BKLPI, 1);
  std::string bklines = number_text(set.SET_BKLINES, 2);

  Form f(s, w, "SETUP_2");
  auto number = [&](int row, int col, int width, std::string& text, const char* help = "") {
    f.add({.row = row, .col = col, .width = width, .value = &text, .help = help, .numeric = true});
  };
  auto answer = [&](int row, int col, std::string& value, const char* help = "") {
    f.add({.row = row, .col = col, .width = 1, .value = &value, .upper = true, .help = help});
  };
  f.add_stop();
  number(3, 53, 2, marg, "SET_MARG");
  number(3, 77, 2, hght, "SET_HGHT");
  answer(5, 44, set.SET_RTAD, "SET_RTAD");
  number(5, 71, 2, rtind, "SET_RTAD");
  for (int i = 0; i < 5; ++i)
    f.add({.row = 6 + i, .col = 27, .width = 33, .value = &lines[size_t(i)], .help = "SET_RTAD"});
  answer(12, 56, set.SET_BKBACK);
  answer(12, 78, set.SET_BKCOMP);
  number(14, 26, 2, lmarg);
  number(14, 76, 2, txwd, "SET_TXWD");
  number(16, 31, 2, pmarg);
  number(16, 73, 1, lpi);
  answer(18, 39, set.SET_BKBIND);
  number(18, 74, 2, bklines);
  answer(20, 60, set.SET_BKNEWPG);
  answer(22, 35, set.SET_BKPHONE);
  answer(22, 54, set.SET_BKADDR);
  answer(22, 71, set.SET_BKNOTES);
  f.add_stop();

  auto margins_fit = [&] {
    if (2 * set.SET_TXWD + 2 * set.SET_BKPMARG + set.SET_BKLMARG <= kMostBookColumns) return true;
    s.MEM_MESSAGE = pad("Margins plus Text too big", 30);
    return false;
  };
  auto check = [&](int n) -> bool {
    switch (Stop(n)) {
      case Stop::Indent: return take_number(marg, set.SET_MARG, between(0, 66));
      case Stop::Height: return take_number(hght, set.SET_HGHT, between(6, 66));
      case Stop::ReturnAddress: return one_of(set.SET_RTAD, "YN");
      case Stop::ReturnIndent: return take_number(rtind, set.SET_RTIND, between(0, 46));
      case Stop::LeftMargin: return take_number(lmarg, set.SET_BKLMARG, between(0, 30));
      case Stop::TextWidth: return take_number(txwd, set.SET_TXWD, between(33, 54));
      case Stop::PageMargin:
        return take_number(pmarg, set.SET_BKPMARG, between(0, 20)) && margins_fit();
      case Stop::LinesPerInch:
        return take_number(lpi, set.SET_BKLPI, [](long v) { return v == 6 || v == 8; });
      case Stop::PageLines: return take_number(bklines, set.SET_BKLINES, between(18, 78));
      default: return true;
    }
  };
  f.before_wait = [&] { w.put(2, 35, pad(s.MEM_MESSAGE, 30)); };
  // On the fields of envelopes and custom labels, F2 chooses the envelope and F3 the custom
  // labels' stock, for the PDF printer.
  f.hotkey = [&](int n, Key k) -> Hot {
    const bool envelope_field = Stop(n) >= Stop::Indent && Stop(n) <= Stop::ReturnLine5;
    if (!pdf || !envelope_field || (k.code != K::F2 && k.code != K::F3)) return Hot::Ignored;
    std::string& chosen = k.code == K::F2 ? stock.envelopes : stock.custom;
    const auto picked = k.code == K::F2 ? PICK_ENVELOPE(s, chosen) : PICK_CUSTOM_STOCK(s, chosen);
    if (picked) {
      chosen = *picked;
      stock_edited = true;
      draw_stocks(w, stock);
    }
    return Hot::Handled;
  };
  f.rule = [&](int n, Key k) -> Step {
    if (Stop(n) == Stop::Write) {
      set.SET_RTLINE = lines;
      write_setup(s);
      std::string error;
      if (stock_edited && !write_stock_choice(s.data_dir, stock, error)) fatal_error(s, error);
      return leave();
    }
    if (Stop(n) == Stop::First) return {};
    s.MEM_MESSAGE = std::string(30, ' ');
    if (!check(n)) {
      s.scr.beep();
      return stay();
    }
    if (Stop(n) >= Stop::Compressed && Stop(n) <= Stop::PageMargin)
      s.MEM_MESSAGE = pad(book_width_warning(set), 30);
    // No return address: its indent and lines are passed over, except by Shift+Enter,
    // which checks every field.
    if (Stop(n) == Stop::ReturnAddress && set.SET_RTAD == "N" && k.code != K::ShiftEnter)
      return go_to(Stop::BackSides);
    return {};
  };
  f.run();
}

}  // namespace q
