// NAMES.DAT's tables, and a name record to and from its row.
#include "platform/names_table.h"

#include <vector>

namespace q {

namespace {

// A row holds the record's fields, then its two keys, each upper-cased and indexed together
// with the rowid.
constexpr int kRowColumns = int(kNameFields.size()) + 2;
constexpr int kKeyColumn = int(kNameFields.size()) + 1;  // in a select: after the id and the fields

std::vector<std::string> row_columns() {
  std::vector<std::string> columns;
  for (const NameField& f : kNameFields) columns.push_back(f.name);
  columns.push_back(key_column(Order::Name));
  columns.push_back(key_column(Order::Zip));
  return columns;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) s += (s.empty() ? "" : ", ") + p;
  return s;
}

// Parameters ?1 to ?n stand for the row's columns in order; an update's id comes after them.
constexpr int kUpdateIdParam = kRowColumns + 1;

std::string param(int i) { return "?" + std::to_string(i); }

std::string insert_sql() {
  std::vector<std::string> params;
  for (int i = 1; i <= kRowColumns; ++i) params.push_back(param(i));
  return "INSERT INTO names(" + joined(row_columns()) + ") VALUES(" + joined(params) + ")";
}

std::string update_sql() {
  std::vector<std::string> sets;
  for (const std::string& c : row_columns()) sets.push_back(c + "=" + param(int(sets.size()) + 1));
  return "UPDATE names SET " + joined(sets) + " WHERE id=" + param(kUpdateIdParam);
}

std::string select_sql() {
  return "SELECT id, " + joined(row_columns()) + " FROM names WHERE id=?1";
}

// Binds the record's fields and its keys at ?1 on.
void bind_name(sqlite3_stmt* st, const NameRec& r) {
  int i = 1;
  for (const NameField& f : kNameFields) {
    if (f.text)
      sql::bind_blob(st, i++, r.*f.text);
    else
      sqlite3_bind_int64(st, i++, r.*f.date);
  }
  sql::bind_blob(st, i++, key_of(r, Order::Name));
  sql::bind_blob(st, i, key_of(r, Order::Zip));
}

constexpr const char* kBatchCache = "PRAGMA cache_size=-262144";  // 256 MiB while importing
constexpr const char* kNormalCache = "PRAGMA cache_size=-8192";   // 8 MiB otherwise

}  // namespace

const std::string& names_schema() {
  static const std::string schema = [] {
    std::string s = "CREATE TABLE names( id INTEGER PRIMARY KEY,";
    for (const NameField& f : kNameFields)
      s += std::string(" ") + f.name + (f.text ? " BLOB" : " INTEGER") + " NOT NULL,";
    s += " NAM_NAME_KEY BLOB NOT NULL, NAM_ZIP_KEY BLOB NOT NULL);"
         // Each index holds the rowid after the key: duplicates stand in insertion order.
         "CREATE INDEX names_name_key ON names(NAM_NAME_KEY);"
         "CREATE INDEX names_zip_key ON names(NAM_ZIP_KEY);"
         // The count is kept, never counted.
         "CREATE TABLE names_count(n INTEGER NOT NULL);"
         "INSERT INTO names_count VALUES(0);"
         "CREATE TRIGGER names_added AFTER INSERT ON names"
         " BEGIN UPDATE names_count SET n = n + 1; END;"
         "CREATE TRIGGER names_deleted AFTER DELETE ON names"
         " BEGIN UPDATE names_count SET n = n - 1; END";
    return s;
  }();
  return schema;
}

const std::string& name_columns() {
  static const std::string columns = [] {
    std::vector<std::string> names;
    for (const NameField& f : kNameFields) names.push_back(f.name);
    return joined(names);
  }();
  return columns;
}

void read_name(sqlite3_stmt* st, int first, NameRec& r) {
  int col = first;
  for (const NameField& f : kNameFields) {
    if (f.text)
      r.*f.text = sql::column_text(st, col++, f.width);
    else
      r.*f.date = int32_t(sqlite3_column_int64(st, col++));
  }
}

const char* key_column(Order o) { return o == Order::Name ? "NAM_NAME_KEY" : "NAM_ZIP_KEY"; }

