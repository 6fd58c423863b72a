// The line format of the comma-delimited files. Kept apart from the store and the screen so
// the fuzz target builds from this file alone.
#include "setup/exchange.h"

#include <algorithm>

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

constexpr char kCtrlZ = 26;

void append_capped(std::string& field, char c) {
  if (field.size() < kMaxFieldText) field.push_back(c);
}

}  // namespace

std::string export_line(const NameRec& r) {
  std::string line;
  for (size_t i = 0; i < kExchangeFields; ++i) {
    const std::string& v = r.*kLineFields[i].text;
    // A quote becomes a blank before the trailing blanks go, so a closing quote goes too.
    const size_t end = v.find_last_not_of(" \"") + 1;  // npos + 1 is 0: all blank
    if (i > 0) line += ',';
    line += '"';
    const size_t from = line.size();
    line.append(v, 0, end);
    std::replace(line.begin() + std::ptrdiff_t(from), line.end(), '"', ' ');
    line += '"';
  }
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
  size_t pos = 0;  // where the next character goes
  auto put = [&](char c) {
    if (pos < line.size()) line[pos] = c;
    else line.push_back(c);
    ++pos;
  };
  while (have_bytes()) {
    char c = chunk_.front();
    chunk_.remove_prefix(1);
    if (c == '\n') return true;
    if (c == kCtrlZ) break;
    if (pos >= kMaxLine) continue;  // the rest of an over-long line is dropped
    if (c == '\r') {
      // Not a line end: what follows overwrites the line from its start, so a CR LF pair
      // ends a line just as a lone LF does.
      pos = 0;
    } else if (c == '\t') {
      do put(' ');
      while (pos % 8 != 0 && pos < kMaxLine);
    } else {
      put(c);
    }
  }
  ended_ = true;
  return true;
}

ExchangeFields split_fields(std::string_view line) {
  ExchangeFields f;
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
  return f;
}

void fill_name(NameRec& r, const ExchangeFields& f) {
  for (size_t i = 0; i < kExchangeFields; ++i) {
    std::string& to = r.*kLineFields[i].text;
    to.assign(f[i], 0, kLineFields[i].width);
    to.resize(kLineFields[i].width, ' ');
  }
}

}  // namespace q
