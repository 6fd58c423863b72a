// Fuzz target for the import's line reader and field splitter: any bytes, handed over in
// chunks of any size, read to the same lines; no line holds a byte the reader consumes, nor
// more than the reader keeps of a line; and a name filled from a line's fields exports and
// imports back to itself, with its quotes turned into blanks.
// fuzz-sources: src/exchange/exchange.cpp
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange.h"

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

void check_round_trip(const std::string& line) {
  q::ExchangeFields fields;
  q::split_fields(line, fields);
  for (const std::string& f : fields)
    if (f.size() > q::kMaxFieldText) abort();
  q::NameRec name;
  q::fill_name(name, fields);
  q::NameRec back;
  q::ExchangeFields again;
  q::split_fields(q::export_line(name), again);
  q::fill_name(back, again);
  q::NameRec want = name;
  for (const q::NameField& f : q::kNameFields)
    if (f.text)
      for (char& c : want.*f.text)
        if (c == '"') c = ' ';
  if (!(back == want)) abort();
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