std::string key_of(const NameRec& r, Order o) {
  return o == Order::Name ? name_key(r) : zip_key(r);
}

bool NamesTable::prepare() {
  sqlite3* h = db();
  insert_ = sql::prepare(h, insert_sql());
  update_ = sql::prepare(h, update_sql());
  delete_ = sql::prepare(h, "DELETE FROM names WHERE id=?1");
  select_ = sql::prepare(h, select_sql());
  count_ = sql::prepare(h, "SELECT n FROM names_count");
  if (!insert_ || !update_ || !delete_ || !select_ || !count_) return false;
  // Read the count once: a file whose tables cannot be read is refused now, not later.
  int rc;
  {
    sql::Use u(count_.get());
    rc = sqlite3_step(u.get());
  }
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) fail(rc);  // no count row at all: not ours
    return false;
  }
  sql::exec(h, kNormalCache);
  return true;
}

void NamesTable::finalize() {
  batch_.reset();
  batch_broken_ = false;
  insert_.reset();
  update_.reset();
  delete_.reset();
  select_.reset();
  count_.reset();
}

bool NamesTable::write_row(sqlite3_stmt* st) {
  if (write(st)) return true;
  if (batch_ && sqlite3_get_autocommit(db())) batch_broken_ = true;
  return false;
}

bool NamesTable::one_row_changed() {
  if (sqlite3_changes(db()) != 0) return true;
  error = "record not found";
  return false;
}

bool NamesTable::insert(const NameRec& r, int64_t& id) {
  if (batch_broken_) {
    error = "import stopped by an earlier error";
    return false;
  }
  sql::Use u(insert_.get());
  bind_name(u.get(), r);
  if (!write_row(u.get())) return false;
  id = sqlite3_last_insert_rowid(db());
  return true;
}

bool NamesTable::update(int64_t id, const NameRec& r) {
  sql::Use u(update_.get());
  bind_name(u.get(), r);
  sqlite3_bind_int64(u.get(), kUpdateIdParam, id);
  return write_row(u.get()) && one_row_changed();
}

bool NamesTable::remove(int64_t id) {
  sql::Use u(delete_.get());
  sqlite3_bind_int64(u.get(), 1, id);
  return write_row(u.get()) && one_row_changed();
}

bool NamesTable::select(int64_t id, Order o, NameRec& r, std::string& key) {
  sql::Use u(select_.get());
  sqlite3_bind_int64(u.get(), 1, id);
  const int rc = sqlite3_step(u.get());
  if (rc == SQLITE_DONE) {
    error = "record not found";
    return false;
  }
  if (rc != SQLITE_ROW) return fail(rc);
  read_name(u.get(), 1, r);
  const int col = o == Order::Name ? kKeyColumn : kKeyColumn + 1;
  key = sql::column_text(u.get(), col, size_t(sqlite3_column_bytes(u.get(), col)));
  return true;
}

int64_t NamesTable::count() {
  if (!ready()) return 0;
  sql::Use u(count_.get());
  const int rc = sqlite3_step(u.get());
  if (rc != SQLITE_ROW) {
    fail(rc);
    return 0;
  }
  return sqlite3_column_int64(u.get(), 0);
}

bool NamesTable::begin_batch() {
  error.clear();
  if (batch_) {
    error = "an import is already running";
    return false;
  }
  if (!ready()) return false;
  sql::exec(db(), kBatchCache);
  batch_.emplace(db());
  if (!batch_->begin()) {
    fail(sqlite3_errcode(db()));
    batch_.reset();
    sql::exec(db(), kNormalCache);
    return false;
  }
  batch_broken_ = false;
  return true;
}

bool NamesTable::commit_batch() {
  if (!batch_) {
    error = "names file was closed during the import";
    return false;
  }
  bool ok = false;
  if (batch_broken_) {
    if (error.empty()) error = "import stopped by an earlier error";
  } else if (batch_->commit()) {
    ok = true;
  } else {
    fail(sqlite3_extended_errcode(db()));
  }
  end_batch();
  return ok;
}

void NamesTable::end_batch() {
  if (!batch_) return;
  batch_.reset();  // rolls back what was not committed
  batch_broken_ = false;
  sql::exec(db(), kNormalCache);
}

}  // namespace q
