// IMPORT: the names of IMPORT.FIL added, as the utilities menu runs it. The status line says
// how it ended; when there is more to say than the status line holds (names cut, skipped
// lines of a vCard or table, new categories, names kept after a failure) a short summary
// window says it until a key is pressed.
#include <string>

#include "data/session.h"
#include "data/text.h"
#include "platform/screen.h"
#include "exchange/exchange.h"
#include "setup/setup.h"
#include "exchange/import_run.h"
#include "ui/help_window.h"

namespace q {

namespace {

constexpr int kSummaryCols = 50;
constexpr int kNumberCol = 37;  // where the counts' column of 10 begins

bool worth_a_summary(const ImportTally& t) {
  if (t.imported == 0) return false;
  if (!t.failure.empty()) return true;
  // A layout file cuts its fields and reports its skipped lines as it always has.
  return t.format != ImportFormat::Layout && (t.cut > 0 || t.skipped > 0 || t.categories_added > 0);
}

void show_summary(Session& s, const ImportTally& t) {
  const bool failed = !t.failure.empty();
  const std::string cut_names = cut_names_text(t);
  const int name_rows = cut_names.empty() ? 0 : 1;  // the names cut, under their count
  const int rows = (failed ? 12 : 9) + name_rows;
  Window w(s.scr, centred_top(rows), centred_left(kSummaryCols), rows, kSummaryCols,
           attr(kWhite, kBlue), Border::Double, " Import ");
  w.put(2, 3, cut("IMPORT.FIL read as " + read_as(t), kSummaryCols - 4));
  const long skipped = t.lines_skipped();
  const std::pair<const char*, long> counts[] = {
      {"Names imported", t.imported},
      {"  of them cut to fit", t.cut},
      {"Lines skipped", skipped},
      {"Categories added", t.categories_added},
  };
  int row = 4;
  for (const auto& [label, n] : counts) {
    w.put(row, 3, label);
    w.put(row++, kNumberCol, right(std::to_string(n), 10));
    if (&n == &counts[1].second && name_rows)
      w.put(row++, 3, cut("    " + cut_names, kSummaryCols - 4));
  }
  if (failed) {
    w.put(9 + name_rows, 3, cut("Stopped: " + t.failure, kSummaryCols - 4));
    w.put(10 + name_rows, 3, "The rest of IMPORT.FIL was not imported.");
  }
  w.put(rows, kSummaryCols - 25, " Press any key to return ");
  s.scr.show_cursor(false);
  read_key(s, "IMP_SUMM");
}

}  // namespace

void IMPORT(Session& s) {
  set_status(s, "");
  const ImportTally t = import_names(s, s.data_dir / "IMPORT.FIL", "IMPORT.FIL");
  if (!t.unreadable.empty()) {
    set_status(s, "IMPORT.FIL " + t.unreadable);
    s.scr.beep();
    return;
  }
  set_status(s, import_status(t));
  if (worth_a_summary(t)) show_summary(s, t);
}

}  // namespace q
