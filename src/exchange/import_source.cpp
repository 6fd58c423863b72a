#include "exchange/import_source.h"

#include "data/text.h"
#include "exchange/csv_read.h"
#include "exchange/vcard_read.h"

namespace q {

namespace {

// Whether a file's first bytes are no text of any kind the import reads: many control bytes
// (NUL among them) that no text holds, where tab, line ends, form feed, Ctrl-Z and Esc may
// stand in a text. A few are the control characters of a text, and pass.
bool binary(std::string_view head) {
  size_t controls = 0;
  for (char c : head) {
    const uint8_t b = uint8_t(c);
    if (b < 32 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != kCtrlZ && b != 27) ++controls;
  }
  return controls > 8 && controls * 16 > head.size();
}

}  // namespace

ImportSource::ImportSource() = default;
ImportSource::~ImportSource() = default;

bool ImportSource::open(const std::filesystem::path& file) {
  if (!in_.open(file)) return false;
  const std::string_view head = in_.read();  // a regular file's first read fills the buffer
  static_assert(kDetectBytes <= TextFile::kBufferSize);
  if (head.empty() || head.front() == kCtrlZ) {
    if (in_.error().empty()) error_ = "is empty";
    return false;
  }
  format_ = detect_format(head.substr(0, kDetectBytes));
  if (format_.format == ImportFormat::Utf16) {
    error_ = "is UTF-16";
    return false;
  }
  if (format_.format == ImportFormat::Layout && binary(head.substr(0, kDetectBytes))) {
    error_ = "is not text";
    return false;
  }
  if (!in_.rewind()) return false;
  std::error_code ec;
  size_ = long(std::filesystem::file_size(file, ec));  // 0 when unknown: no share is told
  auto more = [this] { return this->more(); };
  if (format_.format == ImportFormat::Vcard) vcard_ = std::make_unique<VcardReader>(more);
  if (format_.format == ImportFormat::HeaderCsv)
    csv_ = std::make_unique<CsvReader>(more, format_.delimiter);
  return true;
}

std::string_view ImportSource::more() {
  if (stopped_) return {};
  ++reads_in_record_;
  const std::string_view bytes = in_.read();
  bytes_read_.fetch_add(long(bytes.size()), std::memory_order_relaxed);
  return bytes;
}

// A layout file is read through once to learn whether it is UTF-8 and how its lines end,
// then read again from the start.
bool ImportSource::start_layout() {
  for (std::string_view bytes = more(); !bytes.empty(); bytes = more()) scan_.feed(bytes);
  if (stopped_ || !in_.error().empty() || !in_.rewind()) return false;
  bytes_read_ = 0;
  layout_bytes_.emplace([this] { return more(); }, scan_);
  lines_.emplace([this] { return layout_bytes_->next(); });
  return true;
}

bool ImportSource::next_line(ImportRecord& r) {
  if (!lines_ && !start_layout()) return false;
  if (!lines_->next(line_)) return false;
  split_fields(line_, fields_);
  r.name.cut = fill_name(r.name.rec, fields_);
  r.name.rec.NAM_UPDT = 0;
  r.name.categories.clear();
  r.blank_last = blank(r.name.rec.NAM_LAST);
  return true;
}

bool ImportSource::next(ImportRecord& r) {
  if (stopped_) return false;
  bool got;
  if (vcard_) {
    got = vcard_->next(r.name);
  } else if (csv_) {
    got = csv_->next(r.name);
  } else {
    got = next_line(r);
  }
  if (vcard_ || csv_) r.blank_last = false;
  reads_in_record_ = 0;
  return got && !stopped_ && in_.error().empty();
}

long ImportSource::skipped() const {
  if (vcard_) return vcard_->skipped();
  if (csv_) return csv_->skipped();
  return 0;
}

}  // namespace q
