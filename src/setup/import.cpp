// IMPORT: a name added for every line of IMPORT.FIL that has a last name, in the current
// category when one is chosen. The names are stored in groups of kImportGroup lines, so a
// stop or a crash keeps every group already stored, whole.
#include <optional>

#include "data/dates.h"
#include "data/session.h"
#include "data/text.h"
#include "platform/cats_store.h"
#include "platform/clock.h"
#include "platform/names_store.h"
#include "platform/screen.h"
#include "platform/text_file.h"
#include "setup/exchange.h"
#include "ui/confirm.h"

namespace q {

namespace {

// The names are stored in groups, one transaction each: a group is on file whole or not at
// all, whatever stops the program, and a million names do not cost a million commits.
class ImportGroups {
 public:
  explicit ImportGroups(NamesStore& names) : names_(names) {}
  // Opens a group if none is open; false with the store's error text when that fails.
  bool ensure_open() {
    if (!group_) {
      group_.emplace(names_);
      lines_ = 0;
      if (!names_.error().empty()) return fail(names_.error());
    }
    return true;
  }
  // Counts a line taken into the open group; a full group is stored.
  bool line_done() { return ++lines_ < kImportGroup || commit(); }
  // Stores the open group; false with error() when that failed.
  bool commit() {
    bool ok = !group_ || group_->commit() || fail(names_.error());
    group_.reset();
    return ok;
  }
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& e) {
    error_ = e;
    group_.reset();
    return false;
  }
  NamesStore& names_;
  std::optional<NamesStore::Batch> group_;
  int lines_ = 0;
  std::string error_;
};

void fill_from_line(Session& s, const std::string& line, int32_t today) {
  fill_name(s.nam, split_fields(line));
  if (s.set.SET_CAT != " ") s.nam.NAM_CATS = pad(s.set.SET_CAT, 8);
  s.nam.NAM_UPDT = today;
}

int32_t today(Session& s) {
  Now now = s.clock.now();
  return day_number(now.year, now.month, now.day);
}

}  // namespace

void IMPORT(Session& s) {
  set_status(s, "");
  int skipped = 0;
  s.cats.close();  // one file fewer open; it opens again when next needed
  TextFile in;
  ImportLineReader lines([&] { return in.read(); });
  std::string line;
  if (!in.open(s.data_dir / "IMPORT.FIL") || !lines.next(line)) {
    set_status(s, "IMPORT.FIL " + (in.error().empty() ? std::string("is empty") : in.error()));
    s.scr.beep();
    return;
  }
  const int32_t date = today(s);
  ImportGroups groups(s.names);
  std::string failure;
  do {
    ESC_CHEK(s);
    if (s.MEM_ANSWER == "Y") break;
    if (!groups.ensure_open()) {
      failure = groups.error();
      break;
    }
    fill_from_line(s, line, date);
    if (blank(s.nam.NAM_LAST)) {
      set_status(s, "Skipped " + std::to_string(++skipped) + " blank Last names");
    } else if (!s.names.add(s.nam)) {
      failure = s.names.error();
      break;
    }
    if (!groups.line_done()) {
      failure = groups.error();
      break;
    }
  } while (lines.next(line));
  // The names taken so far stay, also after a stop or a refused name.
  if (!groups.commit() && failure.empty()) failure = groups.error();
  if (failure.empty() && !in.error().empty()) failure = "IMPORT.FIL " + in.error();
  if (!failure.empty()) set_status(s, failure);
  else if (blank(s.MEM_STATUS) && s.MEM_ANSWER != "Y") set_status(s, "Import completed");
}

}  // namespace q
