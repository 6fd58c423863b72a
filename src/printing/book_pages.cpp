// The address book's pages: each selected name as an entry of up to 12 lines, entries kept
// whole on pages of a fixed number of text lines, and the formatting pass that keeps every
// page so that the printing pass can take any page back on its own.
#include <algorithm>

#include "data/session.h"
#include "data/text.h"
#include "data/unicode.h"
#include "platform/cp437.h"
#include "format/compose.h"
#include "printing/book.h"
#include "printing/layout.h"
#include "printing/print_job.h"

namespace q {

namespace {

// The window stands above the middle of the screen, clear of the "Quit this? Y/N" window,
// so that the page count stays in sight while the user decides.
constexpr int kWindowTop = 4, kWindowRows = 7, kWindowCols = 32;
constexpr size_t kStatusWidth = 28, kSecondWidth = 24;
constexpr size_t kNotePiece = 32;  // the notes print as four pieces of 32

// The letter a name files under: its first without accents (Ångström under A).
char first_letter(const NameRec& n) {
  const std::string letter = folded(std::string_view(n.NAM_LAST).substr(0, bytes_of_chars(n.NAM_LAST, 1)));
  return letter.empty() ? ' ' : letter[0];
}

// Fewer than 18 lines per book page (a setup never completed) gives pages of 23 text lines;
// 6 lines of every book page are its frame.
int text_lines_per_page(const SetupRec& set) {
  return set.SET_BKLINES < 18 ? 23 : set.SET_BKLINES - 6;
}

}  // namespace

BookWindow::BookWindow(Session& s)
    : w_(s.scr, kWindowTop, centred_left(kWindowCols), kWindowRows, kWindowCols,
         attr(kBlack, kLightGray), Border::Double) {
  w_.put(6, 8, "Press Esc to Stop");
  w_.show_cursor(false);
}

void BookWindow::status(std::string_view text) { w_.put(3, 3, pad(text, kStatusWidth)); }
void BookWindow::second(std::string_view text) { w_.put(4, 5, pad(text, kSecondWidth)); }

BookPages::BookPages(Session& s, PrintJob& job, BookWindow& window)
    : s_(s),
      job_(job),
      window_(window),
      names_(s, Order::Name),
      page_text_lines_(text_lines_per_page(s.set)),
      text_width_(s.set.SET_TXWD),
      with_phones_(s.set.SET_BKPHONE != "N"),
      with_address_(s.set.SET_BKADDR != "N"),
      with_notes_(s.set.SET_BKNOTES != "N"),
      letter_breaks_(s.set.SET_BKNEWPG == "Y"),
      // A book of names and phones only is a list: dots lead the eye to the phone. Entries
      // of several lines are told apart by separator lines instead.
      leader_(with_address_ || with_notes_ ? ' ' : '.'),
      separate_entries_(with_address_ || with_notes_) {}

bool BookPages::format() {
  if (!kept_pages_.open(error_)) return false;
  for (bool first = true; names_.next(); first = false) {
    if (job_.stopped()) return false;
    lay_out();
    if (first || page_break()) {
      if (!first && !kept_pages_.append(page_, error_)) return false;
      start_page();
    }
    add_entry();
  }
  return page_count_ == 0 || kept_pages_.append(page_, error_);
}

void BookPages::start_page() {
  page_.assign(page_bytes(), ' ');
  page_used_ = 0;
  page_letter_ = first_letter(s_.nam);
  ++page_count_;
  window_.status("Formatting Page: " + std::to_string(page_count_));
}

// The entry's lines go under the page's lines so far, each cut or blank-filled to the text
// width; a line past the page's last is dropped. A page holds code page 437, one byte per
// column, so that its lines keep their places in the page file.
void BookPages::add_entry() {
  const size_t width = size_t(text_width_);
  std::string cp437;
  for (const std::string& l : entry_) {
    if (page_used_ < page_text_lines_) {
      const std::string& bytes = is_ascii(l) ? l : (cp437 = to_cp437(l));
      bytes.copy(page_.data() + size_t(page_used_) * width, std::min(width, bytes.size()));
    }
    ++page_used_;
  }
}

bool BookPages::compose_page(int page, int column) {
  std::string& buffer = page_buffer_[size_t(column - 1)];
  if (page < 1 || page > page_count_) {
    buffer.assign(page_bytes(), ' ');
    return true;
  }
  return kept_pages_.read(off_t(page - 1) * off_t(page_bytes()), page_bytes(), buffer, error_);
}

std::string_view BookPages::line(int column, int n) const {
  const size_t width = size_t(text_width_);
  return std::string_view(page_buffer_[size_t(column - 1)]).substr(size_t(n - 1) * width, width);
}

// The entry of the name in the record buffer: the address block (or only its name line),
// the notes, the phones, and the separator.
void BookPages::lay_out() {
  entry_.clear();
  FMT_LABL(s_.nam, NameStyle::List, block_);
  for (size_t i = 0; i < 5; ++i) {
    const std::string& l = block_[i];
    if (blank(l)) continue;
    entry_.push_back(l);
    if (!with_address_) break;
  }
  if (with_notes_)
    each_note_piece(s_.nam.NAM_CMTS, kNotePiece, [&](std::string_view piece) { entry_.push_back(" ") += piece; });
  if (with_phones_) add_phones();
  if (separate_entries_) entry_.push_back("").assign(size_t(text_width_), '-');
}

// Each phone joins the first line with room for it; the work phone is tried from the first
// line again, so it can share a line with the home phone. Only then does a phone that fitted
// nowhere get a line of its own.
void BookPages::add_phones() {
  const NameRec& n = s_.nam;
  const std::string_view home = clipped(n.NAM_HMPH);
  const std::string work = work_phone(n, " x");
  const bool home_joined = blank(n.NAM_HMPH) || join_phone(" (H) ", home);
  const bool work_joined = blank(n.NAM_WKPH) || join_phone(" (W) ", work);
  if (!home_joined) own_line(" (H) ", home);
  if (!work_joined) own_line(" (W) ", work);
}

// The phone ends exactly at the text width, the gap before it filled with the leader.
bool BookPages::join_phone(std::string_view label, std::string_view phone) {
  for (std::string& line : entry_) {
    const std::string_view kept = clipped(line);
    const size_t need = columns(kept) + label.size() + phone.size();
    if (need > size_t(text_width_)) continue;
    line.resize(kept.size());
    line.append(size_t(text_width_) - need, leader_);
    line += label;
    line += phone;
    return true;
  }
  return false;
}

// A phone on a line of its own is right-aligned with blanks, never with the leader.
void BookPages::own_line(std::string_view label, std::string_view phone) {
  const size_t need = label.size() + phone.size();
  std::string& line = entry_.push_back("");
  line.append(size_t(text_width_) - std::min(need, size_t(text_width_)), ' ');
  line += label;
  line += phone;
}

// Whether the current entry opens a new page. An entry is never split; without separator
// lines it also leaves one line free below it, so the last line of such a page stays blank.
bool BookPages::page_break() const {
  const int filled = page_used_ + int(entry_.size());
  if (filled > page_text_lines_) return true;
  if (!separate_entries_ && filled + 1 > page_text_lines_) return true;
  return letter_breaks_ && first_letter(s_.nam) != page_letter_;
}

}  // namespace q
