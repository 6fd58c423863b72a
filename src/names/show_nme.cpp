// The names browse: a page of 17 names over the store in name or ZIP order, with
// find-by-typing. All-names mode moves freely, a step or two of the index per key; category
// mode reads forward only and polls for Esc while it passes over names of other categories.
// All-names mode also searches every field (Ctrl+F or F4) and then moves, just as freely, over
// the names that match until Esc brings back all names.
//
// Each key's reads run in one read transaction of the names file, let go before the browse
// waits for the next key or hands over to anything that writes or waits for the user.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "categories/categories.h"
#include "data/cattbl.h"
#include "data/session.h"
#include "data/text.h"
#include "data/unicode.h"
#include "platform/cp437.h"
#include "format/compose.h"
#include "dialing/autodial.h"
#include "printing/envelope.h"
#include "printing/labels.h"
#include "names/name_list.h"
#include "names/names.h"
#include "store/names_search.h"
#include "store/store.h"
#include "platform/screen.h"
#include "store/text_search.h"
#include "store/setup_file.h"
#include "ui/confirm.h"
#include "ui/form.h"
#include "ui/help_window.h"
#include "categories/parms.h"

namespace q {

namespace {

constexpr int kPage = 17;
constexpr int kListTop = 5;  // screen row of list row 1
constexpr int kFindCol = 9;
constexpr size_t kFindMax = 10;
constexpr int kListCol = 2, kListWidth = 78;
// The search line, on the free row under the list: the prompt, then what was searched.
constexpr int kSearchRow = 22;
constexpr int kQueryCol = 11, kQueryWidth = 40;
constexpr int kSearchNoteCol = 53, kSearchNoteWidth = 26;
// How often the wait for the search shows its progress and looks for Esc.
constexpr int kPrepareStepMs = 100;

// One filled row: the record and the upper-cased key fields it was read with.
struct Entry {
  int64_t ptr;
  std::string last17, frst5, zip;
};

Entry entry_of(const NameRec& r, int64_t ptr) {
  return {ptr, upper(r.NAM_LAST17()), upper(r.NAM_FRST5()), upper(r.NAM_ZIP)};
}

std::string list_name(const NameRec& r) {
  if (!blank(r.NAM_TITLE)) return clip(r.NAM_LAST) + ", " + clip(r.NAM_TITLE) + " " + r.NAM_FRST;
  if (!blank(r.NAM_FRST5())) return clip(r.NAM_LAST) + ", " + r.NAM_FRST;
  return r.NAM_LAST;
}

// The 78 columns of a list row, from screen column 2.
std::string row_text(const NameRec& r, bool address_view) {
  // Built left to right: a column is not a byte once a name holds more than ASCII.
  std::string row;
  size_t filled = 0;  // columns
  auto place = [&](int col, const std::string& text, size_t width) {
    row.append(size_t(col - kListCol) - filled, ' ');
    row += pad(text, width);
    filled = size_t(col - kListCol) + width;
  };
  place(3, list_name(r), 28);
  place(33, address_view ? r.NAM_ADDR1 : right(work_phone(r, "x"), 20), 20);
  place(55, address_view ? r.NAM_CITY : right(clip(r.NAM_HMPH), 15), 15);
  place(71, r.NAM_ST, 2);
  place(74, r.NAM_ZIP, 5);
  row.append(kListWidth - filled, ' ');
  return row;
}

class Browse {
 public:
  Browse(Session& s, Window& w)
      : s_(s), w_(w), category_mode_(s.MEM_BROWSE == 2), entry_action_(s.ACTION) {}
  // Every other procedure sees all names again.
  ~Browse() {
    if (category_mode_) s_.names.set_category(' ');
  }
  Browse(const Browse&) = delete;
  Browse& operator=(const Browse&) = delete;

