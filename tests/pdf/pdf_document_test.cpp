// The PDF as a reader sees it, through poppler's tools: its text, pages, font, and where
// the ink lands.
#include "pdf/pdf_document.h"
#include "pdf/pdf_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/harness.h"

namespace q {
namespace {

// The fonts cairo and fontconfig keep are let go after the last test, for the leak checker.
class FontCaches : public testing::Environment {
  void TearDown() override { release_pdf_caches(); }
};
const testing::Environment* const kFontCaches = testing::AddGlobalTestEnvironment(new FontCaches);

constexpr std::time_t kCreated = 1700000000;  // 2023-11-14 22:13:20 UTC

// 6 by 3 inches, the grid at the corner.
const Stock kSmall{6 * kInch, 3 * kInch, 0, 0, 0};

std::string render(const std::string& bytes, const Stock& stock = kSmall, const Nudge& nudge = {},
                   std::time_t created = kCreated) {
  PdfPrinter printer(stock, nudge, created);
  printer.feed(bytes);
  printer.finish();
  return printer.take();
}

class PdfTest : public testing::Test {
 protected:
  // The document saved as a file, for the tools.
  std::string saved(const std::string& pdf, const std::string& name = "out.pdf") {
    const auto path = dir_.path() / name;
    std::ofstream(path, std::ios::binary) << pdf;
    return path.string();
  }
  // What a poppler tool prints about a document. The paths are our own temporary ones.
  std::string tool(const std::string& command, const std::string& pdf) {
    const std::string line = command + " '" + saved(pdf) + "' " + output_ + " 2>&1";
    FILE* p = popen(line.c_str(), "r");
    EXPECT_NE(p, nullptr) << line;
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = p ? pclose(p) : -1;
    EXPECT_EQ(status, 0) << line << " said: " << out << " (poppler-utils is installed by scripts/install-deps.sh)";
    return out;
  }
  // The text laid out in columns of 10 to the inch, as it was printed.
  std::string text(const std::string& pdf) {
    output_ = "-";
    return tool("pdftotext -layout -fixed 7.2 -enc UTF-8", pdf);
  }

