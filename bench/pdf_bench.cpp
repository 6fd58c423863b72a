// The PDF renderer's pages per second on what labels format 7 sends a LaserJet: sheets of 10
// rows of 3 labels, 5 lines each, at the compressed pitch, beside writing the same bytes to a
// file as the job does for the LaserJet itself. 1,000,000 names make 33,334 such sheets.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pdf/pdf_printer.h"

namespace {

constexpr int kSheets = 1000;
const char* const kOutput = "/tmp/quillory-bench-labels.pdf";

template <class F>
double seconds(F fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string padded(const std::string& s, size_t width) { return (s + std::string(width, ' ')).substr(0, width); }

// A label's five lines for name number n: varied, as names are.
std::vector<std::string> label(int n) {
  static const char* const last[] = {"Johnson", "Vanderbilt-Worthington", "Lee", "Martinez", "O'Brien", "Kim"};
  static const char* const first[] = {"Margaret A", "John", "Christopher", "Amy", "Stephanie"};
  static const char* const street[] = {"Main St", "Washington Blvd", "Oak Ave", "Highland Dr"};
  static const char* const city[] = {"Springfield, IL  62704", "Salt Lake City, UT  84101", "Boise, ID  83702"};
  std::vector<std::string> lines{"Mr. " + std::string(first[n % 5]) + " " + last[n % 6],
                                 std::to_string(100 + n % 9000) + " " + street[n % 4],
                                 n % 3 ? "Apt " + std::to_string(n % 40) : "", city[n % 3], ""};
  if (lines[2].empty()) std::swap(lines[2], lines[3]);
  return lines;
}

// The job's bytes: the start codes, then rows framed LF, CR, line, CR, a blank line after each.
std::string format7_sheets(int sheets) {
  std::string out = padded("\x1b(s16.66H", 20) + "\r" + padded("\x1b&l6D", 20) + "\r";
  int n = 0;
  for (int row = 0; row < sheets * 10; ++row, n += 3) {
    const auto a = label(n), b = label(n + 1), c = label(n + 2);
    for (int i = 0; i < 5; ++i)
      out += "\n\r" + std::string(6, ' ') + padded(a[i], 33) + std::string(12, ' ') + padded(b[i], 33) +
             std::string(12, ' ') + padded(c[i], 33) + "\r";
    out += "\n\r" + std::string(69, ' ') + "\r";
  }
  return out + padded("\x1b(s10H", 20) + "\r";
}

// Fed as a job feeds its device, in pieces of tens of kilobytes.
template <class F>
void in_pieces(const std::string& bytes, F take) {
  constexpr size_t kPiece = 32 * 1024;
  for (size_t at = 0; at < bytes.size(); at += kPiece) take(std::string_view(bytes).substr(at, kPiece));
}

void BM_PdfLabelsFormat7(benchmark::State& st) {
  const std::string job = format7_sheets(kSheets);
  const q::Stock stock = q::label_sheet_stock(*q::paper_named("letter"));
  for (auto _ : st) {
    int pages = 0;
    const double took = seconds([&] {
      FILE* f = std::fopen(kOutput, "wb");
      q::PdfPrinter printer(stock, {}, 0);
      auto write_out = [&] {
        const std::string pdf = printer.take();
        std::fwrite(pdf.data(), 1, pdf.size(), f);
      };
      in_pieces(job, [&](std::string_view piece) {
        printer.feed(piece);
        write_out();
      });
      printer.finish();
      write_out();
      std::fclose(f);
      pages = printer.pages();
    });
    st.SetIterationTime(took);
    if (pages != kSheets) st.SkipWithError("the PDF has the wrong number of pages");
    st.counters["pages_per_s"] = pages / took;
  }
  std::remove(kOutput);
}

// The same bytes written to a file, as the job writes them for the LaserJet.
void BM_PdfLabelsFormat7_BytesToFile(benchmark::State& st) {
  const std::string job = format7_sheets(kSheets);
  for (auto _ : st) {
    st.SetIterationTime(seconds([&] {
      FILE* f = std::fopen(kOutput, "wb");
      in_pieces(job, [&](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), f); });
      std::fclose(f);
    }));
  }
  std::remove(kOutput);
}

#define PDF_CASE(fn) BENCHMARK(fn)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond)
PDF_CASE(BM_PdfLabelsFormat7_BytesToFile);
PDF_CASE(BM_PdfLabelsFormat7);

}  // namespace