  void run() {
    set_status(s_, "");
    draw_frame();
    reading_.emplace(s_.names);
    set_order();
    fill_page();
    while (!quit_) {
      s_.ACTION = entry_action_;
      target_ = 0;
      show_top_lines();
      if (page_.empty() && found_) {  // the matches after a name that no longer matches
        last_page();
        continue;
      }
      if (page_.empty()) {
        // A list empty because the file could not be read is not an empty file.
        if (read_failed_ || !add_to_empty_list()) return;
        continue;
      }
      show_bar();
      w_.cursor(2, kFindCol + int(columns(find_)));
      w_.show_cursor(true);
      reading_.reset();  // nothing is held while the user thinks
      const std::optional<Key> k =
          read_key(s_, "SH_NAMES", [this] { return s_.names.changed_elsewhere(); });
      reading_.emplace(s_.names);
      if (!k) show_changes();
      else if (!act(*k)) return;
    }
  }

 private:
  bool address_view() const { return s_.set.SET_VIEW == 1; }
  int filled() const { return int(page_.size()); }
  NameList& list() { return found_ ? static_cast<NameList&>(*found_) : s_.names; }

  // Something that writes or waits for the user runs outside the key's read transaction.
  // The procedures it calls see every name (a category's removal walks them all); the
  // category view takes its category back after.
  template <class F>
  void unlocked(F&& f) {
    reading_.reset();
    if (category_mode_) s_.names.set_category(' ');
    f();
    if (category_mode_) {
      s_.names.set_category(s_.set.SET_CAT[0]);
      return_to_last_row();
    }
    reading_.emplace(s_.names);
  }

  // --- the screen -------------------------------------------------------------------

  void draw_frame() {
    const std::string arrows = std::string(glyph::kDown) + glyph::kUp;
    const std::string enter = glyph::kEnter;
    w_.put(2, 3, "Find:");
    w_.hline(3);
    w_.put(23, 3, "Ins");
    w_.put(23, 7, "Add");
    w_.put(23, 16, arrows);
    w_.put(23, 19, "Select");
    w_.put(23, 27, "Home");
    w_.put(23, 32, "Top");
    w_.put(23, 40, "Del");
    w_.put(23, 44, "Delete");
    w_.put(23, 55, enter);
    w_.put(23, 58, "Change");
    w_.put(23, 70, "PgDn/PgUp");
    w_.put(24, 3, "F2");
    w_.put(24, 6, "Envelope");
    w_.put(24, 16, "F3");
    w_.put(24, 19, "Label");
    w_.put(24, 27, "F7");
    w_.put(24, 40, "F8");
    // Where a view shows F9, the list of all names shows its search.
    w_.put(24, 55, category_mode_ ? "F9" : "F4");
    w_.put(24, 58, category_mode_ ? "Initialize" : "Search");
    w_.put(24, 70, "F10");
    w_.put(24, 74, "Dial");
    w_.put(4, 71, "ST");
    w_.put(4, 75, "ZIP");
    draw_view_headings();
  }

  void draw_view_headings() {
    const bool a = address_view();
    w_.put(4, 35, a ? pad("Address", 18) : right("Work Phone", 18));
    w_.put(4, 56, a ? pad("City", 13) : right("Home Phone", 13));
    w_.put(24, 30, pad(a ? "Phones" : "Address", 7));
  }

  void show_find() { w_.put(2, kFindCol, pad(find_, kFindMax)); }

  // Row 2's status and view, and row 4's count or category, before every key.
  void show_top_lines() {
    w_.put(2, 50, pad(s_.MEM_STATUS, 30));
    if (category_mode_) {
      w_.put(2, 38, pad("View: " + s_.set.SET_CAT, 7));
      w_.put(4, 2, pad("(" + clip(category_description(s_.CATTBL, s_.set.SET_CAT[0])) + ")", 32));
    } else if (found_) {
      w_.put(2, 38, pad("Search", 7));
      w_.put(4, 2, pad(right(std::to_string(found_->count()), 7) + " names match", 32));
    } else {
      w_.put(2, 38, pad("Names", 7));
      w_.put(4, 2, pad(right(std::to_string(s_.names.count()), 7) + " names on file", 32));
    }
  }

