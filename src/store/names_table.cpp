// NAMES.DAT's tables, a name record to and from its row, and the upgrade of the first layout.
#include "store/names_table.h"

#include <algorithm>
#include <vector>

#include "data/text.h"
#include "data/unicode.h"
#include "platform/cp437.h"

namespace q {

namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) s += (s.empty() ? "" : ", ") + p;
  return s;
}

std::string param(int i) { return "?" + std::to_string(i); }

// The names, each text field as UTF-8 without its trailing blanks, and both keys as stored_key()
// makes them (folding accents is beyond SQL's built-in functions); and one row per name and
// category code it carries (code, record number), so that a rare code's names are found
// without a walk.
std::string tables_sql() {
  std::string s = "CREATE TABLE names(id INTEGER PRIMARY KEY,";
  for (const NameField& f : kNameFields)
    s += std::string(" ") + f.name + (f.text ? " BLOB" : " INTEGER") + " NOT NULL,";
  s += " NAM_NAME_KEY TEXT NOT NULL, NAM_ZIP_KEY TEXT NOT NULL);"
       "CREATE TABLE cat_id(code BLOB NOT NULL, id INTEGER NOT NULL, PRIMARY KEY(code, id))"
       " WITHOUT ROWID;";
  return s;
}

// Each index holds the rowid after the key: duplicates stand in insertion order.
constexpr const char* kIndexesSql =
    "CREATE INDEX names_name_key ON names(NAM_NAME_KEY);"
    "CREATE INDEX names_zip_key ON names(NAM_ZIP_KEY);";
constexpr const char* kDropIndexesSql = "DROP INDEX names_name_key; DROP INDEX names_zip_key;";

// The category codes of a row (`new` or `old`): the bytes of its first 8 positions but blanks.
std::string codes_of(const std::string& row) {
  const std::string code = "substr(" + row + ".NAM_CATS, column1, 1)";
  return " FROM (VALUES(1),(2),(3),(4),(5),(6),(7),(8)) WHERE column1 <= length(" + row +
         ".NAM_CATS) AND " + code + " <> x'20'";
}
std::string add_codes(const std::string& row) {
  return "INSERT OR IGNORE INTO cat_id(code, id) SELECT substr(" + row +
         ".NAM_CATS, column1, 1), " + row + ".id" + codes_of(row) + ";";
}
std::string drop_codes(const std::string& row) {
  return "DELETE FROM cat_id WHERE id = " + row + ".id AND code IN (SELECT substr(" + row +
         ".NAM_CATS, column1, 1)" + codes_of(row) + ");";
}

// The count of names is kept, never counted; the category rows follow every add, change and
// delete, by whatever program makes it.
std::string triggers_sql() {
  return "CREATE TRIGGER names_added AFTER INSERT ON names BEGIN"
         " UPDATE names_count SET n = n + 1; " + add_codes("new") + " END;"
         "CREATE TRIGGER names_deleted AFTER DELETE ON names BEGIN"
         " UPDATE names_count SET n = n - 1; " + drop_codes("old") + " END;"
         "CREATE TRIGGER names_cats_changed AFTER UPDATE OF id, NAM_CATS ON names"
         " WHEN old.NAM_CATS IS NOT new.NAM_CATS OR old.id <> new.id BEGIN " +
         drop_codes("old") + " " + add_codes("new") + " END;";
}
constexpr const char* kDropTriggersSql =
    "DROP TRIGGER names_added; DROP TRIGGER names_deleted; DROP TRIGGER names_cats_changed;";

constexpr const char* kCountSql =
    "CREATE TABLE names_count(n INTEGER NOT NULL); INSERT INTO names_count VALUES(0);";

// An earlier layout's indexes and triggers, dropped when it is upgraded (the table's own go
// with it; these would stand in the way of the new ones).
constexpr const char* kDropOldSql =
    "DROP TRIGGER IF EXISTS names_added; DROP TRIGGER IF EXISTS names_deleted;"
    "DROP TRIGGER IF EXISTS names_cats_changed; DROP TRIGGER IF EXISTS not_same_gone;"
    "DROP INDEX IF EXISTS names_name_key; DROP INDEX IF EXISTS names_zip_key;"
    "DROP TABLE IF EXISTS cat_id; ALTER TABLE names RENAME TO names_old;";

