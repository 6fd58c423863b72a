#include "exchange/import_format.h"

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
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = uint8_t(bytes[i]);
    if (b == kCtrlZ) {
      ended_ = true;
      return;
    }
    if (b == '\n') lf_ = true;
    else if (b == '\r') cr_ = true;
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
  if (!utf8_ && !cr_lines_) return more_();  // code page 437 with LF line ends: as it comes
  for (;;) {
    if (line_ended_) {
      replaced_before_line_ = convert_.replaced();
      line_ended_ = false;
    }
    if (raw_.empty()) {
      if (at_end_) return {};
      raw_ = more_();
      if (raw_.empty()) {
        at_end_ = true;
        out_.clear();
        if (utf8_) convert_.finish(out_);
        return out_;
      }
    }
    const size_t end = raw_.find(cr_lines_ ? '\r' : '\n');
    const size_t take = end == std::string_view::npos ? raw_.size() : end + 1;
    const std::string_view piece = raw_.substr(0, take);
    raw_.remove_prefix(take);
    out_.clear();
    if (utf8_) convert_.feed(piece, out_);
    else out_.assign(piece);
    if (end != std::string_view::npos) {
      if (cr_lines_) out_.back() = '\n';
      line_ended_ = true;
    }
    if (!out_.empty()) return out_;
  }
}

}  // namespace q