  void draw_row(int row, const NameRec& r) {
    w_.put(kListTop + row - 1, kListCol, row_text(r, address_view()));
  }

  void blank_rows_from(int row) {
    for (int r = row; r <= kPage; ++r) w_.clear_row(kListTop + r - 1, kListCol, kListWidth);
  }

  // Scrolling moves the bar with the rows, so every row is set afresh.
  void show_bar() {
    for (int r = 1; r <= kPage; ++r) w_.bar(kListTop + r - 1, kListCol, kListWidth, r == bar_);
  }

  // --- reading the list -------------------------------------------------------------

  // Name order starts at the top; ZIP order starts at the first name with a ZIP, so the
  // names without one lie above the top and are reached only by moving up.
  // The category view pages through the store's index of its category, so a rare code costs
  // no more than a common one.
  void set_order() {
    list().set_order(zip_order_ ? Order::Zip : Order::Name);
    if (category_mode_) s_.names.set_category(s_.set.SET_CAT[0]);
    if (zip_order_) {
      NameRec past_blank_zips;
      past_blank_zips.NAM_LAST = pad(std::string(17, '\xff'), 33);
      past_blank_zips.NAM_FRST = pad(std::string(5, '\xff'), 20);
      list().seek(past_blank_zips);
    }
    w_.put(2, 22, pad(zip_order_ ? "(ZIP Order)" : "(Name Order)", 12));
    w_.put(24, 43, pad(zip_order_ ? "Name Order" : "ZIP Order", 10));
  }

  // The next name of the list into r; false at the end, or when the user stopped a
  // category scan (quit_).
  // The category view looks for Esc at every step of its scan, the end of the list
  // included, so a key typed while it reads is taken as it always was.
  bool next_name(NameRec& r) {
    for (;;) {
      const bool read = list().next(r);
      if (!category_mode_) return read;
      if (ESC_CHEK(s_)) {
        quit_ = true;
        return false;
      }
      if (!read) return false;
      if (in_category(r, s_.set.SET_CAT[0])) return true;
    }
  }

  // One record back, so that the next read takes the record the position stood on.
  void step_back() {
    if (list().skip(-1) == 0) list().top();
  }

  // Back n records from the record the position stands on, or to the top when fewer precede.
  void step_back_or_top(int n) {
    if (list().skip(-n) < n) list().top();
  }

  // The 17 names from the position on; the bar goes to the target's row when it is on the
  // page, else keeps its row.
  void fill_page() {
    int bar = bar_;
    page_.clear();
    NameRec r;
    while (filled() < kPage && next_name(r)) {
      page_.push_back(entry_of(r, list().pointer()));
      draw_row(filled(), r);
      if (page_.back().ptr == target_) bar = filled();
    }
    bar_ = std::clamp(bar, 1, std::max(filled(), 1));
    s_.nam.clear();
    blank_rows_from(filled() + 1);
    // A page cut short by a damaged file must not pass for the end of the names.
    read_failed_ = !s_.names.error().empty();
    if (read_failed_) fatal_error(s_, s_.names.error());
  }

  // The last 17 names of the list.
  void last_page() {
    list().bottom();
    step_back_or_top(kPage + 1);
    fill_page();
  }

  // The position goes back to the last row's record after a move that read elsewhere.
  void return_to_last_row() {
    NameRec r;
    if (!page_.empty()) list().get(page_.back().ptr, r);
  }

  void read_selected() { list().get(page_[size_t(bar_ - 1)].ptr, s_.nam); }

  // Before the first name whose key is at or after the key a page entry was read with.
  void seek_entry(const Entry& e) {
    NameRec probe;
    probe.NAM_LAST = pad(e.last17, 33);
    probe.NAM_FRST = pad(e.frst5, 20);
    probe.NAM_ZIP = e.zip;
    list().seek(probe);
  }

  // --- keys -------------------------------------------------------------------------

  void clear_find() {
    find_.clear();
    find_changed_ = false;
    show_find();
  }