  test::TempDir dir_;
  std::string output_;
};

TEST_F(PdfTest, TheTextComesOutLineByLineAsPrinted) {
  const std::string pdf = render("NAME & PHONES      PAGE 1\r\n\r\nSmith, John....... 555-1234\r\n");
  EXPECT_EQ(text(pdf), "NAME & PHONES      PAGE 1\n\nSmith, John....... 555-1234\n\f");
}

// Box drawing, accents, Greek and the blocks: every code page 437 character has its glyph
// and comes out as its own Unicode character.
TEST_F(PdfTest, CodePage437CharactersComeOutAsThemselves) {
  std::string bytes = "╔══╗\r\n╚══╝";
  std::string expected = "╔══╗\n╚══╝";
  for (int line = 0; line < 4; ++line) {
    std::string chars;
    for (int b = 128 + 32 * line; b < 160 + 32 * line && b < 255; ++b) chars += char(b);
    if (line == 3) chars += "\x7f";  // the house
    bytes += "\r\n" + cp437_to_utf8(chars);
    expected += "\n" + cp437_to_utf8(chars);
  }
  EXPECT_EQ(text(render(bytes)), expected + "\n\f");
}

// Names in many scripts, as a label or report job sends them, each with its line of text as
// pdftotext lays it out at 10 columns to the inch: a wide character is one character there
// but fills two columns, so the blank after 山田 comes out as three. The hieroglyph is in
// none of the fonts scripts/install-deps.sh installs: it prints as an empty box, and its text
// is still there.
struct Named {
  const char* printed;
  const char* laid_out;
};
const Named kNames[] = {
    {"山田 太郎", "山田   太郎"},
    {"Łukasz Żółć", "Łukasz Żółć"},
    {"Nguyễn Thị Ánh", "Nguyễn Thị Ánh"},
    {"Ωμέγα Παπαδοπούλου", "Ωμέγα Παπαδοπούλου"},
    {"Жуков Илья", "Жуков Илья"},
    {"Çelik Ağaoğlu", "Çelik Ağaoğlu"},
    {"Sam 😀", "Sam 😀"},
    {"𓀀", "𓀀"},
};

std::string names_job() {
  std::string job;
  for (const Named& n : kNames) job += std::string(n.printed) + "\r\n";
  return job;
}

TEST_F(PdfTest, NamesInEveryScriptComeOutAsWritten) {
  std::string expected;
  for (const Named& n : kNames) expected += std::string(n.laid_out) + "\n";
  EXPECT_EQ(text(render(names_job())), expected + "\f");
}

// DejaVu Sans Mono draws what it has; the characters it lacks come from the fonts fontconfig
// offers for them, the Japanese from a CJK font (fonts-noto-cjk, installed by
// scripts/install-deps.sh). Each is embedded and maps its glyphs back to text.
TEST_F(PdfTest, CharactersTheFontLacksComeFromAFallbackFont) {
  output_ = "";
  const std::string fonts = tool("pdffonts", render(names_job()));
  const std::regex line("\n(\\S+) +[A-Za-z0-9 ]+? +(\\S+) +(yes|no) (yes|no) (yes|no) +[0-9]+ +0");
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(fonts.begin(), fonts.end(), line); it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1].str());
    EXPECT_EQ((*it)[3].str() + (*it)[4].str() + (*it)[5].str(), "yesyesyes") << fonts;
  }
  auto listed = [&](const char* pattern) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return std::regex_match(n, std::regex(pattern)); });
  };
  EXPECT_TRUE(listed("[A-Z]{6}\\+DejaVuSansMono")) << fonts;
  EXPECT_TRUE(listed("[A-Z]{6}\\+NotoSans.*CJK.*")) << fonts;
}

// A wide character fills two cells and a combining mark none: what follows stands on the
// grid, and the wide character's ink stays inside its cells.
TEST_F(PdfTest, AWideCharacterTakesTwoCellsOfTheGrid) {
  const Stock stock{6 * kInch, 3 * kInch, kInch / 4, kInch / 2, 0};
  output_ = "-";
  const std::string boxes = tool("pdftotext -bbox", render("山田 A\r\n😀 B\r\ne\u0301 C", stock));
  std::map<std::string, std::pair<double, double>> across;  // xMin, xMax of each word, in points
  const std::regex word("xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)<");
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
    across[(*it)[3]] = {std::stod((*it)[1]), std::stod((*it)[2])};
  const double left = 18, cell = 7.2;
  EXPECT_NEAR(across["A"].first, left + 5 * cell, 0.01) << boxes;
  EXPECT_NEAR(across["B"].first, left + 3 * cell, 0.01) << boxes;
  EXPECT_NEAR(across["C"].first, left + 2 * cell, 0.01) << boxes;
  EXPECT_GE(across["山田"].first, left) << boxes;
  EXPECT_LE(across["山田"].second, left + 4 * cell) << boxes;
  EXPECT_GE(across["😀"].first, left) << boxes;
  EXPECT_LE(across["😀"].second, left + 2 * cell) << boxes;
}

TEST_F(PdfTest, EachPageHasTheSizeOfItsStock) {
  const Stock letter = sheet_stock(*paper_named("letter"));
  output_ = "";
  const std::string info = tool("pdfinfo -f 1 -l 3", render("ONE\fTWO\x1b&l1OTHREE", letter));
  auto says = [&](const std::string& text, const char* pattern) {
    EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << pattern << " in\n" << text;
  };
  says(info, "Pages: +3\n");
  says(info, "Page +1 size: +612 x 792 pts \\(letter\\)");
  says(info, "Page +2 size: +612 x 792 pts \\(letter\\)");
  says(info, "Page +3 size: +792 x 612 pts \\(letter\\)");
  says(tool("pdfinfo", render("A4", sheet_stock(*paper_named("a4")))), "Page size: +595.28 x 841.89 pts \\(A4\\)");
}

