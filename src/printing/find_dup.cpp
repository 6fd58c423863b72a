// The duplicate finder's window: both entries side by side, the differing fields marked.
#include "printing/find_dup.h"

#include <algorithm>
#include <set>
#include <utility>

#include "data/dates.h"
#include "data/session.h"
#include "data/text.h"
#include "store/store.h"
#include "platform/screen.h"
#include "store/selection.h"
#include "ui/help_window.h"

namespace q {

namespace {

constexpr int kRows = 25, kCols = 80;
constexpr int kLabelCol = 3, kLeftCol = 16, kRightCol = 49, kValueWidth = 31;
const uint8_t kColour = attr(kWhite, kBlue);
const uint8_t kKeyColour = attr(kYellow, kBlue);
const uint8_t kDiffColour = attr(kBlack, kCyan);

// The fields as the window shows them: a label, and a row from line 5 on.
const char* const kLabels[] = {"Title",       "First Name", "Last Name",  "Address",
                               "",            "",           "City",       "State",
                               "ZIP",         "Home Phone", "Work Phone", "Ext",
                               "Salutation",  "Categories", "Last Update", "Notes"};
static_assert(std::size(kLabels) == kNameFields.size());
constexpr int kFirstFieldRow = 5;

std::string shown(const NameRec& r, const NameField& f) {
  if (f.text) return clip(r.*f.text);
  const int32_t d = r.*f.date;
  return mmddyy(d);
}

const char* level_name(match::Level l) { return l == match::Level::Person ? "Person" : "Household"; }

void draw_frame(Window& w) {
  for (size_t i = 0; i < kNameFields.size(); ++i)
    w.put(kFirstFieldRow + int(i), kLabelCol, kLabels[i]);
  w.hline(22);
  w.put(23, 3, "L", kKeyColour);
  w.put(23, 5, "Merge, keep left");
  w.put(23, 25, "R", kKeyColour);
  w.put(23, 27, "Merge, keep right");
  w.put(23, 48, "N", kKeyColour);
  w.put(23, 50, "Not the same");
  w.put(23, 66, "S", kKeyColour);
  w.put(23, 68, "Skip");
  w.put(24, 3, "F5", kKeyColour);
  w.put(24, 6, "Person / Household");
  w.put(24, 66, "Esc", kKeyColour);
  w.put(24, 70, "Quit");
}

void show_pair(Window& w, const LikelyPairs& lp, size_t at, match::Level level) {
  const match::Pair& p = lp.pairs[at];
  const NameRec& a = lp.names[p.a];
  const NameRec& b = lp.names[p.b];
  w.put(2, 3, pad("Pair " + std::to_string(at + 1) + " of " + std::to_string(lp.pairs.size()), 20));
  w.put(2, 26, pad("Score: " + std::to_string(p.score), 12));
  w.put(2, 52, pad(std::string("Level: ") + level_name(level), 17));
  w.put(4, kLeftCol, pad("Left", kValueWidth));
  w.put(4, kRightCol, pad("Right", kValueWidth));
  for (size_t i = 0; i < kNameFields.size(); ++i) {
    const NameField& f = kNameFields[i];
    const bool differs = match::differs(a, b, f);
    const int row = kFirstFieldRow + int(i);
    w.put(row, kLabelCol - 1, differs ? "*" : " ");
    const uint8_t colour = differs ? kDiffColour : kColour;
    w.put(row, kLeftCol, pad(shown(a, f), kValueWidth), colour);
    w.put(row, kRightCol, pad(shown(b, f), kValueWidth), colour);
  }
}

void say(Window& w, const std::string& text) { w.put(2, 3, pad(text, 75)); }

// After a merge the deleted name's pairs are gone and the kept name shows as merged.
void merged(LikelyPairs& lp, size_t kept, size_t gone, const NameRec& now, size_t from) {
  lp.names[kept] = now;
  lp.pairs.erase(std::remove_if(lp.pairs.begin() + std::ptrdiff_t(from), lp.pairs.end(),
                                [&](const match::Pair& p) { return p.a == gone || p.b == gone; }),
                 lp.pairs.end());
}

}  // namespace

LikelyPairs find_likely_pairs(Session& s, match::Level level) {
  LikelyPairs lp;
  {
    Selection sel(s, Order::Name);
    while (sel.next()) {
      lp.ids.push_back(sel.pointer());
      lp.names.push_back(s.nam);
    }
  }
  if (!s.names.error().empty()) {
    lp.error = s.names.error();
    return lp;
  }
  std::vector<std::pair<int64_t, int64_t>> marked;
  if (!s.names.not_same(marked)) {
    lp.error = s.names.error();
    return lp;
  }
  const std::set<std::pair<int64_t, int64_t>> not_same(marked.begin(), marked.end());
  lp.pairs = match::find_pairs(lp.names, level);
  std::erase_if(lp.pairs, [&](const match::Pair& p) {
    const int64_t x = lp.ids[p.a], y = lp.ids[p.b];
    return not_same.contains({std::min(x, y), std::max(x, y)});
  });
  return lp;
}

void FIND_DUP(Session& s) {
  Window w(s.scr, 1, 1, kRows, kCols, kColour, Border::Double, "Find Duplicates", 4);
  s.scr.show_cursor(false);
  draw_frame(w);
  match::Level level = match::Level::Person;
  int merges = 0;
  for (;;) {
    say(w, "Searching...");
    LikelyPairs lp = find_likely_pairs(s, level);
    if (!lp.error.empty()) {
      s.scr.beep();
      set_status(s, "NAMES " + lp.error);
      return;
    }
    bool again = false;
    for (size_t at = 0; at < lp.pairs.size() && !again;) {
      show_pair(w, lp, at, level);
      const Key k = read_key(s, "FIND_DUP");
      const match::Pair p = lp.pairs[at];
      const char c = typed_letter(k);
      if (k.code == K::Esc || k.code == K::ShiftEsc) {
        set_status(s, std::to_string(merges) + (merges == 1 ? " pair merged" : " pairs merged"));
        return;
      } else if (k.code == K::F5) {
        level = level == match::Level::Person ? match::Level::Household : match::Level::Person;
        again = true;
      } else if (c == 'L' || c == 'R') {
        const size_t keep = c == 'L' ? p.a : p.b, gone = c == 'L' ? p.b : p.a;
        NameRec now = lp.names[keep];
        if (MERGE_NME(s, now, lp.ids[keep], lp.names[gone], lp.ids[gone])) {
          ++merges;
          merged(lp, keep, gone, now, at + 1);
          ++at;
        }
      } else if (c == 'N') {
        if (!s.names.mark_not_same(lp.ids[p.a], lp.ids[p.b])) {
          s.scr.beep();
          say(w, "NAMES " + s.names.error());
          read_key(s, "FIND_DUP");
        }
        ++at;
      } else if (c == 'S') {
        ++at;
      } else {
        s.scr.beep();
      }
    }
    if (again) continue;
    for (int row = 4; row < 22; ++row) w.clear_row(row, 2, kCols - 2);
    say(w, lp.pairs.empty() ? "No likely duplicates found.  Press any key."
                            : "No more pairs.  Press any key.");
    const Key k = read_key(s, "FIND_DUP");
    if (k.code == K::F5) {
      level = level == match::Level::Person ? match::Level::Household : match::Level::Person;
      draw_frame(w);
      continue;
    }
    set_status(s, std::to_string(merges) + (merges == 1 ? " pair merged" : " pairs merged"));
    return;
  }
}

}  // namespace q
