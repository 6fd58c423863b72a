// The merge form: the kept name, each differing field with the other name's value beside
// it for F2 to take; categories and notes of both joined. Enter at "Press Enter to Merge"
// (or Shift<Enter>) merges; Esc and Shift<Esc> leave with nothing changed.
#include <string>

#include "categories/categories.h"
#include "data/dates.h"
#include "data/session.h"
#include "data/text.h"
#include "match/matcher.h"
#include "platform/clock.h"
#include "store/store.h"
#include "platform/screen.h"
#include "printing/find_dup.h"
#include "ui/form.h"

namespace q {

namespace {

const uint8_t kColour = attr(kWhite, kBlue);
const uint8_t kKeyColour = attr(kYellow, kBlue);
constexpr int kValueCol = 16, kOtherCol = 51, kOtherWidth = 28;

struct Row {
  std::string NameRec::*field;
  const char* label;
  int row;
};
// The fields taken from either side, in the order of the form.
const Row kRows[] = {
    {&NameRec::NAM_TITLE, "Title", 4},      {&NameRec::NAM_FRST, "First Name", 5},
    {&NameRec::NAM_LAST, "Last Name", 6},   {&NameRec::NAM_ADDR1, "Address", 7},
    {&NameRec::NAM_ADDR2, "", 8},           {&NameRec::NAM_ADDR3, "", 9},
    {&NameRec::NAM_CITY, "City", 10},       {&NameRec::NAM_ST, "State", 11},
    {&NameRec::NAM_ZIP, "ZIP", 12},         {&NameRec::NAM_HMPH, "Home Phone", 13},
    {&NameRec::NAM_WKPH, "Work Phone", 14}, {&NameRec::NAM_EXT, "Ext", 15},
    {&NameRec::NAM_SALN, "Salutation", 16},
};
constexpr int kCatsRow = 17, kNotesRow = 19;

// Every code of either name, once, the kept name's first; at most 8.
std::string joined_codes(const std::string& a, const std::string& b) {
  std::string codes;
  for (char c : clip(a) + clip(b))
    if (c != ' ' && codes.find(c) == std::string::npos && codes.size() < 8) codes += c;
  return codes;
}

// Both notes, the kept name's first; the other's only when it says something more.
std::string joined_notes(const std::string& a, const std::string& b) {
  const std::string x = clip(a), y = clip(b);
  if (y.empty() || upper(x).find(upper(y)) != std::string::npos) return x;
  if (x.empty()) return y;
  return x + " " + y;
}

bool is_upper(std::string NameRec::*field) {
  return field == &NameRec::NAM_ST || field == &NameRec::NAM_ZIP;
}

}  // namespace

bool MERGE_NME(Session& s, NameRec& kept, int64_t kept_id, const NameRec& other, int64_t other_id) {
  Window w(s.scr, 1, 1, 25, 80, kColour, Border::Double, "Merge", 4);
  NameRec m = kept;
  m.NAM_CATS = pad(joined_codes(kept.NAM_CATS, other.NAM_CATS), m.NAM_CATS.size());
  m.NAM_CMTS = pad(joined_notes(kept.NAM_CMTS, other.NAM_CMTS), m.NAM_CMTS.size());
  w.put(3, kValueCol, "Kept");
  w.put(3, kOtherCol, "Other (F2 takes it)");
  w.put(kCatsRow, 3, "Categories");
  w.put(kCatsRow, kOtherCol, "(both)");
  w.put(kNotesRow - 1, 3, "Notes (both)");
  w.hline(22);
  w.put(23, 4, "F2", kKeyColour);
  w.put(23, 7, "Take the other's");
  w.put(23, 37, "Shift<Enter>", kKeyColour);
  w.put(23, 50, "Update");
  w.put(23, 61, "Shift<Esc>", kKeyColour);
  w.put(23, 72, "Quit");

  Form form(s, w, "MERGE_NME");
  form.add_stop();
  std::vector<std::string NameRec::*> stop_field{nullptr};  // stop number - 1 -> its field
  int last_name = 0;
  for (const Row& r : kRows) {
    w.put(r.row, 3, r.label);
    const NameField* f = nullptr;
    for (const NameField& nf : kNameFields)
      if (nf.text == r.field) f = &nf;
    if (match::differs(kept, other, *f)) {
      w.put(r.row, kOtherCol - 2, "*");
      w.put(r.row, kOtherCol, pad(cut(clip(other.*r.field), kOtherWidth), kOtherWidth));
    }
    const int stop = form.add({.row = r.row, .col = kValueCol, .width = int(f->width),
                               .value = &(m.*r.field), .upper = is_upper(r.field)});
    if (r.field == &NameRec::NAM_LAST) last_name = stop;
    stop_field.push_back(r.field);
  }
  const int cats = form.add({.row = kCatsRow, .col = kValueCol, .width = 8, .value = &m.NAM_CATS,
                             .upper = true, .help = "NAM_CATS"});
  stop_field.push_back(nullptr);
  form.add({.row = kNotesRow, .col = 15, .width = 64, .value = &m.NAM_CMTS, .lines = 2});
  stop_field.push_back(nullptr);
  const int prompt = form.add({.waits = true});

  std::string note;  // why the last step was refused, until the next one is taken
  form.before_wait = [&] {
    w.put(2, 3, pad(!note.empty() ? note : form.current() == prompt ? "Press Enter to Merge" : "", 40));
  };
  form.hotkey = [&](int n, Key k) {
    if (k.code != K::F2 || !stop_field[size_t(n - 1)]) return Hot::Ignored;
    std::string& v = m.*stop_field[size_t(n - 1)];
    v = pad(other.*stop_field[size_t(n - 1)], v.size());
    return Hot::Handled;
  };
  bool done = false;
  form.rule = [&](int n, Key k) -> Step {
    note.clear();
    if (n == 1) return k.code == K::Esc ? leave() : next();
    if (n == cats) {
      if (!CAT_EDIT(s, m.NAM_CATS)) {  // beeps when a code is no category
        note = clip(s.MEM_MESSAGE);
        return stay();
      }
      return next();
    }
    if (n != prompt) return next();
    if (k.code == K::Esc) return leave();
    if (k.code != K::Enter && k.code != K::ShiftEnter) {
      s.scr.beep();
      return stay();
    }
    if (blank(m.NAM_LAST) || m.NAM_LAST[0] == ' ') {
      s.scr.beep();
      note = "NAME required";
      return go_to(last_name);
    }
    const Now now = s.clock.now();
    m.NAM_UPDT = day_number(now.year, now.month, now.day);
    if (!s.names.merge(kept_id, m, other_id)) {
      s.scr.beep();
      note = "NAMES " + s.names.error();
      return stay();
    }
    done = true;
    return leave();
  };
  form.show();
  form.run();
  if (done) kept = m;
  return done;
}

}  // namespace q
