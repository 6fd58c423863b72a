// Every name on a PostgreSQL server read on a connection of its own (the search's background
// reads).
#pragma once
#include <memory>
#include <string>

#include "store/store.h"

namespace q {

// A reader of the names in the database `url` names; it connects at its first read.
std::unique_ptr<NameRows> pg_name_rows(std::string url);

}  // namespace q
