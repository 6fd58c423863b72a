// EXPORT: the selected names as EXPORT.FIL, and the writing of a text file of selected names
// that export and mail merge share.
#include <filesystem>

#include "data/session.h"
#include "platform/cats_store.h"
#include "platform/screen.h"
#include "platform/text_file.h"
#include "printing/selection.h"
#include "setup/exchange.h"
#include "ui/confirm.h"

namespace q {

void write_selected(Session& s, const std::string& file_name,
                    const std::function<void(TextFile&)>& write_name) {
  Selection names(s, Order::Name);
  s.cats.close();  // one file fewer open; it opens again when next needed
  const std::filesystem::path path = s.data_dir / file_name;
  TextFile out;
  if (!out.create(path)) {
    set_status(s, file_name + " " + out.error());
    s.scr.beep();
    return;
  }
  while (names.next()) {
    ESC_CHEK(s);
    if (s.MEM_ANSWER == "Y") break;
    write_name(out);
    if (!out.error().empty()) break;  // a full disk stays full: stop at the first failure
  }
  // A file cut short by a write or read error would pass for a complete one: remove it.
  std::string failure;
  if (!out.close()) failure = file_name + " " + out.error();
  else if (!s.names.error().empty()) failure = "NAMES " + s.names.error();
  if (!failure.empty()) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    set_status(s, failure);
    s.scr.beep();
    return;
  }
  set_status(s, file_name + " created");
}

void EXPORT(Session& s) {
  write_selected(s, "EXPORT.FIL", [&](TextFile& out) { out.write_line(export_line(s.nam)); });
}

}  // namespace q