TEST_F(PdfTest, TheFontIsDejaVuSansMonoEmbeddedAsASubsetWithItsUnicode) {
  output_ = "";
  const std::string fonts = tool("pdffonts", render("Smith ╔═╗ αß"));
  // cairo makes a subset for the characters of WinAnsi and one for the others.
  const std::regex line("\n(\\S+) +[A-Za-z ]+? +(\\S+) +(yes|no) (yes|no) (yes|no) +[0-9]+ +0");
  int fonts_seen = 0;
  for (auto it = std::sregex_iterator(fonts.begin(), fonts.end(), line); it != std::sregex_iterator(); ++it) {
    ++fonts_seen;
    EXPECT_TRUE(std::regex_match((*it)[1].str(), std::regex("[A-Z]{6}\\+DejaVuSansMono"))) << fonts;
    EXPECT_EQ((*it)[3].str() + (*it)[4].str() + (*it)[5].str(), "yesyesyes") << fonts;
  }
  EXPECT_GE(fonts_seen, 1) << fonts;
}

// Words stand where the grid puts them: columns of 0.1 inch at 10 characters per inch and of
// 0.06 inch at 16.66; lines 1/6 inch apart at 6 lines per inch and 1/8 at 8.
TEST_F(PdfTest, CharactersSitOnTheExactGrid) {
  const Stock stock{6 * kInch, 3 * kInch, kInch / 4, kInch / 2, 0};
  const std::string bytes = "A    B\r\nG\r\n\x1b(s16.66HC    D\r\n\x1b&l8DE\r\nF";
  output_ = "-";
  const std::string boxes = tool("pdftotext -bbox", render(bytes, stock));
  std::map<std::string, std::pair<double, double>> at;  // xMin, yMin of each word, in points
  const std::regex word("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)<");
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
    at[(*it)[3]] = {std::stod((*it)[1]), std::stod((*it)[2])};
  ASSERT_EQ(at.size(), 7u) << boxes;
  const double left = 18;  // a quarter inch
  EXPECT_NEAR(at["A"].first, left, 0.01);
  EXPECT_NEAR(at["B"].first, left + 5 * 7.2, 0.01);   // column 5 at 10 to the inch
  EXPECT_NEAR(at["C"].first, left, 0.01);
  EXPECT_NEAR(at["D"].first, left + 5 * 4.32, 0.01);  // column 5 at 16.66 to the inch
  EXPECT_NEAR(at["G"].second - at["A"].second, 12, 0.01);  // a line at 6 to the inch
  EXPECT_NEAR(at["F"].second - at["E"].second, 9, 0.01);  // a line at 8 to the inch
}

TEST_F(PdfTest, TheSameJobMakesTheSameBytes) {
  const std::string job = "Smith, John\r\n╔═╗\f\x1b(s16.66HAdams\r\n";
  const std::string first = render(job);
  EXPECT_EQ(render(job), first);
  EXPECT_NE(render(job, kSmall, {}, kCreated + 1), first);
  output_ = "";
  EXPECT_TRUE(std::regex_search(tool("pdfinfo -isodates", first), std::regex("CreationDate: +2023-11-14T22:13:20")));
}

TEST(CreationTime, TakesSourceDateEpochWhenItIsANumberOfSeconds) {
  EXPECT_EQ(creation_time(nullptr, 5), 5);
  EXPECT_EQ(creation_time("", 5), 5);
  EXPECT_EQ(creation_time("1700000000", 5), 1700000000);
  EXPECT_EQ(creation_time("0", 5), 0);
  EXPECT_EQ(creation_time("17x", 5), 5);
  EXPECT_EQ(creation_time("-1", 5), 5);
  EXPECT_EQ(creation_time(" 1", 5), 5);
}

