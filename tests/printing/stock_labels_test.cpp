// Labels, envelopes and outline sheets on stocks of the label database, as a reader of the
// PDF sees them through `pdftotext -bbox`: every word inside its own label.
#include "printing/stock_labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "data/session.h"
#include "data/text.h"
#include "pdf/label_sheet.h"
#include "pdf/stock.h"
#include "printing/envelope.h"
#include "printing/fixtures.h"
#include "printing/print_job.h"
#include "store/selection.h"
#include "support/harness.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using test::Rig;

const fs::path kFixtures = fs::path(QUILLORY_TEST_DIR) / "pdf" / "templates";

struct Word {
  int page;
  double x0, y0, x1, y1;  // points from the page's top-left corner
  std::string text;
};

// What a poppler tool says about a file.
std::string tool(const std::string& command, const fs::path& pdf) {
  const std::string line = command + " '" + pdf.string() + "' 2>&1";
  FILE* p = popen(line.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(p ? pclose(p) : -1, 0) << out;
  return out;
}

// The words of a PDF with their boxes, page by page.
std::vector<Word> words_of(const fs::path& pdf) {
  const std::string out = tool("pdftotext -bbox", pdf.string() + "' '-");
  std::vector<Word> words;
  int page = 0;
  const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<page ") != std::string::npos) ++page;
    std::smatch m;
    if (std::regex_search(line, m, word))
      words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
  }
  return words;
}

double pt(int units) { return units / 100.0; }

bool inside(const Word& w, const Box& b) {
  return w.x0 >= pt(b.x) - 0.01 && w.y0 >= pt(b.y) - 0.01 && w.x1 <= pt(b.x + b.width) + 0.01 &&
         w.y1 <= pt(b.y + b.height) + 0.01;
}

NameRec numbered_name(int i) {
  NameRec n = test::adams();
  n.NAM_LAST = test::numbered("NAME", i);
  n.normalise();
  return n;
}

struct StockCase {
  const char* stock;
  int per_sheet;
  const char* page_size;  // as pdfinfo gives it
};

void PrintTo(const StockCase& c, std::ostream* os) { *os << c.stock; }

class StockLabels : public testing::TestWithParam<StockCase> {
 protected:
  StockLabels() {
    r.s->set.SET_PRTYPE = kPdfPrinter;
    r.s->set.SET_DVNM = pad("LABELS.PDF", 20);
    r.s->set.SET_CAT = " ";
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  }
  // The stock, from the fixture folder and a user template made as the setup form makes one.
  const LabelTemplate& stock(const char* name) {
    LabelTemplate user;
    user.brand = "User";
    user.part = "2x5";
    user.paper = "Other";
    user.page_width = from_mm(150);
    user.page_height = from_mm(200);
    user.label_width = from_mm(70);
    user.label_height = from_mm(30);
    user.grids = {{2, 5, from_mm(4), from_mm(10), from_mm(72), from_mm(36)}};
    std::string error;
    EXPECT_TRUE(write_user_template(r.dir.path() / "user", user, error)) << error;
    db = read_templates({kFixtures, r.dir.path() / "user"});
    const LabelTemplate* t = stock_named(db, name, error);
    EXPECT_TRUE(t) << error;
    return *t;
  }
  fs::path pdf() const { return r.dir.path() / "LABELS.PDF"; }

  Rig r;
  TemplateDatabase db;
};

