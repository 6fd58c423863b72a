// The data directory: its three data files opened together (or, when DATABASE.DAT names a
// PostgreSQL database, that database's names and categories with SETUP.DAT), with the category table and the
// setup record loaded, and the session that works on them. Any number of programs may have
// one directory open at once.
#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "data/session.h"
#include "store/store.h"
#include "platform/posix.h"
#include "store/setup_file.h"

namespace q {

// The data files of a directory, in the order they are opened.
constexpr std::array<const char*, 3> kDataFileNames = {"NAMES.DAT", "CATS.DAT", "SETUP.DAT"};

struct DataFiles {
  // The stores of the directory's engine, made by open_data().
  std::unique_ptr<NamesStore> names;
  std::unique_ptr<CatsStore> cats;
  SetupFile setup;
  std::vector<CatRec> cattbl;
  SetupRec set;
  // Why nothing may be written (the directory or a file is read-only); empty when the files
  // are open for writing. The names can then be viewed and printed, and every store is refused
  // with this reason.
  std::string read_only;
  // Told how far the one-time upgrade of a names file of the earlier layout has come.
  std::function<void(int percent)> upgrade_progress;
};

// A progress line for that upgrade, written over itself on `out` before any screen starts:
// "Upgrading NAMES.DAT... 42%", ended when it reaches 100; while another program upgrades
// the file, "Waiting for another QUILLORY to upgrade NAMES.DAT..." once.
std::function<void(int percent)> upgrade_line(std::ostream& out);

// Opens NAMES.DAT, CATS.DAT and SETUP.DAT of a data directory in that order (only for
// reading when the directory or one of them is read-only), loads the category table and the
// setup record. On failure returns the line to print, with its line end ("CATS in
// /home/ann/list: permission denied\n"); nothing is created or changed. A directory on a
// network file system is refused: the files' log needs memory shared by every program on it.
// A directory with DATABASE.DAT opens the names and categories of the database it names
// instead, and may be anywhere.
std::optional<std::string> open_data(DataFiles& d, const std::filesystem::path& dir);

// The services a session stands on besides its data files.
struct Services {
  Screen& scr;
  Keyboard& kbd;
  Clock& clock;
  Help& help;
  PrintDevices& print;
  SerialPorts& serial;
};

// A session over open data files, starting with their category table and setup record.
std::unique_ptr<Session> open_session(DataFiles& d, const Services& sv,
                                      const std::filesystem::path& data_dir);

}  // namespace q