// ?1 is the record number (NULL for a new one), ?2 on the fields in order, then the two
// keys; an update's fields are ?1 on and its record number comes after its keys.
constexpr int kFirstFieldParam = 2;
constexpr int kUpdateIdParam = int(kNameFields.size()) + 3;

std::string insert_sql() {
  std::vector<std::string> params;
  for (size_t i = 0; i <= kNameFields.size() + 2; ++i) params.push_back(param(int(i) + 1));
  return "INSERT INTO names(id, " + name_columns() + ", NAM_NAME_KEY, NAM_ZIP_KEY) VALUES(" +
         joined(params) + ")";
}

std::string update_sql() {
  std::vector<std::string> sets;
  for (const NameField& f : kNameFields) sets.push_back(f.name + std::string("=") + param(int(sets.size()) + 1));
  for (Order o : {Order::Name, Order::Zip})
    sets.push_back(key_column(o) + std::string("=") + param(int(sets.size()) + 1));
  return "UPDATE names SET " + joined(sets) + " WHERE id=" + param(kUpdateIdParam);
}

std::string select_sql() {
  return "SELECT id, " + name_columns() + ", NAM_NAME_KEY, NAM_ZIP_KEY FROM names WHERE id=?1";
}
constexpr int kSelectKeyColumn = int(kNameFields.size()) + 1;