  void type_find(char32_t c) {
    if (columns(find_) + size_t(char_columns(c)) <= kFindMax) append_utf8(find_, c);
    else s_.scr.beep();
    find_changed_ = true;
    bar_ = 1;
    show_find();
  }

  void backspace_find() {
    find_.resize(last_char_start(find_));
    find_changed_ = true;
    bar_ = 1;
    show_find();
  }

  // Returns false when the browse is to be left.
  bool act(Key k) {
    if (k.code == K::Char) {
      type_find(k.ch);
      return true;
    }
    if (k.code == K::Backspace) {
      backspace_find();
      return true;
    }
    const bool moves_bar = k.code == K::Up || k.code == K::Down || k.code == K::Home || k.code == K::End;
    const bool enter_on_top = k.code == K::Enter && bar_ == 1;
    if (enter_on_top && find_changed_ && !find_.empty()) {
      find();
      return true;
    }
    if (!moves_bar) clear_find();
    switch (k.code) {
      case K::Up: up(); break;
      case K::Down: down(); break;
      case K::Home: bar_ = 1; break;
      case K::End: bar_ = filled(); break;
      case K::PgDn: page_down(); break;
      case K::PgUp: if (!category_mode_) page_up(); break;
      case K::CtrlPgUp: to_top(); break;
      case K::CtrlPgDn: to_end(); break;
      case K::Ins: add(); break;
      case K::Enter:
      case K::ShiftEnter: change(); break;
      case K::Del: remove(); break;
      case K::F2: print_selected(ENVELOPE); break;
      case K::F3: print_selected(PRT_LBLS); break;
      case K::CtrlF:
      case K::F4: if (!category_mode_) search(); break;
      case K::F6: unlocked([&] { SHOW_CAT(s_); }); break;
      case K::F7: switch_view(); break;
      case K::F8: switch_order(); break;
      case K::F9: if (category_mode_) choose_category(); break;
      case K::F10: dial(); break;
      case K::Esc:
        if (!found_) return false;
        back_to_all_names();
        break;
      case K::ShiftEsc: return false;
      default: break;
    }
    return !quit_;
  }

  void find() {
    NameRec probe;
    if (zip_order_) probe.NAM_ZIP = pad(find_, name_width(&NameRec::NAM_ZIP));
    else probe.NAM_LAST = pad(clip(find_), name_width(&NameRec::NAM_LAST));
    list().seek(probe);
    NameRec r;
    if (!list().next(r)) {  // beyond the last name: the last name
      list().bottom();
      list().prev(r);
    }
    target_ = list().pointer();
    step_back();
    fill_page();
    find_changed_ = false;
  }

  void up() {
    if (bar_ > 1) {
      --bar_;
      return;
    }
    if (category_mode_) return;
    NameRec r;
    list().get(page_.front().ptr, r);
    if (list().prev(r)) {
      w_.scroll(kListTop, kListCol, kPage, kListWidth, -1);
      draw_row(1, r);
      page_.insert(page_.begin(), entry_of(r, list().pointer()));
      if (filled() > kPage) page_.pop_back();
    }
    return_to_last_row();
  }

  void down() {
    if (bar_ < filled()) {
      ++bar_;
      return;
    }
    if (filled() < kPage) return;
    NameRec r;
    if (!next_name(r)) return;
    w_.scroll(kListTop, kListCol, kPage, kListWidth, 1);
    draw_row(kPage, r);
    page_.erase(page_.begin());
    page_.push_back(entry_of(r, list().pointer()));
  }

  void page_down() {
    NameRec r;
    if (!next_name(r)) {
      bar_ = filled();
      return;
    }
    step_back();
    fill_page();
  }

  void page_up() {
    NameRec r;
    list().get(page_.front().ptr, r);
    // The page before ends just above the first row: 17 names back from the one before it.
    const int moved = list().skip(-(kPage + 1));
    if (moved == 0) {
      bar_ = 1;
      return_to_last_row();
      return;
    }
    if (moved < kPage + 1) list().top();
    fill_page();
  }

