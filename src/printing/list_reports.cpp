#include "printing/list_reports.h"

#include "data/dates.h"
#include "data/cattbl.h"
#include "data/session.h"
#include "data/text.h"
#include "format/compose.h"
#include "platform/clock.h"
#include "store/selection.h"

namespace q {

namespace {

constexpr size_t kTitleWidth = 30;
constexpr size_t kDescWidth = 30;
constexpr size_t kNotesHalf = 64;

std::string blank_line(size_t width) { return std::string(width, ' '); }

// "Smith, John........................": the name line with a dot leader to 36.
std::string dotted_name(const std::string& name_line) {
  std::string text = clip(name_line);
  text.resize(36, '.');
  return text;
}

// One line of "Name & Phones".
std::string phones_row(const NameRec& n) {
  std::string row = blank_line(79);
  put(row, 6, dotted_name(NAM_LINE(n, NameStyle::List)));
  put(row, 43, n.NAM_HMPH);
  put(row, 59, n.NAM_WKPH);
  put(row, 75, n.NAM_EXT);
  return row;
}

// One half of an "Address + above" block: the address, with the phone labels below it at
// `phones` (the left edge of the half).
struct Half {
  size_t address, phones;
};
constexpr Half kLeftHalf{6, 0}, kRightHalf{44, 40};

std::vector<std::string> empty_pair() {
  std::vector<std::string> rows{""};
  for (int i = 0; i < 5; ++i) rows.push_back(blank_line(77));
  rows.push_back(blank_line(79));
  rows.push_back(blank_line(68));
  return rows;
}

void put_half(const NameRec& n, std::vector<std::string>& rows, const Half& half) {
  put_address(rows, 1, half.address, FMT_LABL(n, NameStyle::List));
  put_labelled(rows[6], half.phones, "Hm:", half.phones + 4, n.NAM_HMPH);
  put_labelled(rows[6], half.phones + 20, "Wk:", half.phones + 24, n.NAM_WKPH);
  put_labelled(rows[7], half.phones + 19, "Ext:", half.phones + 24, n.NAM_EXT);
}

// The five lines of "Misc. + above" beside the address block.
std::vector<std::string> misc_rows(const NameRec& n) {
  std::vector<std::string> rows{blank_line(79), blank_line(74), blank_line(79), blank_line(67),
                                blank_line(79)};
  put_address(rows, 0, 4, FMT_LABL(n, NameStyle::List));
  put_labelled(rows[0], 47, "Salutation:", 59, n.NAM_SALN);
  put_labelled(rows[1], 53, "Home:", 59, n.NAM_HMPH);
  put_labelled(rows[2], 53, "Work:", 59, n.NAM_WKPH);
  put(rows[2], 75, n.NAM_EXT);
  put(rows[3], 50, "Updated:");
  put(rows[3], 59, pad(mmddyy(n.NAM_UPDT), 8));
  put_labelled(rows[4], 38, "Title:", 45, n.NAM_TITLE);
  put_labelled(rows[4], 59, "Categories:", 71, n.NAM_CATS);
  return rows;
}

// Each half of the notes that holds anything, as a line of its own.
void print_notes(PrintJob& job, const NameRec& n) {
  for (const std::string& half : note_pieces(n, kNotesHalf)) {
    std::string row = blank_line(75);
    put(row, 11, half);
    job.block({row});
  }
}

}  // namespace

PageFormat report_page(Session& s, int body_lines, const HeaderLayout& layout) {
  std::string title = blank_line(layout.page + 8);
  put(title, layout.date, long_date(s.clock.now()));
  put(title, layout.title, centre(clip(s.set.SET_TITL), kTitleWidth, OddColumn::Right));
  put(title, layout.page, "Page");

  std::string category = blank_line(layout.category + 10 + kDescWidth);
  if (!blank(s.set.SET_CAT)) put(category, layout.category, "Category:");
  put(category, layout.category + 10, pad(category_description(s.CATTBL, s.set.SET_CAT[0]), kDescWidth));
  if (!layout.heading.empty()) put(category, layout.heading_column, layout.heading);

  const size_t number_column = layout.page + 5;
  const bool spaced = layout.blank_after_title;
  return PageFormat{body_lines, [&s, title, number_column, spaced, category] {
                      std::vector<std::string> lines{title};
                      put(lines[0], number_column, right_number(s.MEM_PAGENO, 3));
                      if (spaced) lines.push_back("");
                      lines.push_back(category);
                      lines.push_back("");
                      return lines;
                    }};
}

void PH_LIST(Session& s) {
  Selection names(s, Order::Name);
  PrintJob job(s, report_page(s, 54,
                              {.date = 4, .title = 27, .page = 71, .category = 4,
                               .heading = "Home            Work", .heading_column = 45,
                               .blank_after_title = true}));
  job.block(std::vector<std::string>{});  // a lone CR before the first entry
  while (names.next() && !job.stopped()) job.block({phones_row(s.nam)});
  job.close();
}

void REPT_ADR(Session& s) {
  Selection names(s, Order::Name);
  PrintJob job(s, report_page(s, 55, {.date = 0, .title = 25, .page = 71, .category = 0}));
  while (names.next() && !job.stopped()) {
    std::vector<std::string> rows = empty_pair();
    put_half(s.nam, rows, kLeftHalf);
    if (names.next()) {
      if (job.stopped()) break;  // a stop prints nothing more, not even the left half
      put_half(s.nam, rows, kRightHalf);
    }
    job.block(rows);
  }
  job.close();
}

void PRT_REPT(Session& s, bool with_notes) {
  Selection names(s, Order::Name);
  PrintJob job(s, report_page(s, 55, {.date = 4, .title = 26, .page = 68, .category = 4}));
  while (names.next() && !job.stopped()) {
    job.block(misc_rows(s.nam));
    if (with_notes) print_notes(job, s.nam);
    job.block({""});
  }
  job.close();
}

}  // namespace q
