// Fuzz target for the import's vCard and header-CSV readers, chosen as the import chooses
// them (a header row found in the first line picks the CSV reader, anything else goes to the
// vCard reader): any bytes, handed over in chunks of any size, read to the same names; every
// field keeps its width; and each name, written back by this program's writer of that kind
// and read again, comes back the same, its categories through one category table.
// fuzz-sources: src/exchange/vcard_read.cpp src/exchange/vcard_write.cpp src/exchange/csv_read.cpp src/exchange/csv_write.cpp src/exchange/contact.cpp src/exchange/countries.cpp src/exchange/charsets.cpp src/exchange/category_words.cpp src/exchange/import_format.cpp src/platform/cp437.cpp src/data/unicode.cpp src/data/text.cpp src/data/dates.cpp src/data/records.cpp src/data/cattbl.cpp
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/text.h"
#include "exchange/category_words.h"
#include "exchange/csv_read.h"
#include "exchange/csv_write.h"
#include "exchange/import_format.h"
#include "exchange/vcard_read.h"
#include "exchange/vcard_write.h"

namespace {

using q::ImportedName;

std::function<std::string_view()> in_chunks(std::string_view bytes, size_t chunk) {
  return [bytes, chunk]() mutable {
    std::string_view v = bytes.substr(0, chunk);
    bytes.remove_prefix(v.size());
    return v;
  };
}

struct Read {
  std::vector<ImportedName> names;
  long skipped = 0;
};

Read read(std::string_view bytes, size_t chunk, const q::DetectedFormat& format) {
  Read r;
  ImportedName n;
  if (format.format == q::ImportFormat::HeaderCsv) {
    q::CsvReader reader(in_chunks(bytes, chunk), format.delimiter);
    while (reader.next(n)) r.names.push_back(n);
    r.skipped = reader.skipped();
  } else {
    q::VcardReader reader(in_chunks(bytes, chunk));
    while (reader.next(n)) r.names.push_back(n);
    r.skipped = reader.skipped();
  }
  return r;
}

bool same(const ImportedName& a, const ImportedName& b) {
  return a.rec == b.rec && a.categories == b.categories && a.cut == b.cut;
}

void check_widths(const q::NameRec& r) {
  static const q::NameRec blank;
  q::NameRec copy = r;
  copy.normalise();  // pads or cuts every field to its width
  if (!(copy == r) || r.NAM_CATS != blank.NAM_CATS) abort();
}

// A name written back and read again is the same name.
void check_written_back(ImportedName n, const q::DetectedFormat& format, q::CategoryCodes& codes,
                        const std::vector<q::CatRec>& table) {
  if (q::blank(n.rec.NAM_LAST)) return;  // the import skips it
  bool cut = false;
  // Category codes the file kept (this program's own CSV) are kept; words become codes.
  auto codes_of = [&](const ImportedName& name) {
    return name.codes.empty() ? codes.codes_for(name.categories, cut)
                              : codes.kept_codes(name.codes, name.categories);
  };
  n.rec.NAM_CATS = codes_of(n);
  std::string file;
  q::DetectedFormat again = format;
  if (format.format == q::ImportFormat::HeaderCsv) {
    file = std::string(q::csv_header()) + "\r\n";
    q::append_csv_row(file, n.rec, table);
    again.delimiter = ',';
  } else {
    q::append_vcard(file, n.rec, table, 1);
  }
  Read back = read(file, file.size(), again);
  if (back.names.size() != 1 || back.skipped != 0) abort();
  ImportedName& b = back.names[0];
  b.rec.NAM_CATS = codes_of(b);
  if (!(b.rec == n.rec) || b.cut) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the chunk size the rest is handed over in.
  const size_t chunk = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const q::DetectedFormat format = q::detect_format(bytes.substr(0, q::kDetectBytes));
  const Read whole = read(bytes, bytes.size() + 1, format);
  const Read pieces = read(bytes, chunk, format);
  if (whole.skipped != pieces.skipped || whole.names.size() != pieces.names.size()) abort();
  std::vector<q::CatRec> table;
  q::CategoryCodes codes(table);
  for (size_t i = 0; i < whole.names.size(); ++i) {
    if (!same(whole.names[i], pieces.names[i])) abort();
    check_widths(whole.names[i].rec);
    check_written_back(whole.names[i], format, codes, table);
  }
  return 0;
}