  void to_top() {
    set_order();
    bar_ = 1;
    fill_page();
  }

  void to_end() {
    bar_ = filled();
    if (category_mode_ || list().eof()) return;
    last_page();
  }

  // Runs the name form, refused at once where nothing may be written; true when it stored.
  // While matches are shown they are then looked for again, so that the list shows what
  // matches now; when nothing does any more, all names come back.
  bool form(int action) {
    bool refused = false;
    s_.ACTION = action;
    unlocked([&] {
      refused = refused_read_only(s_);
      if (!refused) UPDT_NME(s_);
    });
    const bool stored = !refused && s_.ACTION == 0;
    if (stored && found_ && !search_again()) leave_search();
    return stored;
  }

  // Another program stored names: the page again from the key of the name that headed it,
  // the bar on the same name, or on the row where it stood when that name went; the matches
  // of a search are looked for again.
  void show_changes() {
    const Entry top = page_.front();
    target_ = page_[size_t(bar_ - 1)].ptr;
    if (found_ && !search_again()) leave_search();
    seek_entry(top);
    fill_page();
  }

  // After a form stored a name: the page from that name's key, the bar on the name.
  void refill_at(int64_t ptr) {
    target_ = ptr;
    list().seek(s_.nam);
    fill_page();
  }

  void add() {
    s_.nam.clear();
    if (form(1)) refill_at(s_.names.pointer());
    else return_to_last_row();
  }

  void change() {
    const int64_t ptr = page_[size_t(bar_ - 1)].ptr;
    read_selected();
    if (form(2)) refill_at(ptr);
    else return_to_last_row();
  }

  // The page is rebuilt from the name that headed it, or from the one that followed it
  // when that was the name deleted.
  void remove() {
    const Entry top = page_.front();
    read_selected();
    if (!form(3)) {
      return_to_last_row();
      return;
    }
    seek_entry(top);
    fill_page();
  }

  // F2 and F3: the envelope or label of the name under the bar.
  void print_selected(void (*job)(Session&, PrtMode)) {
    read_selected();
    unlocked([&] { job(s_, PrtMode::OneName); });
    return_to_last_row();
  }

  void dial() {
    read_selected();
    unlocked([&] { AUTODIAL(s_); });
    return_to_last_row();
  }

  // An empty list opens the add form; declining it leaves the browse.
  bool add_to_empty_list() {
    s_.nam.clear();
    if (!form(1)) return false;
    target_ = s_.names.pointer();
    set_order();
    fill_page();
    return !quit_;
  }

  // The view is kept in SETUP.DAT so that the next browse opens with it. The write's result
  // is deliberately not checked, unlike every other setup write: a view that could not be
  // kept is no reason to stop, and the browse shows the new view all the same.
  void switch_view() {
    s_.setup_file.read(s_.set);
    s_.set.SET_VIEW = address_view() ? 0 : 1;
    s_.setup_file.write(s_.set);
    draw_view_headings();
    if (category_mode_) {
      set_order();
      bar_ = 1;
    } else {
      NameRec r;
      list().get(page_.front().ptr, r);
      step_back();
    }
    fill_page();
  }

  void switch_order() {
    zip_order_ = !zip_order_;
    set_order();
    bar_ = 1;
    fill_page();
  }

  void choose_category() {
    const std::string before = s_.set.SET_CAT;
    unlocked([&] { PARMS(s_); });
    s_.setup_file.read(s_.set);
    if (s_.set.SET_CAT == before) return;
    set_order();
    bar_ = 1;
    fill_page();
  }

  // --- search -----------------------------------------------------------------------

  // Made, and read in the background, when the user first asks for a search; the query is
  // typed meanwhile.
  NamesSearch& search_engine() {
    if (!s_.search) s_.search = std::make_shared<NamesSearch>(s_.names);
    s_.search->start_loading();
    return *s_.search;
  }

