// What the vCard and CSV readers make of a file, shown as text a test can state: each name
// as "FIELD value" parts for its non-blank fields (CP437 shown as UTF-8), its categories,
// and whether it was cut or had characters replaced.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/contact.h"

namespace q::test {

std::string describe(const ImportedName& n);

// The bytes of a file in tests/setup/fixtures.
std::string fixture(const std::string& name);

// Hands `bytes` over in chunks of `chunk` bytes, as a file's reads would.
std::function<std::string_view()> chunks(const std::string& bytes, size_t chunk);

// Every name a reader gives, described. Reader has next(ImportedName&).
template <class Reader>
std::vector<std::string> describe_all(Reader& reader) {
  std::vector<std::string> out;
  ImportedName n;
  while (reader.next(n)) out.push_back(describe(n));
  return out;
}

}  // namespace q::test
