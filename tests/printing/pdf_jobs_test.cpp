// Every print job on the PDF printer (type 5), as a reader of the PDF sees it through
// poppler's tools: the same text as the job prints on a plain printer, pages the size of the
// stock, the font embedded, the nudge applied, the same bytes twice, and where the document
// goes (a file written whole, lp without -o raw, a bad destination refused).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "data/session.h"
#include "data/text.h"
#include "pdf/pdf_document.h"
#include "platform/stand_in_lp.h"
#include "printing/book.h"
#include "printing/envelope.h"
#include "printing/grid_job.h"
#include "printing/fixtures.h"
#include "printing/labels.h"
#include "printing/list_reports.h"
#include "printing/print_job.h"
#include "printing/rolodex.h"
#include "support/harness.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using test::Env;
using test::Rig;
using test::read_file;

// What a poppler tool says about a file.
std::string tool(const std::string& command, const fs::path& pdf, const std::string& after = "") {
  const std::string line = command + " '" + pdf.string() + "' " + after + " 2>&1";
  FILE* p = popen(line.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(p ? pclose(p) : -1, 0) << line << ": " << out << " (poppler-utils: scripts/install-deps.sh)";
  return out;
}

// The printed words in order: printer codes (Esc sequences, control bytes) and the spacing
// left out, so that a plain printer's bytes and a PDF's text compare.
std::vector<std::string> words(const std::string& text) {
  const std::string no_codes = std::regex_replace(text, std::regex("\x1b[^A-Z@]*[A-Z@]"), " ");
  std::string spaced;
  for (const char c : no_codes) spaced += uint8_t(c) < 32 ? ' ' : c;
  std::istringstream in(spaced);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A name whose fields hold a form feed, an Esc and a bell: blanks on paper.
NameRec hostile() {
  NameRec n;
  n.NAM_FRST = "Bell\x07";
  n.NAM_LAST = "Ring\x0c" "er";
  n.NAM_ADDR1 = "1 \x1b" "E Street";
  n.NAM_CITY = "Reno";
  n.NAM_ST = "NV";
  n.NAM_ZIP = "89501";
  n.NAM_CMTS = "Calls\x0c" "late";
  n.normalise();
  return n;
}

struct JobCase {
  const char* what;
  std::function<void(Rig&)> set_up;  // setup and keys
  std::function<void(Session&)> run;
  int pages;
  const char* page_size;  // of page 1, as pdfinfo gives it in points
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.what; }

// Three names in a data directory, the paper and the creation date fixed.
class PdfRig : public testing::Test {
 protected:
  PdfRig() {
    r.s->set.SET_CAT = " ";
    r.s->set.SET_SEQ = 1;
    r.s->set.SET_TITL = pad("XMAS CARDS", 30);
    r.add_name(test::adams());
    r.add_name(test::acme());
    r.add_name(hostile());
  }
  // Runs the case's job on a printer type, to a file of the data directory.
  std::string print(const JobCase& c, int type, const std::string& device) {
    r.s->set.SET_PRTYPE = uint8_t(type);
    r.s->set.SET_DVNM = pad(device, 20);
    c.set_up(r);
    c.run(*r.s);
    return read_file(r.dir.path() / device);
  }

  Env paper{"PAPERSIZE", "letter"};
  Env epoch{"SOURCE_DATE_EPOCH", "1700000000"};
  Rig r;
};

class PdfJobs : public PdfRig, public testing::WithParamInterface<JobCase> {};

TEST_P(PdfJobs, PrintTheirTextOnPagesOfTheirStockInTheEmbeddedFont) {
  const JobCase& c = GetParam();
  const std::string plain = print(c, 2, "JOB.PRN");  // the LaserJet: what type 5 draws
  const std::string pdf = print(c, 5, "JOB.PDF");
  const fs::path file = r.dir.path() / "JOB.PDF";
  ASSERT_TRUE(pdf.starts_with("%PDF-")) << pdf.substr(0, 200);
  EXPECT_EQ(words(tool("pdftotext -layout -enc UTF-8", file, "-")), words(plain));
  const std::string info = tool("pdfinfo -f 1 -l 1", file);
  EXPECT_TRUE(std::regex_search(info, std::regex("\nPages: +" + std::to_string(c.pages) + "\n"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex(std::string("\nPage +1 size: +") + c.page_size + "\n")))
      << info;
  const std::string fonts = tool("pdffonts", file);
  EXPECT_TRUE(std::regex_search(fonts, std::regex("\\+DejaVuSansMono .* yes +yes +yes ")))
      << fonts;
  const int pages = c.pages;
  EXPECT_EQ(r.s->MEM_STATUS, pad("Printed to JOB.PDF, " + std::to_string(pages) + (pages == 1 ? " page" : " pages"), 30));

  EXPECT_EQ(print(c, 5, "JOB.PDF"), pdf);  // the same job, the same bytes
  for (const auto& entry : fs::directory_iterator(r.dir.path()))  // no temporary file left
    EXPECT_FALSE(entry.path().filename().string().starts_with(".JOB.PDF")) << entry.path();
}

void labels(Session& s) { PRT_LBLS(s, PrtMode::Selected); }
void envelopes(Session& s) { ENVELOPE(s, PrtMode::Selected); }
void custom_labels(Session& s) { ENVELOPE(s, PrtMode::CustomLabels); }
void small_cards(Session& s) { ROLODEX(s, CardSize::Small); }
void large_cards(Session& s) { ROLODEX(s, CardSize::Large); }
void address_report(Session& s) { PRT_REPT(s, false); }

INSTANTIATE_TEST_SUITE_P(
    EveryJob, PdfJobs,
    testing::Values(
        // Rolls: the identification row, then a row of labels a page.
        JobCase{"labels1", [](Rig& r) { r.s->set.SET_LABL = 1; }, labels, 4, "216 x 72 pts"},
        JobCase{"labels2", [](Rig& r) { r.s->set.SET_LABL = 2; }, labels, 4, "252 x 72 pts"},
        JobCase{"labels3", [](Rig& r) { r.s->set.SET_LABL = 3; }, labels, 3, "511.2 x 72 pts"},
        JobCase{"labels4", [](Rig& r) { r.s->set.SET_LABL = 4; }, labels, 3, "583.2 x 72 pts"},
        JobCase{"labels6", [](Rig& r) { r.s->set.SET_LABL = 6; }, labels, 2, "621.36 x 72 pts"},
        // Sheets on the system's paper (PAPERSIZE).
        JobCase{"labels5", [](Rig& r) { r.s->set.SET_LABL = 5; }, labels, 1, "612 x 792 pts \\(letter\\)"},
        JobCase{"labels7", [](Rig& r) { r.s->set.SET_LABL = 7; }, labels, 1, "612 x 792 pts \\(letter\\)"},
        JobCase{"envelopes",
                [](Rig& r) {
                  r.s->set.SET_RTAD = "Y";
                  r.s->set.SET_RTLINE[0] = pad("Q. Sender", 33);
                  r.s->set.SET_RTLINE[1] = pad("9 Elm Row", 33);
                  r.s->set.SET_HGHT = 24;
                },
                envelopes, 3, "684 x 288 pts"},
        JobCase{"envelopes without return address", [](Rig& r) { r.s->set.SET_RTAD = "N"; r.s->set.SET_HGHT = 24; },
                envelopes, 3, "684 x 288 pts"},
        JobCase{"custom labels", [](Rig& r) { r.s->set.SET_HGHT = 9; }, custom_labels, 3,
                "540 x 108 pts"},  // the address 40 columns in
        JobCase{"small cards", [](Rig&) {}, small_cards, 3, "288 x 156 pts"},
        JobCase{"large cards", [](Rig&) {}, large_cards, 3, "360 x 216 pts"},
        JobCase{"names and phones", [](Rig&) {}, PH_LIST, 1, "612 x 792 pts \\(letter\\)"},
        JobCase{"addresses", [](Rig&) {}, REPT_ADR, 1, "612 x 792 pts \\(letter\\)"},
        JobCase{"address report", [](Rig&) {}, address_report, 1, "612 x 792 pts \\(letter\\)"},
        JobCase{"duplicates", [](Rig&) {}, REPT_DUP, 1, "612 x 792 pts \\(letter\\)"},
        JobCase{"address book", [](Rig& r) { r.s->set.SET_BKCOMP = "Y"; }, PRT_BOOK, 1, "612 x 792 pts \\(letter\\)"},
        JobCase{"address book both sides", [](Rig& r) {
                  r.s->set.SET_BKCOMP = "Y";
                  r.s->set.SET_BKLPI = 8;
                  r.s->set.SET_BKBACK = "Y";
                  // The paper turned over; the PDF printer puts each back after its front.
                  if (r.s->set.SET_PRTYPE != 5) r.kb.press(K::Enter);
                }, PRT_BOOK, 2,
                "612 x 792 pts \\(letter\\)"}),
    [](const testing::TestParamInfo<JobCase>& info) {
      std::string name;
      for (const char c : std::string(info.param.what)) if (std::isalnum(uint8_t(c))) name += c;
      return name;
    });


// The fixture's names as labels of format 7 (a sheet of the system's paper) on the PDF
// printer, to `device`.
class PdfDestinations : public PdfRig {
 protected:
  void print_labels(const std::string& device) {
    r.s->set.SET_PRTYPE = 5;
    r.s->set.SET_LABL = 7;
    r.s->set.SET_DVNM = pad(device, 20);
    PRT_LBLS(*r.s, PrtMode::Selected);
  }
  // Where each word's box starts, in points from the page's top-left corner.
  std::map<std::string, std::pair<double, double>> word_corners(const fs::path& pdf) {
    const std::string boxes = tool("pdftotext -bbox", pdf, "-");
    std::map<std::string, std::pair<double, double>> at;
    const std::regex word("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)<");
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
      at[(*it)[3]] = {std::stod((*it)[1]), std::stod((*it)[2])};
    return at;
  }
  bool on_screen(const std::string& text) const { return r.dump().find(text) != std::string::npos; }
  // No file of the document's name or a temporary one beside it.
  void expect_no_document(const fs::path& dir, const std::string& name) {
    if (!fs::is_directory(dir)) return;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string file = entry.path().filename().string();
      EXPECT_FALSE(file == name || file.starts_with("." + name)) << entry.path();
    }
  }
};

// The nudge on file moves and scales every page's ink about its top-left corner.
TEST_F(PdfDestinations, TheNudgeOnFileMovesTheInkByTheMillimetresSet) {
  print_labels("PLAIN.PDF");
  const auto plain = word_corners(r.dir.path() / "PLAIN.PDF")["Acme"];
  ASSERT_GT(plain.first, 0);
  struct Case {
    const char* file;
    double right_mm, down_mm;
    int scale;
  };
  for (const Case& c : std::vector<Case>{{"right 10\ndown 5\nscale 100\n", 10, 5, 100},
                                         {"right -3.5\n", -3.5, 0, 100},
                                         {"scale 50\ndown 2\n", 0, 2, 50}}) {
    SCOPED_TRACE(c.file);
    std::ofstream(r.dir.path() / "PDF.DAT") << c.file;
    print_labels("NUDGED.PDF");
    const auto nudged = word_corners(r.dir.path() / "NUDGED.PDF")["Acme"];
    const double mm = 72 / 25.4;
    EXPECT_NEAR(nudged.first, plain.first * c.scale / 100 + c.right_mm * mm, 0.05);
    EXPECT_NEAR(nudged.second, plain.second * c.scale / 100 + c.down_mm * mm, 0.05);
  }
}

// The printer gets the PDF through lp without -o raw: CUPS converts it for the queue.
TEST_F(PdfDestinations, ThePrinterGetsTheDocumentThroughPlainLp) {
  test::StandInLp lp;
  lp.install(0);
  print_labels("FILE.PDF");
  print_labels("lpt1");
  EXPECT_EQ(lp.args(), "\n");  // no options at all
  EXPECT_EQ(lp.input(), read_file(r.dir.path() / "FILE.PDF"));
  EXPECT_EQ(r.s->MEM_STATUS, pad("Sent to LPT1, 1 page", 30));
}

// A destination that can't take the document says which and why, and leaves no file behind
// that could pass for a complete one.
TEST_F(PdfDestinations, ABadDestinationSaysWhyAndLeavesNoHalfADocument) {
  fs::create_directory(r.dir.path() / "SUBDIR");
  std::ofstream(r.dir.path() / "A.TXT") << "a file";
  struct Case {
    const char* device;
    const char* said;
    const char* status;
  };
  for (const Case& c : std::vector<Case>{
           {"SUBDIR", "'SUBDIR: is a directory'", "Not printed: device not opened"},
           {"A.TXT/OUT.PDF", "'A.TXT/OUT.PDF: no such directory'", "Not printed: device not opened"},
           {"nodir/OUT.PDF", "'nodir/OUT.PDF: no such directory'", "Not printed: device not opened"},
           {"/dev/full", "'disk full'", "Fault ignored: no PDF written"}}) {
    SCOPED_TRACE(c.device);
    r.kb.check([&] { EXPECT_TRUE(on_screen(c.said)) << r.dump(); });
    r.kb.press(std::string_view(c.device) == "/dev/full" ? chr('i') : Key{K::Esc});
    print_labels(c.device);
    EXPECT_EQ(r.s->MEM_STATUS, pad(c.status, 30));
    EXPECT_TRUE(r.kb.finished());
  }
  expect_no_document(r.dir.path() / "SUBDIR", "OUT.PDF");
  expect_no_document(r.dir.path(), "OUT.PDF");
  EXPECT_EQ(read_file(r.dir.path() / "A.TXT"), "a file");
}

// A file that can't be written to the end (here: larger than the process may write) keeps
// its old contents, and no temporary file is left beside it.
TEST_F(PdfDestinations, AFailedWriteKeepsTheOldFileWhole) {
  std::ofstream(r.dir.path() / "OLD.PDF") << "the old document";
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old);
  rlimit limit{}, was{};
  ::getrlimit(RLIMIT_FSIZE, &was);
  limit = was;
  limit.rlim_cur = 4096;
  r.kb.check([&] { EXPECT_TRUE(on_screen("Printer fault on OLD.PDF:")) << r.dump(); }).type("i");
  ::setrlimit(RLIMIT_FSIZE, &limit);
  print_labels("OLD.PDF");
  ::setrlimit(RLIMIT_FSIZE, &was);
  ::sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(r.s->MEM_STATUS, pad("Fault ignored: no PDF written", 30));
  EXPECT_EQ(read_file(r.dir.path() / "OLD.PDF"), "the old document");
  expect_no_document(r.dir.path(), "OLD.PDF.");
  EXPECT_TRUE(r.kb.finished());
}

// The alignment grid: one page of the system's paper, numbered lines and the nudge it was
// printed with, drawn with that nudge.
TEST_F(PdfDestinations, TheAlignmentGridIsOnePageOfTheSystemPaper) {
  Env a4("PAPERSIZE", "a4");
  r.s->set.SET_DVNM = pad("GRID.PDF", 20);
  PRT_GRID(*r.s, Nudge{2, -1.5, 100});
  const fs::path file = r.dir.path() / "GRID.PDF";
  const std::string info = tool("pdfinfo", file);
  EXPECT_TRUE(std::regex_search(info, std::regex("\nPages: +1\n"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("\nPage size: +595.28 x 841.89 pts \\(A4\\)"))) << info;
  const std::string text = tool("pdftotext -layout", file, "-");
  EXPECT_NE(text.find("Printed with: right 2.0 mm, down -1.5 mm, scale 100%"), std::string::npos) << text;
  EXPECT_NE(text.find("alignment grid, a4"), std::string::npos) << text;
  // The numbers down the side stand 1 mm right of the 10 mm line, here moved 2 mm right.
  const double mm = 72 / 25.4;
  EXPECT_NEAR(word_corners(file)["50"].first, 11 * mm + 2 * mm, 0.05);
  EXPECT_EQ(r.s->MEM_STATUS, pad("Printed to GRID.PDF, 1 page", 30));
}

// Where the words of a PDF stand, in points from each page's top-left corner, page by page.
struct Word {
  int page;
  double left, right;
  std::string text;
};
struct Inked {
  double page_width = 0;
  std::vector<Word> words;
};
Inked words_of(const fs::path& pdf) {
  const std::string boxes = tool("pdftotext -bbox", pdf, "-");
  Inked out;
  int page = 0;
  const std::regex item(R"re(<page width="([0-9.]+)"|xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)"[^>]*>([^<]*)<)re");
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), item); it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched) {
      out.page_width = std::stod((*it)[1]);
      ++page;
    } else {
      out.words.push_back({page, std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4]});
    }
  }
  return out;
}

