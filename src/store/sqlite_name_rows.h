// Every name of a names file read on a connection of its own (the search's background reads).
#pragma once
#include <filesystem>
#include <memory>

#include "store/store.h"

namespace q {

// A reader of the names file at `file`; it opens the file, read-only, at its first read.
std::unique_ptr<NameRows> sqlite_name_rows(std::filesystem::path file);

}  // namespace q
