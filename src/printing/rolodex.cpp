#include "printing/rolodex.h"

#include <string>
#include <string_view>
#include <vector>

#include "data/session.h"
#include "data/text.h"
#include "format/compose.h"
#include "printing/layout.h"
#include "printing/print_job.h"
#include "store/selection.h"

namespace q {

namespace {

constexpr size_t kLineWidth = 45;
constexpr size_t kPhoneLineWidth = 47;  // the large card's work and home numbers side by side
constexpr size_t kNotePiece = 32;
constexpr int kNoControlStrings = 0;
constexpr size_t kTextIndent = 10;  // the phone lines of the small card and the notes

struct Card {
  int lines;
  size_t address_indent;
  bool large;
};

Card card_for(CardSize size) { return size == CardSize::Large ? Card{18, 9, true} : Card{13, 3, false}; }

// "(W) 555-1234 x12", blank-padded to 26; empty without a work number.
std::string work_text(const NameRec& n) {
  if (blank(n.NAM_WKPH)) return std::string(26, ' ');
  return pad("(W) " + work_phone(n, " x"), 26);
}

// "(H) " and the whole home number, 19 wide; empty without a home number.
std::string home_text(const NameRec& n) {
  if (blank(n.NAM_HMPH)) return std::string(19, ' ');
  return "(H) " + n.NAM_HMPH;
}

// The cards being printed: each line is a block of its own (made in the one line kept for
// it, a blank line framed once), and each card counts them so that it can be completed to
// its full length.
class CardLines {
 public:
  explicit CardLines(PrintJob& job)
      : job_(job), blank_line_(job.frame(std::vector<std::string>{std::string(kLineWidth, ' ')})) {}
  void start_card() { used_ = 0; }
  void blank_line() {
    job_.block_framed(blank_line_);
    ++used_;
  }
  void line(std::string_view text, size_t width) { indented(0, text, width); }
  void indented(size_t indent, std::string_view text, size_t width = kLineWidth) {
    printed_[0].assign(width, ' ');
    put(printed_[0], indent, text);
    job_.block(printed_);
    ++used_;
  }
  void fill_to(int lines) {
    while (used_ < lines) blank_line();
  }

 private:
  PrintJob& job_;
  FramedBlock blank_line_;
  std::vector<std::string> printed_{1};
  int used_ = 0;
};

void print_card(CardLines& out, const NameRec& n, AddressBlock& block, const Card& card) {
  out.start_card();
  out.blank_line();
  FMT_LABL(n, NameStyle::List, block);
  for (size_t i = 0; i < 5; ++i)
    if (!blank(block[i])) out.indented(card.address_indent, block[i]);
  out.blank_line();
  if (!blank(n.NAM_WKPH) || !blank(n.NAM_HMPH)) {
    if (card.large) {
      out.line("  " + work_text(n) + home_text(n), kPhoneLineWidth);
      out.blank_line();
    } else {
      out.indented(kTextIndent, home_text(n));
      out.indented(kTextIndent, work_text(n));
    }
  }
  if (card.large)
    for (const std::string& piece : note_pieces(n, kNotePiece)) out.indented(kTextIndent, piece);
  out.fill_to(card.lines);
}

}  // namespace

void ROLODEX(Session& s, CardSize size) {
  const Card card = card_for(size);
  Selection names(s, Order::Name);
  PrintJob job(s, Framing::List, kNoControlStrings, card_stock(card.large));
  CardLines out(job);
  AddressBlock block;
  while (names.next() && !job.stopped()) print_card(out, s.nam, block, card);
  job.close();
}

}  // namespace q
