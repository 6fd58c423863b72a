// Start-up: open the data files, run the main menu, end.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/cats_store.h"
#include "platform/names_store.h"
#include "platform/setup_file.h"

namespace q {

struct Session;

struct DataFiles {
  DirLock lock;
  NamesStore names;
  CatsStore cats;
  SetupFile setup;
  std::vector<CatRec> cattbl;
  SetupRec set;
};

// Opens NAMES.DAT, CATS.DAT and SETUP.DAT of a data directory in that order, loads the
// category table and the setup record. On failure returns the one-line message to print
// ("CATS not found"); nothing is created or changed.
std::optional<std::string> open_data(DataFiles& d, const std::filesystem::path& dir);

// Runs the program on an open session: the main menu until the user leaves.
void NAMES(Session& s);

// The program: the data files of the current directory, the terminal, NAMES.
int program_main(int argc, char** argv);

}  // namespace q
