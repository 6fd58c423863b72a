// "Duplicates": names that may have been entered twice. Only neighbours in ZIP order are
// compared, so three entries of one name make two pairs and the middle one prints in both.
#include <string>
#include <vector>

#include "data/session.h"
#include "data/text.h"
#include "format/compose.h"
#include "printing/list_reports.h"
#include "store/selection.h"

namespace q {

namespace {

// What makes two names the same: the whole ZIP exactly, and the parts of the last and first
// name that order the file, whatever their letter case.
std::string same_name_key(const NameRec& n) {
  return n.NAM_ZIP + upper(n.NAM_LAST17()) + upper(n.NAM_FRST5());
}

struct Held {
  std::string key;
  std::vector<std::string> address;
};

// A name with its address block composed.
Held hold(const NameRec& n) { return {same_name_key(n), FMT_LABL(n, NameStyle::List)}; }

std::vector<std::string> pair_rows(const Held& earlier, const Held& later) {
  std::vector<std::string> rows(5, std::string(77, ' '));
  put_address(rows, 0, 5, earlier.address);
  put_address(rows, 0, 44, later.address);
  rows.push_back("");
  return rows;
}

std::vector<std::string> summary_rows(int pairs) {
  std::string count(28, ' ');
  put(count, 9, "Duplicates:");
  put(count, 21, right_number(pairs, 7));
  return {"", "", count};
}

}  // namespace

void REPT_DUP(Session& s) {
  int pairs = 0;
  Selection names(s, Order::Zip);
  Held previous;
  bool current = names.next();
  if (current) {
    previous = hold(s.nam);
    current = names.next();
  }
  PrintJob job(s, report_page(s, 55,
                              {.date = 5, .title = 27, .page = 68, .category = 5,
                               .heading = "Possible Duplicates", .heading_column = 57}));
  for (; current; current = names.next()) {
    if (job.stopped()) {
      job.close();  // stopped: the page is finished, without the summary
      return;
    }
    Held held = hold(s.nam);
    if (held.key == previous.key) {
      ++pairs;
      job.block(pair_rows(previous, held));
    }
    previous = std::move(held);
  }
  job.block(summary_rows(pairs));
  job.close();
}

}  // namespace q