TEST(PdfDocument, RefusesAScaleThatIsNotAboveZero) {
  EXPECT_THROW(PdfDocument({0, 0, 0}, kCreated), PdfError);
  EXPECT_THROW(PdfDocument({0, 0, -50}, kCreated), PdfError);
}

// A document is handed over page by page: nothing of a page is held back once it is drawn.
TEST(PdfDocument, HandsOverEachPageAsItIsDrawn) {
  PdfDocument doc({}, kCreated);
  Page page{kInch, kInch, {{0, 0, 720, 1200, 'A'}}};
  doc.take();
  for (int i = 0; i < 5; ++i) {
    doc.add(page);
    EXPECT_GT(doc.take().size(), 0u) << "page " << i + 1;
  }
  doc.finish();
  EXPECT_NE(doc.take().find("%%EOF"), std::string::npos);
  EXPECT_EQ(doc.pages(), 5);
}

// The pages are drawn on a thread of their own; what comes out is the same as if they were
// drawn as the bytes came, however the bytes are cut.
TEST(PdfPrinter, MakesTheSameDocumentWhateverPiecesItIsFedIn) {
  std::string job;
  for (int i = 0; i < 300; ++i) job += "\x1b(s16.66HName " + std::to_string(i) + "\r\n" + (i % 50 ? "" : "\f");
  PdfPrinter piecemeal(kSmall, {}, kCreated);
  std::string pdf;
  for (size_t at = 0; at < job.size(); at += 5) {
    piecemeal.feed(std::string_view(job).substr(at, 5));
    pdf += piecemeal.take();
  }
  piecemeal.finish();
  pdf += piecemeal.take();
  EXPECT_EQ(pdf, render(job));
  int pages = 0;
  LaserPages count(kSmall, [&](const Page&) { ++pages; });
  count.feed(job);
  count.finish();
  EXPECT_EQ(piecemeal.pages(), pages);
}

// A job stopped half-way (the program is ending) leaves nothing running.
TEST(PdfPrinter, LetsAnUnfinishedJobGo) {
  const std::string line = "Name and address\r\n";
  PdfPrinter printer(kSmall, {}, kCreated);
  for (int i = 0; i < 40000; ++i) printer.feed(line);  // more than is ever queued
}

// The ink's bounding box on the page rendered at 254 dots per inch, 10 dots a millimetre.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

class NudgeTest : public PdfTest {
 protected:
  // The page in grey at 254 dots an inch, ten to the millimetre.
  struct Gray {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    bool dark(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] < 128; }
  };
  Gray gray(const std::string& pdf) {
    output_ = "'" + (dir_.path() / "page").string() + "'";
    tool("pdftoppm -r 254 -gray -singlefile", pdf);
    std::ifstream in(dir_.path() / "page.pgm", std::ios::binary);
    std::string magic;
    int max = 0;
    Gray g;
    in >> magic >> g.width >> g.height >> max;
    in.get();
    g.pixels.resize(size_t(g.width) * size_t(g.height));
    in.read(reinterpret_cast<char*>(g.pixels.data()), std::streamsize(g.pixels.size()));
    EXPECT_EQ(magic, "P5");
    return g;
  }
  Box ink(const std::string& pdf) {
    const Gray g = gray(pdf);
    Box b;
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (g.dark(x, y)) {
          b.left = std::min(b.left, x), b.right = std::max(b.right, x);
          b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
        }
    return b;
  }
};

// Full blocks at column 20 of line 6 and column 29 of line 8, on a 4 by 2 inch page.
const std::string kBlocks = "\r\n\r\n\r\n\r\n\r\n\r\n" + std::string(20, ' ') + "█\r\n\r\n" +
                            std::string(29, ' ') + "█";
const Stock kCard{4 * kInch, 2 * kInch, 0, 0, 0};

