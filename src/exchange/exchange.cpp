// The line format of the comma-delimited files. Kept apart from the store and the screen so
// the fuzz target builds from this file alone.
#include "exchange/exchange.h"

#include <algorithm>

#include "data/text.h"
#include "data/unicode.h"
#include "platform/cp437.h"

namespace q {

namespace {

// The fields of a line are the name record's text fields, in stored order.
constexpr std::array<NameField, kExchangeFields> kLineFields = [] {
  std::array<NameField, kExchangeFields> fields{};
  size_t n = 0;
  for (const NameField& f : kNameFields)
    if (f.text) fields.at(n++) = f;
  if (n != kExchangeFields) throw "a line has a field for every text field of the record";
  return fields;
}();

void append_capped(std::string& field, char c) {
  if (field.size() < kMaxFieldText) field.push_back(c);
}

}  // namespace

void append_export_line(std::string& out, const NameRec& r) {
  for (size_t i = 0; i < kExchangeFields; ++i) {
    const std::string& v = r.*kLineFields[i].text;
    // A quote becomes a blank before the trailing blanks go, so a closing quote goes too.
    // (Scanned by hand: find_last_not_of looks each byte up in its set, and most fields are
    // mostly blanks.)
    size_t end = v.size();
    while (end > 0 && (v[end - 1] == ' ' || v[end - 1] == '"')) --end;
    if (i > 0) out += ',';
    out += '"';
    const size_t from = out.size();
    append_cp437(out, std::string_view(v).substr(0, end));  // the layout is code page 437
    if (v.find('"') < end) std::replace(out.begin() + std::ptrdiff_t(from), out.end(), '"', ' ');
    // A mark code page 437 has no room for leaves nothing, which may bare a blank before it.
    while (out.size() > from && out.back() == ' ') out.pop_back();
    out += '"';
  }
}

std::string export_line(const NameRec& r) {
  std::string line;
  append_export_line(line, r);
  return line;
}

bool ImportLineReader::have_bytes() {
  if (chunk_.empty()) chunk_ = more_();
  return !chunk_.empty();
}

bool ImportLineReader::next(std::string& line) {
  if (ended_) return false;
  if (!have_bytes() || chunk_.front() == kCtrlZ) {
    ended_ = true;
    return false;
  }
  line.clear();
  size_t pos = 0;  // where the next byte goes
  size_t column = 0;      // characters before it, for tab stops
  bool quoted = false;    // inside a quoted field
  size_t field_size = 0;  // characters of the field being written, its quotes included
  auto put = [&](char c) {
    if (pos < line.size()) line[pos] = c;
    else line.push_back(c);
    ++pos;
    if ((uint8_t(c) & 0xC0) != 0x80) ++column;  // not the inside of a UTF-8 character
    if (c == '"') quoted = !quoted;
    field_size = c == ',' && !quoted ? 0 : field_size + 1;
  };
  while (have_bytes()) {
    char c = chunk_.front();
    chunk_.remove_prefix(1);
    if (c == '\n') return true;
    if (c == kCtrlZ) break;
    // Past the cap only an over-long field loses its text: the quotes and commas that end
    // it, and the fields after it, are kept, up to a bound for the whole line.
    if (pos >= kMaxLine && (pos >= kMaxKept || (field_size >= kMaxFieldText + 2 && c != '"' &&
                                                 (c != ',' || quoted))))
      continue;
    if (c == '\r') {
      // Not a line end: what follows overwrites the line from its start, so a CR LF pair
      // ends a line just as a lone LF does.
      pos = 0;
      column = 0;
      quoted = false;
      field_size = 0;
    } else if (c == '\t') {
      do put(' ');
      while (column % 8 != 0 && pos < kMaxLine);
    } else {
      put(c == '\0' ? ' ' : c);  // a NUL is no character of a name: a blank, as the screen shows it
    }
  }
  ended_ = true;
  return true;
}

void split_fields(std::string_view line, ExchangeFields& f) {
  for (std::string& field : f) field.clear();
  size_t i = 0;
  const size_t n = line.size();
  for (std::string& field : f) {
    if (i < n && line[i] == '"') {
      for (++i; i < n; ++i) {
        if (line[i] == '"') {
          if (i + 1 < n && line[i + 1] == '"') ++i;  // a doubled quote stands for one
          else break;                                // the closing quote
        }
        append_capped(field, line[i]);
      }
      i = std::min(line.find(',', i), n);  // what follows the closing quote is dropped
    } else {
      for (; i < n && line[i] != ','; ++i) {
        if (line[i] == '"' && i + 1 < n && line[i + 1] == '"') ++i;
        append_capped(field, line[i]);
      }
    }
    if (i >= n) break;
    ++i;  // past the comma
  }
}

bool fill_name(NameRec& r, const ExchangeFields& f) {
  bool cut = false;
  for (size_t i = 0; i < kExchangeFields; ++i) {
    std::string& to = r.*kLineFields[i].text;
    const size_t width = kLineFields[i].width;
    if (columns(clipped(f[i])) > width) cut = true;
    pad_into(to, f[i], width);
  }
  return cut;
}

}  // namespace q
