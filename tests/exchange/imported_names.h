// What the vCard and CSV readers make of a file, shown as text a test can state: each name
// as "FIELD value" parts for its non-blank fields (CP437 shown as UTF-8), its categories,
// and whether it was cut or had characters replaced.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/contact.h"

namespace q::test {

std::string describe(const ImportedName& n);

// The bytes of a file in tests/exchange/fixtures.
std::string fixture(const std::string& name);

// Hands `bytes` over in chunks of `chunk` bytes, as a file's reads would.
std::function<std::string_view()> chunks(const std::string& bytes, size_t chunk);

// Every name a reader gives, described, and what it skipped.
struct ReadNames {
  std::vector<std::string> names;
  long skipped = 0;
};
template <class Reader>
ReadNames read_names(Reader&& reader) {
  ReadNames r;
  ImportedName n;
  while (reader.next(n)) r.names.push_back(describe(n));
  r.skipped = reader.skipped();
  return r;
}

// A category of the table.
CatRec category(char code, std::string_view desc);

}  // namespace q::test
