// DATABASE.DAT: in a data directory whose names and categories live on a PostgreSQL server,
// the one line naming the database (a libpq connection URI or key=value string). It never
// holds a password: that comes from ~/.pgpass, PGPASSWORD, or the server's peer or
// certificate authentication.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace q {

constexpr const char* kDatabaseFileName = "DATABASE.DAT";

// Why the URL may not be kept or used: it does not parse, or it carries a password. Empty
// when it may.
std::string database_url_problem(const std::string& url);

// The URL DATABASE.DAT of `dir` holds; nullopt when there is no such file (the directory
// keeps its names in SQLite files). A file that cannot be read or holds no usable URL gives
// `error`.
std::optional<std::string> read_database_url(const std::filesystem::path& dir, std::string& error);

// Writes DATABASE.DAT in `dir` (which must not have one) with the URL, whole or not at all.
bool write_database_url(const std::filesystem::path& dir, const std::string& url, std::string& error);

}  // namespace q
