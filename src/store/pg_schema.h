// The tables the names and categories keep on a PostgreSQL server: made in one transaction
// with their version, joined as they are by a second data directory, and checked on every
// connection. The keys are written by the client, from the same function the SQLite engine's
// keys follow, into bytea columns: bytes compare as bytes, so the server's locale never
// changes the order.
#pragma once
#include <libpq-fe.h>

#include <string>

namespace q::pg {

constexpr int kSchemaVersion = 1;

// What became of the schema when a data directory was made on a database.
enum class Schema { Made, Joined, Failed };

// Makes our tables in one transaction when the database has none of them, or joins them when
// it holds our schema already; refuses a database holding other tables of our names, or a
// layout of another version. Failed with `error` (one line) otherwise.
Schema make_or_join(PGconn* c, std::string& error);

// Empty when the database holds our schema at its version; else the line that says why not.
std::string check_schema(PGconn* c);

// The key indexes of the names and of the membership rows, each with the record number so
// that duplicates keep the order they were added in; an import into an empty table drops
// them and makes them once from all its rows.
constexpr const char* kMakeKeyIndexes =
    "CREATE INDEX quillory_names_name_key ON quillory_names(name_key, id);"
    "CREATE INDEX quillory_names_zip_key ON quillory_names(zip_key, id);"
    "CREATE INDEX quillory_members_name_key ON quillory_members(code, name_key, id);"
    "CREATE INDEX quillory_members_zip_key ON quillory_members(code, zip_key, id);";
constexpr const char* kDropKeyIndexes =
    "DROP INDEX quillory_names_name_key, quillory_names_zip_key, quillory_members_name_key,"
    " quillory_members_zip_key;";

// The channel the names' writes are told on.
constexpr const char* kNamesChannel = "quillory_names";

}  // namespace q::pg