TEST_F(NudgeTest, AnOffsetMovesTheInkByItsMillimetres) {
  const Box plain = ink(render(kBlocks, kCard));
  ASSERT_GE(plain.right, 0);
  struct Case {
    double right_mm, down_mm;
  };
  for (const Case c : {Case{10, 5}, Case{-3.5, -7}}) {
    const Box moved = ink(render(kBlocks, kCard, {c.right_mm, c.down_mm, 100}));
    EXPECT_NEAR(moved.left - plain.left, c.right_mm * 10, 1) << c.right_mm;
    EXPECT_NEAR(moved.right - plain.right, c.right_mm * 10, 1) << c.right_mm;
    EXPECT_NEAR(moved.top - plain.top, c.down_mm * 10, 1) << c.down_mm;
    EXPECT_NEAR(moved.bottom - plain.bottom, c.down_mm * 10, 1) << c.down_mm;
  }
}

TEST_F(NudgeTest, AScaleGrowsOrShrinksThePageAboutItsTopLeftCorner) {
  const Box plain = ink(render(kBlocks, kCard));
  for (const int percent : {50, 125}) {
    const Box scaled = ink(render(kBlocks, kCard, {0, 0, percent}));
    const double k = percent / 100.0;
    // Each edge is found to the dot, and the scaled one's dot may round the other way.
    EXPECT_NEAR(scaled.left, plain.left * k, 2) << percent;
    EXPECT_NEAR(scaled.top, plain.top * k, 2) << percent;
    EXPECT_NEAR(scaled.right + 1, (plain.right + 1) * k, 2) << percent;
    EXPECT_NEAR(scaled.bottom + 1, (plain.bottom + 1) * k, 2) << percent;
  }
}

// The grid's words stand on white: where a character's cell, or the one blank between two
// words, lies over a line, the line is not drawn; elsewhere it is.
TEST_F(NudgeTest, TheGridsWordsStandClearOfItsLines) {
  constexpr int kPitch = kInch / 10;
  Page page{8 * kInch, 4 * kInch, {}};
  // Two full stops one blank apart, across the heavy line 50 mm down, the first also over
  // the heavy line 50 mm across; a full stop's ink is low in its cell, below the line.
  page.glyphs.push_back({from_mm(48), from_mm(48), kPitch, kLine, '.'});
  page.glyphs.push_back({from_mm(48) + 2 * kPitch, from_mm(48), kPitch, kLine, '.'});
  PdfDocument doc(Nudge{}, kCreated);
  doc.add_with_grid(page, from_mm(10));
  doc.finish();
  const Gray g = gray(doc.take());
  ASSERT_FALSE(g.pixels.empty());
  auto dark = [&](double x_mm, double y_mm) { return g.dark(int(x_mm * 10), int(y_mm * 10)); };
  EXPECT_FALSE(dark(50, 49));  // the line down, in the first character's cell
  EXPECT_FALSE(dark(48.5, 50));  // the line across, in the first character's cell
  EXPECT_FALSE(dark(51.8, 50));  // in the blank between them
  EXPECT_FALSE(dark(54.3, 50));  // in the second's cell
  EXPECT_TRUE(dark(50, 47));  // the lines away from the words
  EXPECT_TRUE(dark(60, 50));
}

// Ink that the nudge or the stock puts wholly off the page is not in the document, so its
// text can't be found in it either.
TEST_F(PdfTest, InkOffThePageIsLeftOut) {
  const Stock inch{kInch, kInch, 0, 0, 0};  // ten columns
  EXPECT_EQ(text(render("ABCDEFGHIJKLMNOP", inch)), "ABCDEFGHIJ\n\f");
  EXPECT_EQ(text(render("ABCDEFGHIJKLMNOP", inch, {-5.08, 0, 100})), "CDEFGHIJKL\n\f");
  EXPECT_EQ(text(render("ABCDEFGHIJKLMNOP", inch, {0, 0, 50})), "ABCDEFGHIJKLMNOP\n\f");
}

}  // namespace
}  // namespace q