// A LaserJet's line is 8 inches from a quarter inch in: on a narrower paper the text is
// centred and drawn smaller, 5 mm clear of both edges, and the status says how much.
TEST_F(PdfRig, ReportsAndTheBookKeepFiveMillimetresFromThePapersEdges) {
  struct Case {
    const char* paper;
    std::function<void(Session&)> job;
    const char* status;
  };
  const double mm = 72 / 25.4;
  for (const Case& c : std::vector<Case>{
           {"letter", PH_LIST, "Printed to JOB.PDF, 1 page"},  // 80 columns a quarter inch in
           {"a4", PH_LIST, "Printed to file, 1 page at 98%"},
           {"a5", PH_LIST, "Printed to file, 1 page at 67%"},
           {"a4", address_report, "Printed to file, 1 page at 98%"},
           // The book's default sheet line, 102 columns, is wider than a Letter page.
           {"letter", PRT_BOOK, "Printed to file, 1 page at 79%"},
           {"a5", PRT_BOOK, "Printed to file, 1 page at 53%"}}) {
    SCOPED_TRACE(c.paper + std::string(" ") + c.status);
    Env paper("PAPERSIZE", c.paper);
    r.s->set.SET_PRTYPE = 5;
    r.s->set.SET_DVNM = pad("JOB.PDF", 20);
    c.job(*r.s);
    EXPECT_EQ(r.s->MEM_STATUS, pad(c.status, 30));
    const Inked ink = words_of(r.dir.path() / "JOB.PDF");
    ASSERT_FALSE(ink.words.empty());
    double leftmost = ink.page_width, rightmost = 0;
    for (const Word& w : ink.words) {
      leftmost = std::min(leftmost, w.left);
      rightmost = std::max(rightmost, w.right);
    }
    EXPECT_GE(leftmost, 5 * mm - 0.01);  // what pdftotext rounds
    EXPECT_LE(rightmost, ink.page_width - 5 * mm + 0.01);
  }
}