// Binds the record's fields from ?first on, then its keys (made in `keys`), without copying
// them (the record and the keys outlive the statement's step), and steps the statement.
int write_name(sqlite3_stmt* st, const NameRec& r, int first, std::string (&keys)[2]) {
  int i = first;
  for (const NameField& f : kNameFields) {
    if (f.text) {
      const std::string_view v = stored_text(r.*f.text, f);
      sqlite3_bind_blob(st, i++, v.data(), int(v.size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_int64(st, i++, r.*f.date);
    }
  }
  for (Order o : {Order::Name, Order::Zip}) {
    stored_key(r, o, keys[int(o)]);
    // As text, as every look-up binds a key: SQLite orders any text before any blob.
    sqlite3_bind_text(st, i++, keys[int(o)].data(), int(keys[int(o)].size()), SQLITE_STATIC);
  }
  return sqlite3_step(st);
}

// Appends a key part: the first n characters of a field, without trailing blanks, folded.
void append_key_part(std::string& out, std::string_view field, size_t n) {
  fold_into(out, clipped(field.substr(0, bytes_of_chars(field, n))));
}

// A text field of a file of an earlier layout, which held code page 437, as UTF-8.
void to_utf8(std::string& field) {
  if (is_ascii(field)) return;
  field = cp437_to_utf8(field);
}

constexpr const char* kBatchCache = "PRAGMA cache_size=-262144";  // 256 MiB for an import
constexpr const char* kNormalCache = "PRAGMA cache_size=-8192";   // 8 MiB otherwise
// Reads go through SQLite's memory map of the file rather than a copy of each page.
constexpr const char* kMemoryMap = "PRAGMA mmap_size=2147418112";

bool exec(sqlite3* db, const std::string& sql) { return sql::exec(db, sql.c_str()); }

// One step of a statement that returns a single number; -1 on failure.
int64_t one_number(sqlite3_stmt* st) {
  sql::Use u(st);
  return sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
}

}  // namespace

const std::string& names_schema() {
  static const std::string schema = tables_sql() + kIndexesSql + kCountSql + triggers_sql();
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

std::string_view stored_text(const std::string& s, const NameField& f) {
  return clipped(std::string_view(s).substr(0, bytes_in_columns(s, f.width)));
}

void read_name(sqlite3_stmt* st, int first, NameRec& r) {
  int col = first;
  for (const NameField& f : kNameFields) {
    if (f.text)
      sql::read_text(st, col++, f.width, r.*f.text);
    else
      r.*f.date = int32_t(sqlite3_column_int64(st, col++));
  }
}

const char* key_column(Order o) { return o == Order::Name ? "NAM_NAME_KEY" : "NAM_ZIP_KEY"; }

void stored_key(const NameRec& r, Order o, std::string& out) {
  out.clear();
  if (o == Order::Zip) {
    out += '0';
    append_key_part(out, r.NAM_ZIP, name_width(&NameRec::NAM_ZIP));
    if (out.size() > 1) out[0] = '1';
    out += '\x01';
  }
  append_key_part(out, r.NAM_LAST, 17);
  out += '\x01';
  append_key_part(out, r.NAM_FRST, 5);
}

std::string key_of(const NameRec& r, Order o) {
  std::string k;
  stored_key(r, o, k);
  return k;
}

// Made when first needed, so that the names' own layout and its version stay as they are.
constexpr const char* kNotSameSql =
    "CREATE TABLE IF NOT EXISTS not_same(a INTEGER NOT NULL, b INTEGER NOT NULL,"
    " PRIMARY KEY(a, b)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS not_same_b ON not_same(b);"
    "CREATE TRIGGER IF NOT EXISTS not_same_gone AFTER DELETE ON names BEGIN"
    " DELETE FROM not_same WHERE a = old.id OR b = old.id; END;";

// An upgraded file keeps its pairs of names that are not the same, and their trigger.
static bool keep_not_same(sqlite3* db) {
  sql::Stmt has = sql::prepare(db, "SELECT 1 FROM sqlite_master WHERE name = 'not_same'");
  if (!has) return false;
  const int rc = sqlite3_step(has.get());
  return rc == SQLITE_DONE || (rc == SQLITE_ROW && exec(db, kNotSameSql));
}

// ---- the upkeep of rows added in bulk ---------------------------------------------------------

// Rows added in bulk have their upkeep put off to the end of their transaction: the triggers
// that keep the count and the category rows are dropped (on an empty table the key indexes
// too, to be built once from all the rows), and put back, with the count and the category rows
// of the rows added, before the transaction ends. A kill in between rolls all of it back.
class NamesTable::Upkeep {
 public:
  // False with the SQLite error when the drop failed.
  bool put_off(sqlite3* db, bool indexes) {
    indexes_ = indexes;
    active_ = exec(db, std::string(kDropTriggersSql) + (indexes ? kDropIndexesSql : ""));
    return active_;
  }
  bool active() const { return active_; }

  void added(const NameRec& r, int64_t id) {
    if (!active_) return;
    ++added_;
    for (char c : std::string_view(r.NAM_CATS).substr(0, name_width(&NameRec::NAM_CATS)))
      if (c != ' ') codes_.push_back(uint64_t(uint8_t(c)) << 56 | uint64_t(id));
  }

  // Puts everything back; `stage` is told after each of its four stages. False with the
  // SQLite error when a stage failed (the transaction must then be rolled back).
  bool finish(sqlite3* db, const std::function<void()>& stage = {}) {
    auto done = [&] {
      if (stage) stage();
      return true;
    };
    const bool ok = (!indexes_ || (exec(db, "CREATE INDEX names_name_key ON names(NAM_NAME_KEY)") &&
                                   done() &&
                                   exec(db, "CREATE INDEX names_zip_key ON names(NAM_ZIP_KEY)"))) &&
                    done() && write_codes(db) && done() &&
                    exec(db, "UPDATE names_count SET n = n + " + std::to_string(added_) + ";" +
                                 triggers_sql()) &&
                    done();
    active_ = false;
    codes_.clear();
    added_ = 0;
    return ok;
  }

 private:
  // The category rows of the rows added, in key order: each lands at the end of its code's run.
  bool write_codes(sqlite3* db) {
    std::sort(codes_.begin(), codes_.end());
    sql::Stmt ins = sql::prepare(db, "INSERT OR IGNORE INTO cat_id(code, id) VALUES(?1, ?2)");
    if (!ins) return false;
    for (uint64_t c : codes_) {
      const char code = char(c >> 56);
      sqlite3_bind_blob(ins.get(), 1, &code, 1, SQLITE_STATIC);
      sqlite3_bind_int64(ins.get(), 2, int64_t(c & ((uint64_t(1) << 56) - 1)));
      if (sqlite3_step(ins.get()) != SQLITE_DONE) return false;
      sqlite3_reset(ins.get());
    }
    return true;
  }

  bool active_ = false;
  bool indexes_ = false;
  int64_t added_ = 0;
  std::vector<uint64_t> codes_;  // code << 56 | record number
};

struct NamesTable::Batch {
  explicit Batch(sqlite3* db) : txn(db) {}
  sql::Transaction txn;
  Upkeep upkeep;
  bool broken = false;  // a write failed: SQLite may have rolled the batch back
};

NamesTable::NamesTable() : StoreFile(kNamesMagic, "names", {kNamesMagicV2, kNamesMagicV1}) {}
NamesTable::~NamesTable() = default;

// ---- the upgrade of earlier layouts -----------------------------------------------------------

// The earlier layouts held code page 437: the first kept every field blank-padded and stored
// both keys, the second kept fields clipped and let SQLite compute the keys. Their rows are
// copied into the new table in record-number order (record numbers stay), each text field
// turned into UTF-8 and the keys made afresh, the old table dropped, the indexes and category
// rows built once; all in one transaction, so a kill leaves the old file whole, to be upgraded
// at the next start. Then VACUUM gives the freed pages back.
bool NamesTable::upgrade(int32_t) {
  sqlite3* h = db();
  auto say = [&](int percent) {
    if (upgrade_progress) upgrade_progress(percent);
  };
  // Only one program upgrades: another that started first holds the write lock until it is
  // done, and this one then finds the file current.
  sql::Transaction t(h);
  while (!t.begin()) {
    if ((sqlite3_extended_errcode(h) & 0xff) != SQLITE_BUSY) return fail(sqlite3_extended_errcode(h));
    say(kUpgradeWaiting);
  }
  {
    sql::Stmt uv = sql::prepare(h, "PRAGMA user_version");
    if (!uv) return fail(sqlite3_extended_errcode(h));
    if (one_number(uv.get()) == kNamesMagic) return true;
  }
  say(0);
  // The old table's pages need not be overwritten as they are freed: VACUUM drops them next.
  const int64_t secure_delete = [&] {
    sql::Stmt sd = sql::prepare(h, "PRAGMA secure_delete");
    return sd ? one_number(sd.get()) : 1;
  }();
  exec(h, "PRAGMA secure_delete=OFF");
  exec(h, kBatchCache);
  const int64_t total = [&] {
    sql::Stmt n = sql::prepare(h, "SELECT n FROM names_count");
    return n ? one_number(n.get()) : -1;
  }();
  Upkeep upkeep;
  if (total < 0 || !exec(h, kDropOldSql) ||
      !exec(h, tables_sql() + kIndexesSql + triggers_sql() + "UPDATE names_count SET n = 0;") ||
      !upkeep.put_off(h, true))
    return fail(sqlite3_extended_errcode(h));
  {
    sql::Stmt read = sql::prepare(h, "SELECT id, " + name_columns() + " FROM names_old ORDER BY id");
    sql::Stmt ins = sql::prepare(h, insert_sql());
    if (!read || !ins) return fail(sqlite3_extended_errcode(h));
    NameRec r;
    int64_t done = 0;
    int rc;
    while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
      read_name(read.get(), 1, r);
      for (const NameField& f : kNameFields)
        if (f.text && f.text != &NameRec::NAM_CATS) to_utf8(r.*f.text);  // a code stays one byte
      const int64_t id = sqlite3_column_int64(read.get(), 0);
      sqlite3_bind_int64(ins.get(), 1, id);
      if (write_name(ins.get(), r, kFirstFieldParam, keys_) != SQLITE_DONE)
        return fail(sqlite3_extended_errcode(h));
      sqlite3_reset(ins.get());
      upkeep.added(r, id);
      if (++done % 4096 == 0) say(int(done * 60 / std::max(total, done)));
    }
    if (rc != SQLITE_DONE) return fail(rc);
  }
  if (!exec(h, "DROP TABLE names_old") || !keep_not_same(h)) return fail(sqlite3_extended_errcode(h));
  int percent = 60;
  if (!upkeep.finish(h, [&] { say(percent += 8); }) ||
      !exec(h, "PRAGMA user_version=" + std::to_string(kNamesMagic)) || !t.commit())
    return fail(sqlite3_extended_errcode(h));
  say(95);
  exec(h, "VACUUM");  // the upgraded file is whole without it, only larger
  exec(h, "PRAGMA secure_delete=" + std::to_string(secure_delete));
  say(100);
  return true;
}

// ---- open, rows, count ------------------------------------------------------------------------

bool NamesTable::prepare() {
  sqlite3* h = db();
  insert_ = sql::prepare(h, insert_sql());
  update_ = sql::prepare(h, update_sql());
  delete_ = sql::prepare(h, "DELETE FROM names WHERE id=?1");
  select_ = sql::prepare(h, select_sql());
  same_key_ = sql::prepare(h, "SELECT " + name_columns() + " FROM names WHERE NAM_NAME_KEY=?1 AND id<?2");
  count_ = sql::prepare(h, "SELECT n FROM names_count");
  data_version_ = sql::prepare(h, "PRAGMA data_version");
  members_ = sql::prepare(h, "SELECT count(*) FROM (SELECT 1 FROM cat_id WHERE code=?1 LIMIT ?2)");
  for (Order o : {Order::Name, Order::Zip})
    member_keys_[int(o)] = sql::prepare(
        h, std::string("SELECT c.id, n.") + key_column(o) +
               " FROM cat_id AS c JOIN names AS n ON n.id = c.id WHERE c.code = ?1");
  if (!insert_ || !update_ || !delete_ || !select_ || !same_key_ || !count_ || !members_ || !member_keys_[0] ||
      !member_keys_[1] || !data_version_)
    return false;
  data_version_seen_ = one_number(data_version_.get());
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
  sql::exec(h, kMemoryMap);
  return true;
}

void NamesTable::finalize() {
  read_run_.reset();
  end_batch();
  for (sql::Stmt* st : {&insert_, &update_, &delete_, &select_, &same_key_, &count_, &members_,
                        &member_keys_[0], &member_keys_[1], &data_version_})
    st->reset();
}

bool NamesTable::wrote(int rc) {
  if (rc == SQLITE_DONE) return true;
  fail(rc);
  if (batch_ && sqlite3_get_autocommit(db())) batch_->broken = true;
  return false;
}

bool NamesTable::one_row_changed() {
  if (sqlite3_changes(db()) != 0) return true;
  error = "record not found";
  return false;
}

// A write during a read run is stored at once, not when the run ends: the run's read
// transaction ends before the write and begins again after it.
template <class Write>
bool NamesTable::write_now(Write write) {
  end_reads();  // no statement steps on across a change, in a batch either
  if (!read_run_ || batch_) return write();
  read_run_->commit();
  const bool ok = write();
  read_run_->begin();
  return ok;
}

bool NamesTable::insert(const NameRec& r, int64_t& id) {
  if (!writable()) return false;
  if (batch_ && batch_->broken) {
    error = "import stopped by an earlier error";
    return false;
  }
  return write_now([&] {
    sql::Use u(insert_.get());
    if (!wrote(write_name(u.get(), r, kFirstFieldParam, keys_))) return false;
    id = sqlite3_last_insert_rowid(db());
    if (batch_) batch_->upkeep.added(r, id);
    return true;
  });
}

bool NamesTable::update_row(int64_t id, const NameRec& r) {
  sql::Use u(update_.get());
  sqlite3_bind_int64(u.get(), kUpdateIdParam, id);
  return wrote(write_name(u.get(), r, 1, keys_)) && one_row_changed();
}

bool NamesTable::delete_row(int64_t id) {
  sql::Use u(delete_.get());
  sqlite3_bind_int64(u.get(), 1, id);
  return wrote(sqlite3_step(u.get())) && one_row_changed();
}

bool NamesTable::update(int64_t id, const NameRec& r) {
  if (!writable() || !settle()) return false;
  return write_now([&] { return update_row(id, r); });
}

bool NamesTable::remove(int64_t id) {
  if (!writable() || !settle()) return false;
  return write_now([&] { return delete_row(id); });
}

// The record is read again inside the write transaction, so nobody can change it between the
// look and the write.
template <class Write>
Saved NamesTable::write_if_same(int64_t id, const NameRec& seen, Write write) {
  if (!writable() || !settle()) return Saved::Failed;
  Saved saved = Saved::Failed;
  write_now([&] {
    sql::Transaction t(db());
    if (!t.begin()) return fail(sqlite3_extended_errcode(db()));
    NameRec now;
    std::string key;
    if (!select(id, Order::Name, now, key)) {
      if (error == "record not found") {
        error.clear();
        saved = Saved::Deleted;
      }
      return false;
    }
    if (now != seen) {
      saved = Saved::Changed;
      return false;
    }
    if (!write() || !t.commit()) return fail(sqlite3_extended_errcode(db()));
    saved = Saved::Done;
    return true;
  });
  return saved;
}

Saved NamesTable::update(int64_t id, const NameRec& r, const NameRec& seen) {
  return write_if_same(id, seen, [&] { return update_row(id, r); });
}

Saved NamesTable::remove(int64_t id, const NameRec& seen) {
  return write_if_same(id, seen, [&] { return delete_row(id); });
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
  sql::read_bytes(u.get(), kSelectKeyColumn + int(o), key);
  return true;
}

bool NamesTable::holds(const NameRec& r, int64_t below) {
  stored_key(r, Order::Name, key_);
  sql::Use u(same_key_.get());
  sqlite3_bind_text(u.get(), 1, key_.data(), int(key_.size()), SQLITE_STATIC);
  sqlite3_bind_int64(u.get(), 2, below);
  int rc;
  while ((rc = sqlite3_step(u.get())) == SQLITE_ROW) {
    read_name(u.get(), 0, found_);
    found_.NAM_UPDT = r.NAM_UPDT;
    if (found_ == r) return true;
  }
  if (rc != SQLITE_DONE) fail(rc);
  return false;
}

int64_t NamesTable::count() {
  if (!ready() || !settle()) return 0;
  const int64_t n = one_number(count_.get());
  if (n < 0) fail(sqlite3_extended_errcode(db()));
  return std::max<int64_t>(n, 0);
}

bool NamesTable::changed_elsewhere() {
  if (!is_open()) return false;  // opened again, it reads afresh
  const int64_t now = one_number(data_version_.get());
  if (now < 0 || now == data_version_seen_) return false;
  data_version_seen_ = now;
  return true;
}

// ---- categories -------------------------------------------------------------------------------

int64_t NamesTable::members(char code, int64_t limit) {
  if (!settle()) return -1;
  sql::Use u(members_.get());
  sqlite3_bind_blob(u.get(), 1, &code, 1, SQLITE_STATIC);
  sqlite3_bind_int64(u.get(), 2, limit);
  const int rc = sqlite3_step(u.get());
  if (rc == SQLITE_ROW) return sqlite3_column_int64(u.get(), 0);
  fail(rc);
  return -1;
}

bool NamesTable::load_members(char code, Order o, std::vector<Member>& out) {
  out.clear();
  if (!settle()) return false;
  sql::Use u(member_keys_[int(o)].get());
  sqlite3_bind_blob(u.get(), 1, &code, 1, SQLITE_STATIC);
  int rc;
  while ((rc = sqlite3_step(u.get())) == SQLITE_ROW) {
    Member m;
    sql::read_bytes(u.get(), 1, m.key);
    m.id = sqlite3_column_int64(u.get(), 0);
    out.push_back(std::move(m));
  }
  if (rc != SQLITE_DONE) return fail(rc);
  std::sort(out.begin(), out.end());
  return true;
}

// ---- batches and read runs --------------------------------------------------------------------

bool NamesTable::begin_batch() {
  error.clear();
  if (batch_) {
    error = "an import is already running";
    return false;
  }
  if (!ready() || !writable()) return false;
  if (read_run_) {
    end_reads();
    read_run_->commit();
  }
  auto b = std::make_unique<Batch>(db());
  sql::exec(db(), kBatchCache);
  bool ok = b->txn.begin();
  if (ok) {
    // Into an empty file the indexes are built once, at the end.
    const int rc = [&] {
      sql::Stmt any = sql::prepare(db(), "SELECT 1 FROM names LIMIT 1");
      return any ? sqlite3_step(any.get()) : SQLITE_ERROR;
    }();
    ok = (rc == SQLITE_ROW || rc == SQLITE_DONE) && b->upkeep.put_off(db(), rc == SQLITE_DONE);
  }
  if (!ok) {
    fail(sqlite3_extended_errcode(db()));
    b.reset();
    sql::exec(db(), kNormalCache);
    if (read_run_) read_run_->begin();
    return false;
  }
  batch_ = std::move(b);
  return true;
}

bool NamesTable::settle() {
  if (!batch_ || !batch_->upkeep.active()) return true;
  if (batch_->broken || !batch_->upkeep.finish(db())) {
    batch_->broken = true;
    return fail(sqlite3_extended_errcode(db()));
  }
  return true;
}

bool NamesTable::commit_batch() {
  if (!batch_) {
    error = "names file was closed during the import";
    return false;
  }
  bool ok = false;
  if (batch_->broken) {
    if (error.empty()) error = "import stopped by an earlier error";
  } else if (!settle()) {
    // settle() said why
  } else if (batch_->txn.commit()) {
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
  sql::exec(db(), kNormalCache);
  if (read_run_) read_run_->begin();
}

bool NamesTable::begin_read_run() {
  if (read_run_ || !ready() || !sqlite3_get_autocommit(db())) return false;
  read_run_.emplace(db(), sql::Transaction::Kind::Read);
  if (read_run_->begin()) return true;
  read_run_.reset();
  return false;
}

void NamesTable::end_read_run() {
  if (!read_run_) return;
  end_reads();
  read_run_->commit();
  read_run_.reset();
}

// ---- merges and names that are not the same ---------------------------------------------------

bool NamesTable::merge(int64_t keep, const NameRec& r, int64_t gone) {
  if (!writable() || !settle()) return false;
  return write_now([&] {
    sql::Transaction t(db());
    if (!t.begin()) return fail(sqlite3_extended_errcode(db()));
    if (!update_row(keep, r) || !delete_row(gone)) return false;
    return t.commit() || fail(sqlite3_extended_errcode(db()));
  });
}

bool NamesTable::add_not_same(int64_t a, int64_t b) {
  if (!ready() || !writable() || !settle()) return false;
  return write_now([&] {
    sql::Transaction t(db());
    if (!t.begin() || !exec(db(), kNotSameSql)) return fail(sqlite3_extended_errcode(db()));
    sql::Stmt ins = sql::prepare(db(), "INSERT OR IGNORE INTO not_same(a, b) VALUES(?1, ?2)");
    if (!ins) return fail(sqlite3_extended_errcode(db()));
    sqlite3_bind_int64(ins.get(), 1, std::min(a, b));
    sqlite3_bind_int64(ins.get(), 2, std::max(a, b));
    return write(ins.get()) && (t.commit() || fail(sqlite3_extended_errcode(db())));
  });
}

bool NamesTable::load_not_same(std::vector<std::pair<int64_t, int64_t>>& out) {
  out.clear();
  if (!ready() || !settle()) return false;
  sql::Stmt st = sql::prepare(db(), "SELECT a, b FROM not_same");
  if (!st) return true;  // no table: no pairs yet
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
    out.emplace_back(sqlite3_column_int64(st.get(), 0), sqlite3_column_int64(st.get(), 1));
  return rc == SQLITE_DONE || fail(rc);
}

}  // namespace q
