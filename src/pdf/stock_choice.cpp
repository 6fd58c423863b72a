/*
 * Keeps the stock choices as keyword lines in a small text file, where an empty string in the
 * struct and a line left out of the file mean the same: nothing chosen.
 */
#include "pdf/stock_choice.h"

#include <cerrno>
#include <fstream>

#include "platform/posix.h"

namespace q {

namespace fs = std::filesystem;

namespace {

// The rest of a line after its first word and the blanks that follow it.
std::string after(const std::string& line, const std::string& word) {
  // The blank is part of the match, so a longer word such as "labelsheet" is not taken for
  // "labels".
  if (!line.starts_with(word + " ")) return "";
  const size_t from = line.find_first_not_of(' ', word.size());
  if (from == std::string::npos) return "";
  std::string rest = line.substr(from);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.pop_back();
  return rest;
}

}  // namespace

StockChoice read_stock_choice(const fs::path& data_dir) {
  StockChoice c;
  std::ifstream in(data_dir / kStockFile);
  std::string line;
  while (std::getline(in, line)) {
    // A keyword without a value leaves the field as it is, and of two lines with the same keyword
    // the later one wins.
    if (auto v = after(line, "labels"); !v.empty()) c.labels = v;
    if (auto v = after(line, "envelopes"); !v.empty()) c.envelopes = v;
    if (auto v = after(line, "custom"); !v.empty()) c.custom = v;
  }
  return c;
}

bool write_stock_choice(const fs::path& data_dir, const StockChoice& choice, std::string& error) {
  std::string text;
  if (!choice.labels.empty()) text += "labels " + choice.labels + "\n";
  if (!choice.envelopes.empty()) text += "envelopes " + choice.envelopes + "\n";
  if (!choice.custom.empty()) text += "custom " + choice.custom + "\n";
  if (replace_file(data_dir / kStockFile, text)) return true;
  error = std::string(kStockFile) + ": " + errno_text(errno);
  return false;
}

}  // namespace q
