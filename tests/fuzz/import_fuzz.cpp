// Fuzz target for the import's line reader and field splitter: any bytes, handed over in
// chunks of any size, read to the same lines; no line holds a byte the reader consumes, nor
// more than the reader keeps of a line; and a name filled from a line's fields, exported and
// imported, exports to the same line again.
// fuzz-sources: src/exchange/exchange.cpp src/exchange/charsets.cpp src/platform/cp437.cpp src/data/unicode.cpp src/data/text.cpp
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/charsets.h"
#include "exchange/exchange.h"
#include "platform/cp437.h"

namespace {

std::vector<std::string> read_lines(std::string_view bytes, size_t chunk) {
  q::ImportLineReader reader([&] {
    std::string_view v = bytes.substr(0, chunk);
    bytes.remove_prefix(v.size());
    return v;
  });
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(line)) lines.push_back(line);
  return lines;
}

void check_line(const std::string& line) {
  if (line.size() > q::ImportLineReader::kMaxKept) abort();
  if (line.find_first_of(std::string_view("\t\n\r\x1a", 4)) != std::string::npos) abort();
}

// A line as the import reads it: UTF-8 as it is, any other bytes as code page 437.
std::string as_read(std::string_view bytes) {
  if (q::valid_utf8(bytes)) return std::string(bytes);
  std::string text;
  q::append_cp437_text(text, bytes);
  return text;
}

void check_round_trip(const std::string& line) {
  q::ExchangeFields fields;
  q::split_fields(as_read(line), fields);
  for (const std::string& f : fields)
    if (f.size() > q::kMaxFieldText) abort();
  q::NameRec name;
  q::fill_name(name, fields);
  // Only a line exported as plain ASCII reads back for sure: code page 437 bytes may happen
  // to make UTF-8 ("┬é"), and a file that does not say its character set can't tell.
  const std::string exported = q::export_line(name);
  if (!std::all_of(exported.begin(), exported.end(), [](char c) { return uint8_t(c) < 128; }))
    return;
  q::NameRec back;
  q::ExchangeFields again;
  q::split_fields(as_read(exported), again);
  q::fill_name(back, again);
  // EXPORT.FIL is code page 437 and its quotes delimit: a character it lacks and a quote come
  // back as their stand-ins, which export as the same line again.
  if (q::export_line(back) != exported) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the chunk size the rest is handed over in.
  size_t chunk = 1 + data[0] % 64;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> lines = read_lines(bytes, bytes.size() + 1);
  if (read_lines(bytes, chunk) != lines) abort();
  for (const std::string& line : lines) {
    check_line(line);
    check_round_trip(line);
  }
  return 0;
}
