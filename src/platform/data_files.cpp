// Opening a data directory: the lock, the three files in their order, and the session on them.
#include "platform/data_files.h"

#include <unistd.h>

#include <algorithm>

namespace q {

namespace fs = std::filesystem;

std::optional<std::string> open_data(DataFiles& d, const fs::path& dir, Locking locking) {
  std::string err;
  if (locking == Locking::Take) {
    bool locked = d.lock.take(dir, err);
    for (const char* f : {"NAMES.DAT", "CATS.DAT", "SETUP.DAT"})
      locked = locked && d.lock.take_file(dir / f, err);
    if (!locked) return "QUILLORY: " + err;
  }
  if (::access(dir.c_str(), W_OK) != 0)
    return "QUILLORY: the data directory " + dir.string() + " is read-only";
  if (!d.names.open(dir / "NAMES.DAT")) return "NAMES " + d.names.error();
  if (!d.cats.open(dir / "CATS.DAT")) return "CATS " + d.cats.error();
  if (!d.cats.load(d.cattbl)) return "CATS " + d.cats.error();
  // Lookups halve the table, so it must be in code order even if another tool wrote it.
  std::stable_sort(d.cattbl.begin(), d.cattbl.end(),
                   [](const CatRec& a, const CatRec& b) {
                     return uint8_t(a.CAT_CODE[0]) < uint8_t(b.CAT_CODE[0]);
                   });
  if (!d.setup.open(dir / "SETUP.DAT")) return "SETUP " + d.setup.error();
  if (!d.setup.read(d.set)) return "SETUP " + d.setup.error();
  return std::nullopt;
}

std::unique_ptr<Session> open_session(DataFiles& d, const Services& sv, const fs::path& data_dir) {
  auto s = std::make_unique<Session>(sv.scr, sv.kbd, sv.clock, d.names, d.cats, d.setup, sv.help,
                                     sv.print, sv.serial, data_dir);
  s->CATTBL = d.cattbl;
  s->set = d.set;
  return s;
}

}  // namespace q
