// The stocks chosen for the PDF printer, kept in a small text file of its own in the data
// directory, STOCK.DAT, beside PDF.DAT, so that SETUP.DAT keeps its layout. A line each:
//   labels Avery L7160
//   envelopes DL
//   custom Avery L7163
// the label product that label format 8 prints on, the envelope that envelopes print on
// (none: the envelope of the classic layout) and the label product that custom labels print
// on (none: one custom label a page).
#pragma once
#include <filesystem>
#include <string>

namespace q {

inline constexpr const char* kStockFile = "STOCK.DAT";
// The label format that prints on the chosen label product.
inline constexpr int kSheetFormat = 8;

struct StockChoice {
  std::string labels;     // "Brand Part", or empty
  std::string envelopes;  // a paper's name or "width x height", or empty
  std::string custom;     // "Brand Part", or empty
};

// What is on file; no file, or a line that is no choice, chooses nothing.
StockChoice read_stock_choice(const std::filesystem::path& data_dir);
// Writes the file whole under a temporary name, which then takes the file's name. False,
// with `error`, when it failed; the old file is as it was.
bool write_stock_choice(const std::filesystem::path& data_dir, const StockChoice& choice, std::string& error);

}  // namespace q
