/*
 * Tells vCard, header-row tables and UTF-16 from the 15-field layout by a file's first bytes, and
 * prepares layout files for the line reader. A layout file is read twice: LayoutScan must be fed
 * first, since LayoutBytes takes its verdicts once, when constructed.
 */
#include "exchange/import_format.h"

#include <algorithm>

#include <vector>

#include "data/text.h"
#include "exchange/csv_read.h"
#include "exchange/exchange.h"

namespace q {

namespace {

bool begin_vcard(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return upper(line) == "BEGIN:VCARD";
}

// The first line of s (without its line end), and whether a line end closes it.
std::string_view first_line(std::string_view s, bool& closed) {
  const size_t end = s.find_first_of("\r\n");
  closed = end != std::string_view::npos;
  return s.substr(0, end);
}

bool vcard_start(std::string_view s) {
  for (;;) {
    bool closed;
    std::string_view line = first_line(s, closed);
    // An unclosed line is the last one, so it is judged even when blank, which ends the loop.
    if (!blank(line) || !closed) return begin_vcard(line);
    s.remove_prefix(line.size() + 1);
  }
}

}  // namespace

DetectedFormat detect_format(std::string_view head) {
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return {ImportFormat::Utf16};
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  if (vcard_start(head)) return {ImportFormat::Vcard};
  bool closed;
  std::string_view line = first_line(head, closed);
  // The 3 makes up for a byte-order mark removed above: 65,536 bytes then leave 65,533.
  if (!closed && head.size() + 3 >= kDetectBytes) return {};  // longer than any header
  for (char delimiter : {',', ';', '\t'}) {
    CsvRecords split([line, given = false]() mutable {
      std::string_view once = given ? std::string_view() : line;
      given = true;
      return once;
    }, delimiter);
    std::vector<std::string> fields;
    if (split.next(fields) && header_row(fields, split.count()))
      return {ImportFormat::HeaderCsv, delimiter};
  }
  return {};
}

void LayoutScan::feed(std::string_view bytes) {
  if (ended_) return;
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // fed_ lasts across calls, so a mark split between two reads is still recognized.
  for (size_t i = 0; i < bytes.size() && fed_ < kBom.size(); ++i, ++fed_)
    if (bytes[i] != kBom[fed_]) bom_ = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = uint8_t(bytes[i]);
    if (b == kCtrlZ) {
      ended_ = true;
      return;
    }
    if (b == '\n') lf_ = true;
    else if (b == '\r') cr_ = true;
    // Only the byte after the lead has a narrowed range: E0 80 fails because 80 is below A0; later
    // bytes get 80 to BF again.
    if (need_ > 0) {
      if (b < lo_ || b > hi_) valid_ = false;
      --need_;
      lo_ = 0x80, hi_ = 0xBF;
      continue;
    }
    if (b < 0x80) continue;
    above_ascii_ = true;
    lo_ = 0x80, hi_ = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) need_ = 1;
    else if (b == 0xE0) need_ = 2, lo_ = 0xA0;
    else if (b == 0xED) need_ = 2, hi_ = 0x9F;  // no surrogates
    else if (b >= 0xE1 && b <= 0xEF) need_ = 2;
    else if (b == 0xF0) need_ = 3, lo_ = 0x90;
    else if (b >= 0xF1 && b <= 0xF3) need_ = 3;
    else if (b == 0xF4) need_ = 3, hi_ = 0x8F;  // nothing above U+10FFFF
    else valid_ = false;
  }
}

std::string_view LayoutBytes::next() {
  std::string_view raw = more_();
  // An empty view would mean the end of the file, so a read used up by the mark is followed by
  // another.
  while (skip_ > 0 && !raw.empty()) {  // the byte-order mark of a UTF-8 file
    const size_t n = std::min(skip_, raw.size());
    raw.remove_prefix(n);
    skip_ -= n;
    if (raw.empty()) raw = more_();
  }
  if (raw.empty() || (!cp437_ && !cr_lines_)) return raw;
  out_.clear();
  if (cp437_)
    append_cp437_text(out_, raw);
  else
    out_.assign(raw);
  // ImportLineReader takes a CR as a return to the first column, so left alone each line would
  // overwrite the one before.
  if (cr_lines_) std::replace(out_.begin(), out_.end(), '\r', '\n');
  return out_;
}

}  // namespace q