// On the PDF printer the back of each sheet follows its front, as a printer printing both
// sides takes them, and nobody is asked to turn the paper over.
TEST_F(PdfRig, TheBooksBackSidesFollowTheirFronts) {
  r.s->set.SET_PRTYPE = 5;
  r.s->set.SET_DVNM = pad("BOOK.PDF", 20);
  r.s->set.SET_BKADDR = "N";
  r.s->set.SET_BKNEWPG = "Y";  // a page for each first letter: 7 pages
  r.s->set.SET_BKCOMP = "Y";
  r.s->set.SET_BKLPI = 8;
  r.s->set.SET_BKLINES = 40;  // one row a sheet
  r.s->set.SET_BKBACK = "Y";
  r.s->set.SET_BKBIND = "L";
  for (const char* last : {"Baker", "Cole", "Dunn", "Ellis", "Ford"}) r.add_name(test::name(last, "Al"));
  PRT_BOOK(*r.s);
  EXPECT_TRUE(r.kb.finished());
  // The page numbers under the pages, sheet by sheet: "-  1  -" and so on.
  const std::string text = tool("pdftotext -layout", r.dir.path() / "BOOK.PDF", "-");
  std::string order;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("\f")) order += "/";
    static const std::regex number(R"(-\s+(\d+)\s+-)");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), number); it != std::sregex_iterator(); ++it)
      order += (*it)[1].str() + " ";
  }
  EXPECT_EQ(order, "1 3 /4 2 /5 7 /8 6 /");
  EXPECT_EQ(r.s->MEM_STATUS, pad("Printed to BOOK.PDF, 4 pages", 30));
}

