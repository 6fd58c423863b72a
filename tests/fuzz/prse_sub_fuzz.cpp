// Fuzz target for PRSE_SUB, the decoder of the printer codes typed in setup: any text gives at
// most 20 bytes with no blank at the end; only the first 20 characters count; a text without
// "<" is itself without its blanks; and bytes written as <n> decode back to themselves.
// fuzz-sources: src/format/name_line.cpp src/data/text.cpp src/data/unicode.cpp
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/unicode.h"
#include "format/compose.h"

namespace {

std::string without_blanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

std::string clipped(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view code(reinterpret_cast<const char*>(data), size);
  const std::string out = q::PRSE_SUB(code);
  if (q::columns(out) > 20) abort();
  if (!out.empty() && out.back() == ' ') abort();

  // The setup field is 20 columns: anything beyond them is not part of the code.
  const std::string_view field = code.substr(0, q::bytes_in_columns(code, 20));
  if (q::PRSE_SUB(field) != out) abort();
  // Every byte sent stands for at least one character typed that is not a blank.
  if (out.size() > without_blanks(field).size()) abort();
  if (field.find('<') == std::string_view::npos && out != clipped(without_blanks(field))) abort();
  // A decoded text that holds nothing the decoder reads specially decodes to itself.
  if (out.find_first_of("< ") == std::string::npos && q::PRSE_SUB(out) != out) abort();

  // The same bytes written as decimals in brackets, as many as fit in the field, come back.
  std::string encoded, bytes;
  for (unsigned char b : code) {
    std::string one = "<" + std::to_string(b) + ">";
    if (encoded.size() + one.size() > 20) break;
    encoded += one;
    bytes += char(b);
  }
  if (q::PRSE_SUB(encoded) != clipped(bytes)) abort();
  return 0;
}
