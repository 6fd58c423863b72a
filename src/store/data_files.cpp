// Opening a data directory: where it is, the three files in their order, and the session on
// them.
#include "store/data_files.h"

#include <unistd.h>

#include <cerrno>

#include "data/cattbl.h"
#include "store/database_file.h"
#include "store/names_table.h"
#include "store/pg_cats_store.h"
#include "store/pg_names_store.h"
#include "store/sqlite_cats_store.h"
#include "store/sqlite_names_store.h"

namespace q {

namespace fs = std::filesystem;

namespace {

// The line start-up prints when a data file cannot be used: the file's word, the directory
// looked in and why; a missing file says how to make new ones.
std::string refusal(const char* word, const fs::path& dir, const std::string& error) {
  std::string line = std::string(word) + " in " + dir.string() + ": " + error;
  if (error == errno_text(ENOENT)) line += " - run quillory-init to make new data files";
  return line + "\n";
}

// Why nothing in the directory may be written: a data file is only as writable as its
// directory (the names file's journal is made beside it) and itself. Empty when all can be.
std::string read_only_reason(const fs::path& dir) {
  auto cannot_write = [](const fs::path& p) {
    return ::access(p.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
  };
  if (cannot_write(dir)) return "the data directory is read-only";
  for (const char* f : kDataFileNames)
    if (cannot_write(dir / f)) return std::string(f) + " is read-only";
  return "";
}

}  // namespace

std::optional<std::string> open_data(DataFiles& d, const fs::path& dir) {
  // A mistyped -d names the directory, not a lock file inside it.
  std::error_code ec;
  const fs::file_status st = fs::status(dir, ec);
  if (!fs::exists(st)) return "QUILLORY: data directory " + dir.string() + " not found\n";
  if (!fs::is_directory(st)) return "QUILLORY: " + dir.string() + " is not a directory\n";
  std::string error;
  const std::optional<std::string> url = read_database_url(dir, error);
  if (!error.empty()) return "QUILLORY: " + dir.string() + ": " + error + "\n";
  if (!url) {
    if (const std::string net = network_file_system(dir); !net.empty())
      return "QUILLORY: data directory " + dir.string() + " is on a network file system (" + net +
             "); it must be on a local disk\n";
  }
  share_new_files_with_group(dir);
  d.read_only = read_only_reason(dir);
  if (url) {
    auto names = std::make_unique<PgNamesStore>();
    if (!names->open(*url, d.read_only)) return refusal("NAMES", dir, names->error());
    auto cats = std::make_unique<PgCatsStore>();
    if (!cats->open(*url, d.read_only)) return refusal("CATS", dir, cats->error());
    d.names = std::move(names);
    d.cats = std::move(cats);
  } else {
    auto names = std::make_unique<SqliteNamesStore>();
    if (!names->open(dir / "NAMES.DAT", d.read_only, d.upgrade_progress))
      return refusal("NAMES", dir, names->error());
    auto cats = std::make_unique<SqliteCatsStore>();
    if (!cats->open(dir / "CATS.DAT", d.read_only)) return refusal("CATS", dir, cats->error());
    d.names = std::move(names);
    d.cats = std::move(cats);
  }
  if (!d.cats->load(d.cattbl)) return refusal("CATS", dir, d.cats->error());
  sort_cattbl(d.cattbl);
  if (!d.setup.open(dir / "SETUP.DAT", d.read_only)) return refusal("SETUP", dir, d.setup.error());
  if (!d.setup.read(d.set)) return refusal("SETUP", dir, d.setup.error());
  return std::nullopt;
}

std::function<void(int percent)> upgrade_line(std::ostream& out) {
  return [&out, shown = -2](int percent) mutable {
    if (percent == shown) return;
    if (percent == kUpgradeWaiting) {
      out << "Waiting for another QUILLORY to upgrade NAMES.DAT...\n" << std::flush;
    } else {
      out << "\rUpgrading NAMES.DAT... " << percent << '%' << (percent >= 100 ? "\n" : "")
          << std::flush;
    }
    shown = percent;
  };
}

std::unique_ptr<Session> open_session(DataFiles& d, const Services& sv, const fs::path& data_dir) {
  auto s = std::make_unique<Session>(sv.scr, sv.kbd, sv.clock, *d.names, *d.cats, d.setup, sv.help,
                                     sv.print, sv.serial, data_dir);
  s->CATTBL = d.cattbl;
  s->set = d.set;
  return s;
}

}  // namespace q
