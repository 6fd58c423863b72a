#include "exchange/category_words.h"

#include <algorithm>

#include "data/cattbl.h"
#include "data/text.h"
#include "exchange/text_view.h"

namespace q {

namespace {

constexpr size_t kMaxCodes = 8;  // the width of a name's category string

// What a description and a word are compared by: capitals, no blanks around, the width of a
// description.
std::string match_key(std::string_view text) { return upper(trim(trim(text).substr(0, 30))); }

}  // namespace

CategoryCodes::CategoryCodes(std::vector<CatRec>& table) : table_(table) {
  for (const CatRec& c : table_) by_description_.emplace(match_key(c.CAT_DESC), c.CAT_CODE[0]);
}

char CategoryCodes::code_for(std::string_view word, bool& cut) {
  const std::string key = match_key(word);
  if (key.empty()) return 0;
  if (auto it = by_description_.find(key); it != by_description_.end()) return it->second;
  while (next_free_ < kNewCategoryCodes.size() && find_cat(table_, kNewCategoryCodes[next_free_]))
    ++next_free_;
  if (next_free_ == kNewCategoryCodes.size()) {
    cut = true;  // every code is in use
    return 0;
  }
  CatRec c;
  c.CAT_CODE = std::string(1, kNewCategoryCodes[next_free_]);
  if (trim(word).size() > c.CAT_DESC.size()) cut = true;
  c.CAT_DESC = pad(trim(word), c.CAT_DESC.size());
  table_.insert(std::lower_bound(table_.begin(), table_.end(), c, code_before), c);
  by_description_.emplace(key, c.CAT_CODE[0]);
  ++created_;
  return c.CAT_CODE[0];
}

std::string CategoryCodes::codes_for(const std::vector<std::string>& words, bool& cut) {
  std::string codes;
  for (const std::string& w : words) {
    if (codes.size() == kMaxCodes) {
      // A ninth category is left out, and no category is made for it.
      const std::string key = match_key(w);
      auto known = by_description_.find(key);
      if (!key.empty() &&
          (known == by_description_.end() || codes.find(known->second) == std::string::npos))
        cut = true;
      continue;
    }
    const char code = code_for(w, cut);
    if (code != 0 && codes.find(code) == std::string::npos) codes += code;
  }
  return pad(codes, kMaxCodes);
}

std::string CategoryCodes::kept_codes(const std::string& codes,
                                      const std::vector<std::string>& words) {
  auto word = words.begin();
  for (size_t at = 0; at < codes.size() && word != words.end(); ++at) {
    const char code = codes[at];
    if (code == ' ' || codes.find(code) < at) continue;
    const std::string key = match_key(*word);
    if (!key.empty() && !find_cat(table_, code) && !by_description_.contains(key)) {
      CatRec c;
      c.CAT_CODE = std::string(1, code);
      c.CAT_DESC = pad(trim(*word), c.CAT_DESC.size());
      table_.insert(std::lower_bound(table_.begin(), table_.end(), c, code_before), c);
      by_description_.emplace(key, code);
      ++created_;
    }
    ++word;
  }
  return codes;
}

std::string category_list(const NameRec& r, const std::vector<CatRec>& table, char separator,
                          bool keep_places) {
  std::string list;
  bool first = true;
  for (size_t at = 0; at < r.NAM_CATS.size(); ++at) {
    const char code = r.NAM_CATS[at];
    if (code == ' ' || r.NAM_CATS.find(code) < at) continue;  // each code once
    const CatRec* c = find_cat(table, code);
    if (!c && !keep_places) continue;  // no category, no description
    const std::string_view d = c ? trim(c->CAT_DESC) : "";
    if (!first) list += separator;
    first = false;
    for (size_t i = 0; i < d.size(); ++i) {
      if (d[i] == '\\' || d[i] == ',' || d[i] == ';' || d.substr(i, 3) == ":::" ||
          (i == 0 && d.starts_with("* ")))  // not Google's mark of its own groups
        list += '\\';
      list += d[i];
    }
  }
  return list;
}

}  // namespace q