  // Ctrl+F or F4: the "Search:" prompt; the names that match then make the list, from the
  // top. Esc in the prompt leaves the list as it was.
  void search() {
    NamesSearch& engine = search_engine();
    std::unique_ptr<MatchList> matches;
    unlocked([&] { matches = ask_search(engine); });
    if (!matches) {
      return_to_last_row();
      return;
    }
    found_ = std::move(matches);
    show_search_line();
    to_top();
  }

  std::unique_ptr<MatchList> ask_search(NamesSearch& engine) {
    Window line(s_.scr, kSearchRow, kListCol, 1, kListWidth, w_.colour());
    line.put(1, 2, "Search:");
    std::string query(kQueryWidth, ' ');
    std::unique_ptr<MatchList> matches;
    Form f(s_, line, "SEARCH");
    f.add_stop();
    f.add(Field{.row = 1, .col = kQueryCol - kListCol + 1, .width = kQueryWidth, .value = &query});
    f.rule = [&](int n, Key k) -> Step {
      if (n == 1 || (k.code != K::Enter && k.code != K::ShiftEnter)) return n == 1 ? Step{} : stay();
      note("");
      if (query_words(query).empty() || !prepared()) return stay();
      auto m = std::make_unique<MatchList>(s_.names, engine, clip(query));
      if (m->count() == 0) {
        s_.scr.beep();
        note("No names match");
        return stay();
      }
      matches = std::move(m);
      return leave();
    };
    f.run();
    return matches;
  }

  // Waits until the search can answer, with "Preparing search..." and how far the names have
  // been read; the Esc check stops the wait. False when stopped, or when the names could not
  // be read (the note says why).
  bool prepared() {
    NamesSearch& engine = search_engine();
    while (!engine.ready()) {
      if (!engine.error().empty()) {
        s_.scr.beep();
        note(engine.error());
        return false;
      }
      note("Preparing search... " + std::to_string(engine.wait(kPrepareStepMs)) + "%");
      if (ESC_CHEK(s_)) {
        note("");
        return false;
      }
    }
    note("");
    return true;
  }

  // The note at the end of the search line: no match, the progress of a load, an error.
  void note(const std::string& text) { w_.put(kSearchRow, kSearchNoteCol, pad(text, kSearchNoteWidth)); }

  // What was searched stays on the search line while its matches are shown.
  void show_search_line() {
    w_.clear_row(kSearchRow, kListCol, kListWidth);
    w_.put(kSearchRow, 3, "Search:");
    w_.put(kSearchRow, kQueryCol, pad(found_->query(), kQueryWidth));
  }

  bool search_again() {
    if (!prepared()) return false;
    found_->refresh();
    return found_->count() > 0;
  }

  // The list of all names again, in the same order, its position left to the caller.
  void leave_search() {
    found_.reset();
    w_.clear_row(kSearchRow, kListCol, kListWidth);
    s_.names.set_order(zip_order_ ? Order::Zip : Order::Name);
  }

  // Esc from the matches: all names, the page from the name under the bar, the bar on it.
  void back_to_all_names() {
    const Entry at = page_[size_t(bar_ - 1)];
    leave_search();
    target_ = at.ptr;
    seek_entry(at);
    fill_page();
  }

  Session& s_;
  Window& w_;
  const bool category_mode_;
  const int entry_action_;
  std::unique_ptr<MatchList> found_;  // while a search's matches are shown
  std::optional<NamesStore::ReadRun> reading_;
  bool zip_order_ = false;
  std::vector<Entry> page_;
  int bar_ = 1;
  std::string find_;
  bool find_changed_ = false;
  int64_t target_ = 0;
  bool quit_ = false;  // "Y" to a quit check during a category scan
  bool read_failed_ = false;  // the last page ended on a read error, not at the end
};

}  // namespace

void SHOW_NME(Session& s) {
  Window w(s.scr, 1, 1, kScreenRows, kScreenCols, attr(kWhite, kBlue), Border::Double);
  Browse(s, w).run();
}

}  // namespace q