// A sheet and a bit from label 2: the longest block there is first (its last name sorts
// first), then numbered names. Every word lies inside its own label, the labels across then
// down, the second sheet from its first label.
TEST_P(StockLabels, EveryWordInsideItsOwnLabelAcrossThenDownFromTheStartPosition) {
  const StockCase& c = GetParam();
  const LabelTemplate& t = stock(c.stock);
  ASSERT_EQ(t.labels_per_sheet(), c.per_sheet);
  NameRec longest = test::full_width_name();
  longest.NAM_LAST = "A" + std::string(32, 'L');
  longest.normalise();
  r.add_name(longest);
  const int count = c.per_sheet + 1;
  for (int i = 1; i < count; ++i) r.add_name(numbered_name(i));

  Selection names(*r.s, Order::Name);
  EXPECT_EQ(print_sheet_labels(*r.s, t, 2, [&] { return names.next(); }).printed, count);
  EXPECT_EQ(r.s->MEM_STATUS, pad("Printed to LABELS.PDF, 2 pages", 30));

  const std::string info = tool("pdfinfo", pdf());
  EXPECT_TRUE(std::regex_search(info, std::regex(std::string("\nPage size: +") + c.page_size + "\n"))) << info;
  const std::vector<Box> boxes = label_boxes(t);
  const std::vector<Word> words = words_of(pdf());
  ASSERT_FALSE(words.empty());
  // Each label's words, by the label that holds the word's first corner.
  std::map<std::pair<int, size_t>, std::vector<std::string>> by_label;
  for (const Word& w : words) {
    size_t k = 0;
    while (k < boxes.size() && !inside(w, boxes[k])) ++k;
    ASSERT_LT(k, boxes.size()) << "'" << w.text << "' at " << w.x0 << "," << w.y0 << " on page " << w.page
                               << " is in no label whole";
    by_label[{w.page, k}].push_back(w.text);
  }
  // Label 1 of the first sheet is left blank; the longest block is whole in label 2.
  EXPECT_FALSE(by_label.contains({1, 0}));
  const std::vector<std::string> longest_words = by_label[{1, 1}];
  ASSERT_FALSE(longest_words.empty());
  EXPECT_EQ(longest_words.back(), std::string(10, 'Z'));
  EXPECT_NE(std::find(longest_words.begin(), longest_words.end(), std::string(33, '1')), longest_words.end());
  for (int i = 1; i < count; ++i) {
    const int place = i + 1;  // label 3 on
    const int page = 1 + place / c.per_sheet;
    const std::vector<std::string>& label = by_label[{page, size_t(place % c.per_sheet)}];
    ASSERT_EQ(label.size(), 9u) << "name " << i;  // Mr. John NAME.., 12 Main St, Boston, MA 02134
    EXPECT_EQ(label[2], test::numbered("NAME", i));
    EXPECT_EQ(label.back(), "02134");
  }
}

INSTANTIATE_TEST_SUITE_P(Stocks, StockLabels,
                         testing::Values(StockCase{"Test 5160", 30, "612 x 792 pts \\(letter\\)"},
                                         StockCase{"Test L7160", 21, "595.28 x 841.89 pts \\(A4\\)"},
                                         StockCase{"Test L7163", 14, "595.28 x 841.89 pts \\(A4\\)"},
                                         StockCase{"Test 3475", 24, "595.28 x 841.89 pts \\(A4\\)"},
                                         StockCase{"User 2x5", 10, "425.2 x 566.93 pts"}),
                         [](const testing::TestParamInfo<StockCase>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.stock))
                             if (std::isalnum(uint8_t(ch))) name += ch;
                           return name;
                         });

// On an edge-to-edge sheet the text keeps 2 mm from every edge of its label.
TEST_F(StockLabels, WithoutAMarkupMarginTheTextKeepsTwoMillimetresIn) {
  const LabelTemplate& t = stock("Test 3475");
  r.add_name(test::acme());
  Selection names(*r.s, Order::Name);
  print_sheet_labels(*r.s, t, 5, [&] { return names.next(); });
  const Box label = label_boxes(t)[4];
  const Box area = text_area(t, label);
  EXPECT_EQ(area.x, label.x + from_mm(2));
  for (const Word& w : words_of(pdf())) EXPECT_TRUE(inside(w, area)) << w.text;
}

// The outline sheet: one page of the stock, every label's number inside its outline.
TEST_F(StockLabels, TheOutlineSheetNumbersEveryLabel) {
  const LabelTemplate& t = stock("Test L7160");
  print_outline_sheet(*r.s, t, Nudge{});
  EXPECT_EQ(r.s->MEM_STATUS, pad("Printed to LABELS.PDF, 1 page", 30));
  const std::vector<Box> boxes = label_boxes(t);
  std::vector<std::string> numbers;
  for (const Word& w : words_of(pdf())) {
    if (w.text.find_first_not_of("0123456789") != std::string::npos) continue;
    const int n = std::stoi(w.text);
    ASSERT_TRUE(n >= 1 && n <= 21) << w.text;
    EXPECT_TRUE(inside(w, boxes[size_t(n - 1)])) << n;
    numbers.push_back(w.text);
  }
  EXPECT_EQ(numbers.size(), 21u);
}

