// Finding words in folded text (case and accents folded away, see fold_into): a query split
// into words, and the search for one word through a long buffer, with a vector filter on
// x86-64 and a plain search everywhere else.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace q {

// The words of a query (runs of non-blank characters), folded; empty when it holds none.
std::vector<std::string> query_words(std::string_view query);

// The ways to look for a word; Best is the fastest this processor has.
enum class Scan { Plain, Sse2, Avx2, Best };

// One word to look for, prepared once for a buffer: the two positions of the word whose bytes
// are rarest in the text are the ones the vector filter compares first.
class WordFinder {
 public:
  // byte_counts: how often each byte occurs in the text to be searched.
  WordFinder(std::string word, const std::array<uint64_t, 256>& byte_counts, Scan scan = Scan::Best);
  // The first occurrence in [from, to), or null.
  const char* find(const char* from, const char* to) const;
  // How many candidates the filter is expected to let through: smaller is rarer.
  double rarity() const { return rarity_; }
  const std::string& word() const { return word_; }

 private:
  std::string word_;
  size_t p1_ = 0, p2_ = 0;  // the filter's two positions, p1 <= p2
  double rarity_ = 0;
  Scan scan_;
};

}  // namespace q
