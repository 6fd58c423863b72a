/*
 * Supplies the readers' tests with input (fixture bytes, chunked reads, category records) and
 * renders each imported name as one line of text to compare.
 */
#include "setup/imported_names.h"

#include <memory>

#include "data/text.h"
#include "platform/cp437.h"
#include "support/harness.h"

namespace q::test {

std::string describe(const ImportedName& n) {
  const NameRec& r = n.rec;
  const std::pair<const char*, const std::string*> fields[] = {
      {"TITLE", &r.NAM_TITLE}, {"FRST", &r.NAM_FRST}, {"LAST", &r.NAM_LAST},
      {"ADDR1", &r.NAM_ADDR1}, {"ADDR2", &r.NAM_ADDR2}, {"ADDR3", &r.NAM_ADDR3},
      {"CITY", &r.NAM_CITY},   {"ST", &r.NAM_ST},       {"ZIP", &r.NAM_ZIP},
      {"HMPH", &r.NAM_HMPH},   {"WKPH", &r.NAM_WKPH},   {"EXT", &r.NAM_EXT},
      {"SALN", &r.NAM_SALN},   {"CATS", &r.NAM_CATS},   {"CMTS", &r.NAM_CMTS},
  };
  std::string out;
  // The separator goes in only once something is written, so skipped fields leave no stray bars.
  auto part = [&](const std::string& text) { out += (out.empty() ? "" : " | ") + text; };
  for (const auto& [name, value] : fields)
    if (!blank(*value)) part(std::string(name) + " " + cp437_to_utf8(clip(*value)));
  // Zero counts as no date and is left out, like a blank field.
  if (r.NAM_UPDT != 0) part("UPDT " + std::to_string(r.NAM_UPDT));
  if (!n.categories.empty()) {
    std::string words;
    for (const std::string& w : n.categories) words += (words.empty() ? "" : "|") + cp437_to_utf8(w);
    part("WORDS " + words);
  }
  if (n.cut) part("cut");
  if (n.replaced) part("replaced");
  return out;
}

CatRec category(char code, std::string_view desc) {
  CatRec c;
  c.CAT_CODE = std::string(1, code);
  // Padded to 30 so that it has the fixed width of a stored field.
  c.CAT_DESC = pad(desc, 30);
  return c;
}

std::string fixture(const std::string& name) {
  return read_file(std::string(QUILLORY_TEST_DIR) + "/setup/fixtures/" + name);
}

// Holds a reference to `bytes`, so the string must outlive the returned function. Five bytes in
// chunks of 2 come as 2, 2, 1, then empty views.
std::function<std::string_view()> chunks(const std::string& bytes, size_t chunk) {
  // Shared, so copies of the function continue from one position.
  auto at = std::make_shared<size_t>(0);
  return [&bytes, chunk, at] {
    std::string_view v = std::string_view(bytes).substr(std::min(*at, bytes.size()), chunk);
    *at += v.size();
    return v;
  };
}

}  // namespace q::test
