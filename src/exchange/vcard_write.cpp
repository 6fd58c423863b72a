#include "exchange/vcard_write.h"

#include "data/text.h"
#include "exchange/category_words.h"
#include "exchange/contact.h"

namespace q {

namespace {

constexpr size_t kFoldAt = 75;  // octets of a line before its CR LF

// Appends a value as vCard text, with \ , and ; escaped.
void append_text(std::string& line, std::string_view text) {
  for (const char c : text) {
    if (c == '\\' || c == ',' || c == ';') line += '\\';
    line += c;
  }
}

// Appends a line with its CR LF, folded: no part longer than 75 octets, a continuation
// beginning with a blank, and never a cut inside a character.
void append_folded(std::string& out, std::string_view line) {
  size_t limit = kFoldAt;
  while (line.size() > limit) {
    size_t cut = limit;
    while (cut > 0 && (uint8_t(line[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    limit = kFoldAt - 1;  // after the blank
  }
  out.append(line);
  out += "\r\n";
}

// A 128-bit hash of the record number and the name, as a UUID of the vendor-defined kind.
std::string uid_of(const NameRec& r, int64_t record) {
  uint64_t h[2] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull};
  auto mix = [&](std::string_view bytes) {
    for (uint64_t& x : h)
      for (char c : bytes) x = (x ^ uint8_t(c)) * 0x100000001b3ull;
  };
  const std::string number = std::to_string(record);
  mix(number);
  mix(std::string_view("\0", 1));
  mix(r.NAM_FRST);
  mix(r.NAM_LAST);
  uint8_t b[16];
  for (int i = 0; i < 16; ++i) b[i] = uint8_t(h[i / 8] >> (8 * (i % 8)));
  b[6] = uint8_t((b[6] & 0x0F) | 0x80);  // version 8: defined by the writer
  b[8] = uint8_t((b[8] & 0x3F) | 0x80);  // the RFC variant
  std::string text;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += "0123456789abcdef"[b[i] >> 4];
    text += "0123456789abcdef"[b[i] & 15];
  }
  return text;
}

// A line of a property whose value is one text.
void text_line(std::string& out, std::string& line, std::string_view name, std::string_view text) {
  line.assign(name);
  line += ':';
  append_text(line, text);
  append_folded(out, line);
}

}  // namespace

void append_vcard(std::string& out, const NameRec& r, const std::vector<CatRec>& cats,
                  int64_t record) {
  std::string line;
  out += "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//QUILLORY//NONSGML QUILLORY//EN\r\n";
  append_folded(out, "UID:urn:uuid:" + uid_of(r, record));

  const std::string_view title = clipped(r.NAM_TITLE), first = clipped(r.NAM_FRST),
                         last = clipped(r.NAM_LAST);
  const bool business = title.empty() && first.empty();
  if (business) {
    out += "N:;;;;\r\n";
    text_line(out, line, "FN", last);
    text_line(out, line, "ORG", last);
  } else {
    line = "N:";
    append_text(line, last);
    line += ';';
    append_text(line, first);
    line += ";;";
    append_text(line, title);
    line += ';';
    append_folded(out, line);
    std::string full(title);
    for (std::string_view part : {first, last}) {
      if (part.empty()) continue;
      if (!full.empty()) full += ' ';
      full += part;
    }
    text_line(out, line, "FN", full);
  }

  std::vector<std::string_view> street;
  for (const std::string* a : {&r.NAM_ADDR1, &r.NAM_ADDR2, &r.NAM_ADDR3}) street.push_back(clipped(*a));
  while (!street.empty() && street.back().empty()) street.pop_back();
  if (!street.empty() || !blank(r.NAM_CITY) || !blank(r.NAM_ST) || !blank(r.NAM_ZIP)) {
    line = "ADR:;;";
    for (size_t i = 0; i < street.size(); ++i) {
      if (i > 0) line += "\\n";  // the street's lines, a blank one kept in its place
      append_text(line, street[i]);
    }
    for (const std::string* f : {&r.NAM_CITY, &r.NAM_ST, &r.NAM_ZIP}) {
      line += ';';
      append_text(line, clipped(*f));
    }
    line += ';';
    append_folded(out, line);
  }

  if (!blank(r.NAM_HMPH)) text_line(out, line, "TEL;TYPE=HOME", clipped(r.NAM_HMPH));
  // The extension follows the work number, as other programs read it; where this program's
  // reader would not split the two back as they are, it says the extension apart.
  const std::string work(clipped(r.NAM_WKPH)), ext(clipped(r.NAM_EXT));
  const std::string number = ext.empty() ? work : work.empty() ? "x" + ext : work + " x" + ext;
  std::string back_number, back_ext;
  const bool split = split_extension(number, back_number, back_ext);
  const bool reads_back = split ? back_number == work && back_ext == ext : ext.empty();
  const std::string& tel = reads_back ? number : work;
  if (!tel.empty()) text_line(out, line, "TEL;TYPE=WORK", tel);
  if (!reads_back) text_line(out, line, "X-QUILLORY-EXT", ext);

  // The list is escaped already; as the last value of its line it needs no more.
  const std::string categories = category_list(r, cats, ',');
  if (!categories.empty()) {
    line = "CATEGORIES:";
    line += categories;
    append_folded(out, line);
  }
  if (!blank(r.NAM_CMTS)) text_line(out, line, "NOTE", clipped(r.NAM_CMTS));
  if (!blank(r.NAM_SALN)) text_line(out, line, "X-QUILLORY-SALUTATION", clipped(r.NAM_SALN));
  if (r.NAM_UPDT > 0) append_folded(out, "X-QUILLORY-UPDATED:" + iso_date_text(r.NAM_UPDT));
  out += "END:VCARD\r\n";
}

}  // namespace q
