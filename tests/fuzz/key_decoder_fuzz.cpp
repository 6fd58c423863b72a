// Fuzz target for the key decoder: any bytes, cut into chunks at any points with time
// passing between them, must decode to real keys only and leave nothing held for good.
// Build with clang++ -fsanitize=fuzzer,address -Isrc, together with the decoder's sources.
// fuzz-sources: src/platform/key_decoder.cpp src/platform/cp437.cpp src/data/unicode.cpp
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/key_decoder.h"

namespace {

void check_keys(q::KeyDecoder& d) {
  while (auto k = d.pop()) {
    if (k->code == q::K::None) abort();
    bool is_char = k->code == q::K::Char;
    if (is_char != (k->ch != 0)) abort();
    // A typed character is a character: never a control, a surrogate or beyond Unicode.
    if (is_char && (k->ch < 32 || (k->ch >= 127 && k->ch < 160) ||
                    (k->ch >= 0xD800 && k->ch < 0xE000) || k->ch > 0x10FFFF))
      abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks how the rest is cut up and how long the pauses are.
  size_t chunk = 1 + data[0] % 16;
  int pause = data[0] >> 4;  // 0..15 ms: under the Esc delay unless several add up
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  q::KeyDecoder d;
  while (!rest.empty()) {
    size_t n = rest.size() < chunk ? rest.size() : chunk;
    d.feed(rest.substr(0, n));
    rest.remove_prefix(n);
    d.elapsed(pause);
    check_keys(d);
  }
  d.elapsed(q::KeyDecoder::kEscDelayMs);
  check_keys(d);
  if (d.mid_sequence()) abort();
  return 0;
}