// Envelopes: a landscape page each, the address in the addressing zone (right of the middle,
// below the top third, 15 mm clear of the right and bottom edges), the return address at the
// top left, 10 mm in.
TEST_F(StockLabels, EnvelopesPutTheAddressInTheAddressingZone) {
  r.s->set.SET_RTAD = "Y";
  r.s->set.SET_RTLINE[0] = pad("Q. Sender", 33);
  r.s->set.SET_RTLINE[1] = pad("Elm Row", 33);
  r.add_name(test::adams());
  r.add_name(test::acme());
  const PaperEntry dl = *paper_by_name(read_templates({kFixtures}), "DL");
  Selection names(*r.s, Order::Name);
  EXPECT_EQ(print_stock_envelopes(*r.s, dl, [&] { return names.next(); }).printed, 2);
  EXPECT_EQ(r.s->MEM_STATUS, pad("Printed to LABELS.PDF, 2 pages", 30));
  const double width = 220 * 72 / 25.4, height = 110 * 72 / 25.4, mm = 72 / 25.4;
  int returns = 0, addresses = 0;
  for (const Word& w : words_of(pdf())) {
    const bool sender = w.text == "Q." || w.text == "Sender" || w.text == "Elm" || w.text == "Row";
    if (sender) {
      ++returns;
      EXPECT_GE(w.x0, 10 * mm - 0.01);
      EXPECT_GE(w.y0, 10 * mm - 0.01);
      EXPECT_LE(w.x1, width / 2);
      EXPECT_LE(w.y1, height / 3);
    } else {
      ++addresses;
      EXPECT_GE(w.x0, width / 2 - 0.01) << w.text;
      EXPECT_GE(w.y0, height / 3 - 0.01) << w.text;
      EXPECT_LE(w.x1, width - 15 * mm) << w.text;
      EXPECT_LE(w.y1, height - 15 * mm) << w.text;
    }
  }
  EXPECT_EQ(returns, 2 * 4);
  EXPECT_EQ(addresses, 9 + 12);
}

// Custom labels on the stock chosen for them (Setup 2's F3): asked where to start, laid out
// as format 8 lays out its labels. A stock no longer in the database prints nothing and says so.
TEST_F(StockLabels, CustomLabelsPrintOnTheStockChosenForThem) {
  std::ofstream(r.dir.path() / "STOCK.DAT") << "custom Avery L7163\n";
  std::string error;
  const LabelTemplate* t = stock_named(template_database(), "Avery L7163", error);
  ASSERT_TRUE(t) << error;
  r.add_name(test::adams());
  r.add_name(test::acme());
  r.kb.check([&] { EXPECT_NE(r.dump().find("Start at label:"), std::string::npos) << r.dump(); })
      .type("3")
      .press(K::Enter);
  ENVELOPE(*r.s, PrtMode::CustomLabels);
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(r.s->MEM_STATUS, pad("Printed to LABELS.PDF, 1 page", 30));
  EXPECT_NE(tool("pdfinfo", pdf()).find("595.28 x 841.89 pts (A4)"), std::string::npos);
  const std::vector<Box> boxes = label_boxes(*t);
  int in_third = 0, in_fourth = 0;
  for (const Word& w : words_of(pdf())) {
    in_third += inside(w, boxes[2]);
    in_fourth += inside(w, boxes[3]);
  }
  EXPECT_EQ(in_third + in_fourth, int(words_of(pdf()).size()));
  EXPECT_GT(in_third, 0);
  EXPECT_GT(in_fourth, 0);

  fs::remove(pdf());
  std::ofstream(r.dir.path() / "STOCK.DAT") << "custom Nobody 1\n";
  ENVELOPE(*r.s, PrtMode::CustomLabels);
  EXPECT_EQ(r.s->MEM_STATUS, pad("Stock Nobody 1 not found", 30));
  EXPECT_FALSE(fs::exists(pdf()));
}

}  // namespace
}  // namespace q
