// Folding and the word search. The vector filter compares two bytes of the word at once
// against 16 or 32 places of the text and checks the whole word only where both agree; with
// the word's two rarest bytes chosen, few places get that far.
#include "store/text_search.h"

#include <algorithm>
#include <cstring>

#include "data/unicode.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace q {

namespace {

const char* plain_find(const char* from, const char* to, std::string_view w) {
  std::string_view text(from, size_t(to - from));
  size_t at = text.find(w);
  return at == std::string_view::npos ? nullptr : from + at;
}

#if defined(__x86_64__)

// The first place of a vector's candidates (one bit each in mask) that holds the whole word.
inline const char* first_match(const char* at, unsigned mask, std::string_view w) {
  for (; mask; mask &= mask - 1) {
    const char* place = at + __builtin_ctz(mask);
    if (std::memcmp(place, w.data(), w.size()) == 0) return place;
  }
  return nullptr;
}

const char* sse2_find(const char* from, const char* to, std::string_view w, size_t p1, size_t p2) {
  const size_t m = w.size(), n = size_t(to - from);
  const __m128i b1 = _mm_set1_epi8(w[p1]), b2 = _mm_set1_epi8(w[p2]);
  size_t i = 0;
  for (; i + m + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + p1));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + p2));
    auto mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b1), _mm_cmpeq_epi8(b, b2))));
    if (const char* hit = first_match(from + i, mask, w)) return hit;
  }
  return plain_find(from + i, to, w);  // the last few places
}

__attribute__((target("avx2"))) const char* avx2_find(const char* from, const char* to, std::string_view w,
                                                      size_t p1, size_t p2) {
  const size_t m = w.size(), n = size_t(to - from);
  const __m256i b1 = _mm256_set1_epi8(w[p1]), b2 = _mm256_set1_epi8(w[p2]);
  size_t i = 0;
  for (; i + m + 32 <= n; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + p1));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + p2));
    auto mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, b1), _mm256_cmpeq_epi8(b, b2))));
    if (const char* hit = first_match(from + i, mask, w)) return hit;
  }
  return plain_find(from + i, to, w);  // the last few places
}

Scan best_scan() {
  static const Scan best = __builtin_cpu_supports("avx2") ? Scan::Avx2 : Scan::Sse2;
  return best;
}

#else

Scan best_scan() { return Scan::Plain; }

#endif

}  // namespace

std::vector<std::string> query_words(std::string_view query) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < query.size()) {
    const size_t start = query.find_first_not_of(' ', i);
    if (start == std::string_view::npos) break;
    size_t end = query.find(' ', start);
    if (end == std::string_view::npos) end = query.size();
    std::string w;
    fold_into(w, query.substr(start, end - start));
    if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(std::move(w));
    i = end;
  }
  return words;
}

WordFinder::WordFinder(std::string word, const std::array<uint64_t, 256>& counts, Scan scan)
    : word_(std::move(word)), scan_(std::min(scan, best_scan())) {  // never more than the processor has
  auto count = [&](size_t i) { return counts[uint8_t(word_[i])]; };
  size_t a = 0;
  for (size_t i = 1; i < word_.size(); ++i)
    if (count(i) < count(a)) a = i;
  size_t b = a;
  for (size_t i = 0; i < word_.size(); ++i)
    if (i != a && (b == a || count(i) < count(b))) b = i;
  p1_ = std::min(a, b);
  p2_ = std::max(a, b);
  // Places expected to pass the filter, in proportion: the product of two independent bytes'
  // counts, or one byte's count times the text's length for a word of one byte.
  double total = 0;
  for (uint64_t c : counts) total += double(c);
  if (!word_.empty())
    rarity_ = p1_ == p2_ ? double(count(p1_)) * total : double(count(p1_)) * double(count(p2_));
}

const char* WordFinder::find(const char* from, const char* to) const {
  if (word_.empty() || to - from < ptrdiff_t(word_.size())) return nullptr;
#if defined(__x86_64__)
  if (scan_ == Scan::Avx2) return avx2_find(from, to, word_, p1_, p2_);
  if (scan_ == Scan::Sse2) return sse2_find(from, to, word_, p1_, p2_);
#endif
  return plain_find(from, to, word_);
}

}  // namespace q
