// Categories travel between programs as words ("Family", "Work"); the names file keeps
// one-character codes. A word stands for the category whose description matches it, letter
// case and blanks around it aside; a word no category has gets a new category with the
// first free code of kNewCategoryCodes and the word as its description, while codes last.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/records.h"

namespace q {

// The codes new categories take, in this order.
constexpr std::string_view kNewCategoryCodes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

class CategoryCodes {
 public:
  // Works on a category table in ascending code order; a new category is inserted in its
  // place, so the table stays in that order.
  explicit CategoryCodes(std::vector<CatRec>& table);
  // The 8-character category string of a name with these words: each word's code, in the
  // order of the words, each code once. `cut` is set when a word was left without a code
  // (every code in use), did not fit a description, or the name has more than eight codes.
  std::string codes_for(const std::vector<std::string>& words, bool& cut);
  // The category string a file kept as it was (`codes`, at its width), its codes kept even
  // where this table has no category for them. `words` name its codes, each code once in
  // the string's order, an empty word for a code that had no category: a code this table
  // lacks becomes a category with its word, unless a category has that description already.
  std::string kept_codes(const std::string& codes, const std::vector<std::string>& words);
  // How many categories codes_for has added to the table.
  int created() const { return created_; }

 private:
  char code_for(std::string_view word, bool& cut);
  std::vector<CatRec>& table_;
  std::unordered_map<std::string, char> by_description_;
  size_t next_free_ = 0;  // where in kNewCategoryCodes to look for a free code
  int created_ = 0;
};

// The descriptions of a name's category codes as one list, in the order of its codes, each
// code once (a code without a category has no description and is left out), blanks around
// them trimmed; separated by `separator`, with each \ , ; and ::: in a description (and a
// star that begins one) behind a backslash: the form the readers split such lists by. With
// `keep_places` a code without a category has an empty description in the list, so that
// each description stands at its code's place.
std::string category_list(const NameRec& r, const std::vector<CatRec>& table, char separator,
                          bool keep_places = false);

}  // namespace q
