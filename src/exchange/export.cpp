// EXPORT and EXP_VCF: the selected names as EXPORT.FIL or EXPORT.VCF; the writing of a text
// file of selected names that they, mail merge and `quillory export` share; and the kinds of
// file names go out as.
#include <filesystem>

#include "data/session.h"
#include "data/text.h"
#include "store/store.h"
#include "platform/screen.h"
#include "platform/text_file.h"
#include "store/selection.h"
#include "exchange/csv_write.h"
#include "exchange/exchange.h"
#include "exchange/vcard_write.h"
#include "ui/confirm.h"

namespace q {

namespace fs = std::filesystem;

Written write_names(Session& s, const fs::path& path, const std::string& shown,
                    std::string_view head, const NameWriter& write_name) {
  Selection names(s, Order::Name);
  s.cats.close();  // one file fewer open; it opens again when next needed
  Written w;
  TextFile out;
  if (!out.create(path)) {
    w.error = shown + " " + out.error();
    return w;
  }
  out.format([&](std::string& buf) { buf.append(head); });
  while (names.next()) {
    if (ESC_CHEK(s)) {
      w.stopped = true;
      break;
    }
    // A full disk stays full: stop at the first failure.
    if (!out.format([&](std::string& buf) { write_name(buf, names.pointer()); })) break;
    ++w.names;
  }
  // A file cut short by a write or read error would pass for a complete one: remove it.
  if (!out.close()) w.error = shown + " " + out.error();
  else if (!s.names.error().empty()) w.error = "NAMES " + s.names.error();
  if (!w.error.empty()) {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
  return w;
}

void write_selected(Session& s, const std::string& file_name, const NameWriter& write_name) {
  const Written w = write_names(s, s.data_dir / file_name, file_name, "", write_name);
  if (!w.error.empty()) {
    set_status(s, w.error);
    s.scr.beep();
    return;
  }
  set_status(s, file_name + " created");
}

ExportFormat export_format_of(const fs::path& file) {
  const std::string ext = upper(file.extension().string());
  if (ext == ".VCF") return ExportFormat::Vcard;
  if (ext == ".CSV") return ExportFormat::Csv;
  return ExportFormat::Layout;
}

std::string_view export_head(ExportFormat f) {
  // A byte-order mark tells spreadsheets that the table is UTF-8; its header row names the
  // columns.
  static const std::string csv_head = "\xEF\xBB\xBF" + std::string(csv_header()) + "\r\n";
  return f == ExportFormat::Csv ? std::string_view(csv_head) : std::string_view();
}

NameWriter export_writer(Session& s, ExportFormat f) {
  switch (f) {
    case ExportFormat::Vcard:
      return [&s](std::string& out, int64_t record) { append_vcard(out, s.nam, s.CATTBL, record); };
    case ExportFormat::Csv:
      return [&s](std::string& out, int64_t) {
        append_csv_row(out, s.nam, s.CATTBL);
        out += "\r\n";
      };
    case ExportFormat::Layout:
      break;
  }
  return [&s](std::string& out, int64_t) {
    append_export_line(out, s.nam);
    out += "\r\n";
  };
}

void EXPORT(Session& s) { write_selected(s, "EXPORT.FIL", export_writer(s, ExportFormat::Layout)); }

void EXP_VCF(Session& s) { write_selected(s, "EXPORT.VCF", export_writer(s, ExportFormat::Vcard)); }

}  // namespace q