// A job stopped with Esc says so, with the pages it made.
TEST_F(PdfRig, AStoppedJobSaysItWasStopped) {
  r.s->set.SET_PRTYPE = 5;
  r.s->set.SET_DVNM = pad("JOB.PDF", 20);
  r.kb.ahead(K::Esc).type("Y");
  PH_LIST(*r.s);
  EXPECT_EQ(r.s->MEM_STATUS, pad("Stopped: JOB.PDF, 1 page", 30));
  EXPECT_TRUE(r.kb.finished());
}

// No names, or no copies: no document at all, and the status says why. The plain printers
// print their headers and codes as ever.
TEST_F(PdfRig, NoNamesOrNoCopiesMakeNoDocument) {
  r.s->set.SET_DVNM = pad("JOB.PDF", 20);
  r.s->set.SET_PRTYPE = 5;
  r.s->set.SET_CAT = "Z";
  EXPECT_TRUE(no_names_for_pdf(*r.s));
  EXPECT_EQ(r.s->MEM_STATUS, pad("No names selected, no PDF made", 30));
  r.s->set.SET_CAT = "F";
  EXPECT_FALSE(no_names_for_pdf(*r.s));
  r.s->set.SET_PRTYPE = 2;
  r.s->set.SET_CAT = "Z";
  EXPECT_FALSE(no_names_for_pdf(*r.s));

  r.s->set.SET_PRTYPE = 5;
  r.s->set.SET_LABL = 5;
  r.kb.press(K::Del, 3).type("0").press(K::Enter);
  PRT_LBLS(*r.s, PrtMode::OneName);
  EXPECT_EQ(r.s->MEM_STATUS, pad("No copies asked, no PDF made", 30));
  EXPECT_FALSE(fs::exists(r.dir.path() / "JOB.PDF"));
  EXPECT_TRUE(r.kb.finished());
}

}  // namespace
}  // namespace q
