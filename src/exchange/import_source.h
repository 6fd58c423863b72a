// An import file read record by record, whatever kind it is: this program's 15-field layout
// (code page 437, or UTF-8, with LF or CR line ends), vCard, or a table with a header row.
// The reading side of the import: it touches nothing of the session, so it can run on a
// thread of its own while the names are stored.
#pragma once
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text_file.h"
#include "exchange/contact.h"
#include "exchange/exchange.h"
#include "exchange/import_format.h"

namespace q {

class VcardReader;
class CsvReader;

// One record as the reading side hands it over.
struct ImportRecord {
  ImportedName name;  // the name's fields (its update date 0 unless the file gives one)
  // A layout line without a last name: skipped and counted, never stored.
  bool blank_last = false;
};

class ImportSource {
 public:
  ImportSource();
  ~ImportSource();
  // Opens the file and tells its kind from its first bytes. False with error(): the file's
  // own ("not found", "not a regular file"), or "is empty", or "is UTF-16".
  bool open(const std::filesystem::path& file);
  ImportFormat format() const { return format_.format; }
  // Whether a layout file is read as UTF-8; known once the first record was asked for (the
  // whole file is read through once first to learn it).
  bool utf8() const { return scan_.utf8(); }

  // The next record; false at the end of the file, on a read error (error() says which), or
  // once stop() was called.
  bool next(ImportRecord& r);
  // vCard and CSV: lines, cards and rows passed over so far (a layout file's lines without a
  // last name come as records instead).
  long skipped() const;
  const std::string& error() const { return error_.empty() ? in_.error() : error_; }

  // From any thread: the reading ends at its next read.
  void stop() { stopped_ = true; }
  // From any thread: how many reads the record being read has taken so far. It grows only
  // while one line or card runs over many reads, or while a layout file is read through
  // before its first record.
  long reads_in_record() const { return reads_in_record_; }
  // From any thread: how far the reading got, in bytes of the file's size (a layout file
  // counts from its second reading, the one that makes the records).
  long bytes_read() const { return bytes_read_.load(std::memory_order_relaxed); }
  long size() const { return size_; }

 private:
  std::string_view more();
  bool start_layout();
  bool next_line(ImportRecord& r);

  TextFile in_;
  std::string error_;
  DetectedFormat format_;
  LayoutScan scan_;
  std::optional<LayoutBytes> layout_bytes_;
  std::optional<ImportLineReader> lines_;
  std::string line_;
  ExchangeFields fields_;
  std::unique_ptr<VcardReader> vcard_;
  std::unique_ptr<CsvReader> csv_;
  std::atomic<bool> stopped_{false};
  std::atomic<long> reads_in_record_{0};
  std::atomic<long> bytes_read_{0};
  long size_ = 0;
};

}  // namespace q
