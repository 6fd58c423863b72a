/*
 * Turns a name read from a file into one line of text that a test can compare, and supplies
 * fixture bytes, category records and chunked input for the readers. Fields appear in the order of
 * kNameFields, then the category words, then the cut mark.
 */
#include "exchange/imported_names.h"

#include <memory>

#include "data/text.h"
#include "support/harness.h"

namespace q::test {

std::string describe(const ImportedName& n) {
  const NameRec& r = n.rec;
  std::string out;
  auto part = [&](const std::string& text) { out += (out.empty() ? "" : " | ") + text; };
  for (const NameField& f : kNameFields) {
    const std::string name = std::string(f.name).substr(4);  // without NAM_
    if (f.text && !blank(r.*f.text)) part(name + " " + clip(r.*f.text));
    if (!f.text && r.*f.date != 0) part(name + " " + std::to_string(r.*f.date));
  }
  if (!n.categories.empty()) {
    std::string words;
    for (const std::string& w : n.categories) words += (words.empty() ? "" : "|") + w;
    part("WORDS " + words);
  }
  if (n.cut) part("cut");
  return out;
}

CatRec category(char code, std::string_view desc) {
  CatRec c;
  c.CAT_CODE = std::string(1, code);
  c.CAT_DESC = pad(desc, 30);
  return c;
}

std::string fixture(const std::string& name) {
  return read_file(std::string(QUILLORY_TEST_DIR) + "/exchange/fixtures/" + name);
}

// The result keeps a reference to `bytes`, so that string must outlive it. The position is shared,
// so copies of the function continue from one place; at the end it gives empty views.
std::function<std::string_view()> chunks(const std::string& bytes, size_t chunk) {
  auto at = std::make_shared<size_t>(0);
  return [&bytes, chunk, at] {
    std::string_view v = std::string_view(bytes).substr(std::min(*at, bytes.size()), chunk);
    *at += v.size();
    return v;
  };
}

}  // namespace q::test
