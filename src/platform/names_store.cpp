// NAMES.DAT as an SQLite table. The position is a boundary (key, id) between records of the
// current order; every move seeks from it in two index steps (equal key and a higher id, then
// a higher key), so a long run of equal keys costs no more than any other step.
#include "platform/names_store.h"

#include <array>

#include "platform/sqlite_util.h"

namespace q {

namespace {

constexpr int32_t NAMES_MAGIC = 0x51554E31;  // "QUN1"

constexpr const char* SCHEMA =
    "CREATE TABLE names("
    " id INTEGER PRIMARY KEY,"
    " NAM_TITLE BLOB NOT NULL, NAM_FRST BLOB NOT NULL, NAM_LAST BLOB NOT NULL,"
    " NAM_ADDR1 BLOB NOT NULL, NAM_ADDR2 BLOB NOT NULL, NAM_ADDR3 BLOB NOT NULL,"
    " NAM_CITY BLOB NOT NULL, NAM_ST BLOB NOT NULL, NAM_ZIP BLOB NOT NULL,"
    " NAM_HMPH BLOB NOT NULL, NAM_WKPH BLOB NOT NULL, NAM_EXT BLOB NOT NULL,"
    " NAM_SALN BLOB NOT NULL, NAM_CATS BLOB NOT NULL, NAM_UPDT INTEGER NOT NULL,"
    " NAM_CMTS BLOB NOT NULL,"
    " NAM_NAME_KEY BLOB NOT NULL, NAM_ZIP_KEY BLOB NOT NULL);"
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

constexpr const char* FIELDS =
    "NAM_TITLE, NAM_FRST, NAM_LAST, NAM_ADDR1, NAM_ADDR2, NAM_ADDR3, NAM_CITY, NAM_ST,"
    " NAM_ZIP, NAM_HMPH, NAM_WKPH, NAM_EXT, NAM_SALN, NAM_CATS, NAM_UPDT, NAM_CMTS";

const char* key_column(Order o) { return o == Order::Name ? "NAM_NAME_KEY" : "NAM_ZIP_KEY"; }

std::string key_of(const NameRec& r, Order o) { return o == Order::Name ? name_key(r) : zip_key(r); }

// The kinds of step from a boundary.
enum Step { First, Last, NextEq, NextGt, PrevEq, PrevLt, STEPS };

std::string step_sql(Order o, Step s, bool full) {
  std::string k = key_column(o);
  std::string sql = "SELECT id, ";
  if (full) sql += std::string(FIELDS) + ", ";
  sql += k + " FROM names ";
  switch (s) {
    case First: sql += "ORDER BY " + k + ", id"; break;
    case Last: sql += "ORDER BY " + k + " DESC, id DESC"; break;
    case NextEq: sql += "WHERE " + k + " = ?1 AND id > ?2 ORDER BY id"; break;
    case NextGt: sql += "WHERE " + k + " > ?1 ORDER BY " + k + ", id"; break;
    case PrevEq: sql += "WHERE " + k + " = ?1 AND id < ?2 ORDER BY id DESC"; break;
    case PrevLt: sql += "WHERE " + k + " < ?1 ORDER BY " + k + " DESC, id DESC"; break;
    default: break;
  }
  return sql + " LIMIT 1";
}

void read_fields(sqlite3_stmt* st, int c, NameRec& r) {
  using sql::column_text;
  r.NAM_TITLE = column_text(st, c + 0, 12);
  r.NAM_FRST = column_text(st, c + 1, 20);
  r.NAM_LAST = column_text(st, c + 2, 33);
  r.NAM_ADDR1 = column_text(st, c + 3, 33);
  r.NAM_ADDR2 = column_text(st, c + 4, 33);
  r.NAM_ADDR3 = column_text(st, c + 5, 33);
  r.NAM_CITY = column_text(st, c + 6, 18);
  r.NAM_ST = column_text(st, c + 7, 2);
  r.NAM_ZIP = column_text(st, c + 8, 10);
  r.NAM_HMPH = column_text(st, c + 9, 15);
  r.NAM_WKPH = column_text(st, c + 10, 15);
  r.NAM_EXT = column_text(st, c + 11, 4);
  r.NAM_SALN = column_text(st, c + 12, 20);
  r.NAM_CATS = column_text(st, c + 13, 8);
  r.NAM_UPDT = int32_t(sqlite3_column_int64(st, c + 14));
  r.NAM_CMTS = column_text(st, c + 15, 128);
}

// Binds the 16 fields at ?1..?16 and the keys at ?17, ?18.
void bind_record(sqlite3_stmt* st, const NameRec& r) {
  using sql::bind_blob;
  bind_blob(st, 1, r.NAM_TITLE);
  bind_blob(st, 2, r.NAM_FRST);
  bind_blob(st, 3, r.NAM_LAST);
  bind_blob(st, 4, r.NAM_ADDR1);
  bind_blob(st, 5, r.NAM_ADDR2);
  bind_blob(st, 6, r.NAM_ADDR3);
  bind_blob(st, 7, r.NAM_CITY);
  bind_blob(st, 8, r.NAM_ST);
  bind_blob(st, 9, r.NAM_ZIP);
  bind_blob(st, 10, r.NAM_HMPH);
  bind_blob(st, 11, r.NAM_WKPH);
  bind_blob(st, 12, r.NAM_EXT);
  bind_blob(st, 13, r.NAM_SALN);
  bind_blob(st, 14, r.NAM_CATS);
  sqlite3_bind_int64(st, 15, r.NAM_UPDT);
  bind_blob(st, 16, r.NAM_CMTS);
  bind_blob(st, 17, name_key(r));
  bind_blob(st, 18, zip_key(r));
}

constexpr const char* BATCH_CACHE = "PRAGMA cache_size=-262144";  // 256 MiB while importing
constexpr const char* NORMAL_CACHE = "PRAGMA cache_size=-8192";   // 8 MiB otherwise

}  // namespace

struct NamesStore::Impl {
  std::filesystem::path path;
  sql::Db db;
  std::string error;

  Order order = Order::Name;
  enum class Pos { Top, Bottom, At } pos = Pos::Top;
  std::string key;  // boundary when pos == At
  int64_t id = 0;
  int64_t last = 0;  // record last read or written

  bool in_batch = false;
  bool batch_broken = false;
  int busy_ms = 5000;

  // [order][step]: full rows for reading, (id, key) only for skip and the end tests.
  std::array<std::array<sql::Stmt, STEPS>, 2> full, keys;
  sql::Stmt ins, upd, del, byid, cnt;

  void drop() {
    for (auto& o : full)
      for (auto& s : o) s.reset();
    for (auto& o : keys)
      for (auto& s : o) s.reset();
    ins.reset();
    upd.reset();
    del.reset();
    byid.reset();
    cnt.reset();
    db.reset();
    in_batch = false;
    batch_broken = false;
  }

  bool fail(int rc) {
    error = sql::error_text(db.get(), rc);
    return false;
  }

  bool prepare_all() {
    sqlite3* h = db.get();
    for (int o = 0; o < 2; ++o)
      for (int s = 0; s < STEPS; ++s) {
        full[o][s] = sql::prepare(h, step_sql(Order(o), Step(s), true));
        keys[o][s] = sql::prepare(h, step_sql(Order(o), Step(s), false));
        if (!full[o][s] || !keys[o][s]) return false;
      }
    ins = sql::prepare(h, std::string("INSERT INTO names(") + FIELDS +
                              ", NAM_NAME_KEY, NAM_ZIP_KEY) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,"
                              "?10,?11,?12,?13,?14,?15,?16,?17,?18)");
    upd = sql::prepare(
        h,
        "UPDATE names SET NAM_TITLE=?1, NAM_FRST=?2, NAM_LAST=?3, NAM_ADDR1=?4, NAM_ADDR2=?5,"
        " NAM_ADDR3=?6, NAM_CITY=?7, NAM_ST=?8, NAM_ZIP=?9, NAM_HMPH=?10, NAM_WKPH=?11,"
        " NAM_EXT=?12, NAM_SALN=?13, NAM_CATS=?14, NAM_UPDT=?15, NAM_CMTS=?16,"
        " NAM_NAME_KEY=?17, NAM_ZIP_KEY=?18 WHERE id=?19");
    del = sql::prepare(h, "DELETE FROM names WHERE id=?1");
    byid = sql::prepare(h, std::string("SELECT id, ") + FIELDS +
                               ", NAM_NAME_KEY, NAM_ZIP_KEY FROM names WHERE id=?1");
    cnt = sql::prepare(h, "SELECT n FROM names_count");
    return ins && upd && del && byid && cnt;
  }

  bool open(const std::filesystem::path& file) {
    drop();
    error.clear();
    db = sql::open_existing(file, NAMES_MAGIC, "names", error);
    if (!db) return false;
    if (!prepare_all()) {
      drop();
      error = sql::not_ours("names");
      return false;
    }
    // Read the count once: a file whose tables cannot be read is refused now, not later.
    int rc;
    {
      sql::Use u(cnt.get());
      rc = sqlite3_step(cnt.get());
    }
    if (rc != SQLITE_ROW) {
      std::string why = (rc & 0xff) == SQLITE_CORRUPT ? "damaged names file (truncated or overwritten)"
                        : rc == SQLITE_DONE           ? sql::not_ours("names")
                                                      : sql::error_text(db.get(), rc);
      drop();
      error = why;
      return false;
    }
    sql::exec(db.get(), NORMAL_CACHE);
    sqlite3_busy_timeout(db.get(), busy_ms);
    path = file;
    pos = Pos::Top;
    last = 0;
    return true;
  }

  // A store closed by close() opens again on the next operation.
  bool ready() {
    if (db) return true;
    if (path.empty()) {
      error = "names file is not open";
      return false;
    }
    auto p = path;
    return open(p);
  }

  // One step from the boundary forwards or backwards. On a record: fills id/key (and buf when
  // given) and returns true. At the end or on error: false (error says which).
  bool step(bool fwd, NameRec* buf, int64_t& out_id, std::string& out_key) {
    error.clear();
    if (!ready()) return false;
    int o = int(order);
    auto& set = buf ? full[o] : keys[o];
    int key_col = buf ? 17 : 1;
    auto run = [&](sqlite3_stmt* st, bool bind_key, bool bind_id) -> int {
      // The boundary key outlives the step: no copy.
      if (bind_key) sqlite3_bind_blob(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
      if (bind_id) sqlite3_bind_int64(st, 2, id);
      int rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) {
        out_id = sqlite3_column_int64(st, 0);
        if (buf) read_fields(st, 1, *buf);
        out_key = sql::column_text(st, key_col, size_t(sqlite3_column_bytes(st, key_col)));
      }
      return rc;
    };
    auto finish = [&](int rc) {
      if (rc == SQLITE_ROW) return true;
      if (rc != SQLITE_DONE) fail(rc);
      return false;
    };
    // Forward and backward mirror each other: the edge of the file, then the rest of an
    // equal-key run, then the next key beyond it.
    const Pos stop = fwd ? Pos::Bottom : Pos::Top;
    const Pos start = fwd ? Pos::Top : Pos::Bottom;
    if (pos == stop) return false;
    if (pos == start) {
      sql::Use u(set[fwd ? First : Last].get());
      return finish(run(u.get(), false, false));
    }
    {
      sql::Use u(set[fwd ? NextEq : PrevEq].get());
      int rc = run(u.get(), true, true);
      if (rc != SQLITE_DONE) return finish(rc);
    }
    sql::Use u(set[fwd ? NextGt : PrevLt].get());
    return finish(run(u.get(), true, false));
  }

  void stand(int64_t rid, std::string k) {
    pos = Pos::At;
    id = rid;
    key = std::move(k);
    last = rid;
  }

  bool move(bool fwd, NameRec& buf) {
    NameRec r;
    int64_t rid = 0;
    std::string k;
    if (!step(fwd, &r, rid, k)) return false;
    buf = std::move(r);
    stand(rid, std::move(k));
    return true;
  }

  bool probe(bool fwd) {
    int64_t rid = 0;
    std::string k;
    return step(fwd, nullptr, rid, k);
  }

  // After a failed write inside a batch, SQLite may have rolled the whole batch back.
  void note_write_failure() {
    if (in_batch && db && sqlite3_get_autocommit(db.get())) batch_broken = true;
  }
};

NamesStore::NamesStore() : d_(std::make_unique<Impl>()) {}
NamesStore::~NamesStore() { close(); }

bool NamesStore::open(const std::filesystem::path& file) { return d_->open(file); }

void NamesStore::close() {
  d_->drop();  // the path is kept: the next operation opens the file again
  d_->pos = Impl::Pos::Top;
  d_->last = 0;
}

bool NamesStore::is_open() const { return bool(d_->db); }

void NamesStore::set_order(Order o) {
  d_->order = o;
  top();
}

Order NamesStore::order() const { return d_->order; }

void NamesStore::top() { d_->pos = Impl::Pos::Top; }
void NamesStore::bottom() { d_->pos = Impl::Pos::Bottom; }

void NamesStore::seek(const NameRec& buf) {
  d_->pos = Impl::Pos::At;
  d_->key = key_of(buf, d_->order);
  d_->id = 0;  // before every record with an equal key
}

bool NamesStore::next(NameRec& buf) { return d_->move(true, buf); }
bool NamesStore::prev(NameRec& buf) { return d_->move(false, buf); }

int NamesStore::skip(int n) {
  bool fwd = n > 0;
  int want = n < 0 ? -n : n;
  int moved = 0;
  while (moved < want) {
    int64_t rid = 0;
    std::string k;
    if (!d_->step(fwd, nullptr, rid, k)) break;
    d_->stand(rid, std::move(k));
    ++moved;
  }
  return moved;
}

bool NamesStore::eof() { return !d_->probe(true); }
bool NamesStore::bof() { return !d_->probe(false); }

int64_t NamesStore::pointer() const { return d_->last; }

bool NamesStore::get(int64_t ptr, NameRec& buf) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready()) return false;
  sql::Use u(d.byid.get());
  sqlite3_bind_int64(u.get(), 1, ptr);
  int rc = sqlite3_step(u.get());
  if (rc == SQLITE_DONE) {
    d.error = "record not found";
    return false;
  }
  if (rc != SQLITE_ROW) return d.fail(rc);
  NameRec r;
  read_fields(u.get(), 1, r);
  int key_col = d.order == Order::Name ? 17 : 18;
  std::string k = sql::column_text(u.get(), key_col, size_t(sqlite3_column_bytes(u.get(), key_col)));
  buf = std::move(r);
  d.stand(ptr, std::move(k));
  return true;
}

bool NamesStore::add(const NameRec& buf) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready()) return false;
  if (d.batch_broken) {
    d.error = "import stopped by an earlier error";
    return false;
  }
  NameRec r = buf;
  r.normalise();
  sql::Use u(d.ins.get());
  bind_record(u.get(), r);
  int rc = sqlite3_step(u.get());
  if (rc != SQLITE_DONE) {
    d.fail(rc);
    d.note_write_failure();
    return false;
  }
  d.stand(sqlite3_last_insert_rowid(d.db.get()), key_of(r, d.order));
  return true;
}

bool NamesStore::put(const NameRec& buf) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready()) return false;
  if (d.last == 0) {
    d.error = "no record to change";
    return false;
  }
  NameRec r = buf;
  r.normalise();
  sql::Use u(d.upd.get());
  bind_record(u.get(), r);
  sqlite3_bind_int64(u.get(), 19, d.last);
  int rc = sqlite3_step(u.get());
  if (rc != SQLITE_DONE) {
    d.fail(rc);
    d.note_write_failure();
    return false;
  }
  if (sqlite3_changes(d.db.get()) == 0) {
    d.error = "record not found";
    return false;
  }
  d.stand(d.last, key_of(r, d.order));
  return true;
}

bool NamesStore::del() {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready()) return false;
  if (d.last == 0) {
    d.error = "no record to delete";
    return false;
  }
  sql::Use u(d.del.get());
  sqlite3_bind_int64(u.get(), 1, d.last);
  int rc = sqlite3_step(u.get());
  if (rc != SQLITE_DONE) {
    d.fail(rc);
    d.note_write_failure();
    return false;
  }
  if (sqlite3_changes(d.db.get()) == 0) {
    d.error = "record not found";
    return false;
  }
  // The boundary stays where the record was: next() reads the record after it.
  d.last = 0;
  return true;
}

int64_t NamesStore::count() const {
  Impl& d = *d_;
  if (!d.ready()) return 0;
  sql::Use u(d.cnt.get());
  int rc = sqlite3_step(u.get());
  if (rc != SQLITE_ROW) {
    d.fail(rc);
    return 0;
  }
  return sqlite3_column_int64(u.get(), 0);
}

const std::string& NamesStore::error() const { return d_->error; }

void NamesStore::set_busy_timeout(int ms) {
  d_->busy_ms = ms;
  if (d_->db) sqlite3_busy_timeout(d_->db.get(), ms);
}

NamesStore::ReadRun::ReadRun(NamesStore& s) : s_(s) {
  Impl& d = *s_.d_;
  if (d.ready() && sqlite3_get_autocommit(d.db.get())) open_ = sql::exec(d.db.get(), "BEGIN");
}

NamesStore::ReadRun::~ReadRun() {
  Impl& d = *s_.d_;
  if (open_ && d.db && !sqlite3_get_autocommit(d.db.get()))
    sqlite3_exec(d.db.get(), "COMMIT", nullptr, nullptr, nullptr);
}

NamesStore::Batch::Batch(NamesStore& s) : s_(s), open_(false) {
  Impl& d = *s_.d_;
  d.error.clear();
  if (d.in_batch) {
    d.error = "an import is already running";
    return;
  }
  if (!d.ready()) return;
  sql::exec(d.db.get(), BATCH_CACHE);
  if (!sql::exec(d.db.get(), "BEGIN IMMEDIATE")) {
    d.fail(sqlite3_errcode(d.db.get()));
    sql::exec(d.db.get(), NORMAL_CACHE);
    return;
  }
  d.in_batch = true;
  d.batch_broken = false;
  open_ = true;
}

NamesStore::Batch::~Batch() {
  if (!open_) return;
  Impl& d = *s_.d_;
  if (d.in_batch && d.db) {
    if (!sqlite3_get_autocommit(d.db.get()))
      sqlite3_exec(d.db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_exec(d.db.get(), NORMAL_CACHE, nullptr, nullptr, nullptr);
  }
  d.in_batch = false;
  d.batch_broken = false;
}

bool NamesStore::Batch::commit() {
  if (!open_) return false;
  Impl& d = *s_.d_;
  if (!d.in_batch || !d.db) {
    open_ = false;
    d.error = "names file was closed during the import";
    return false;
  }
  bool ok = false;
  if (d.batch_broken) {
    if (d.error.empty()) d.error = "import stopped by an earlier error";
  } else if (sql::exec(d.db.get(), "COMMIT")) {
    ok = true;
  } else {
    d.fail(sqlite3_extended_errcode(d.db.get()));
  }
  if (!sqlite3_get_autocommit(d.db.get()))
    sqlite3_exec(d.db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  sql::exec(d.db.get(), NORMAL_CACHE);
  d.in_batch = false;
  d.batch_broken = false;
  open_ = false;
  return ok;
}

bool NamesStore::create(const std::filesystem::path& file, std::string& error) {
  return sql::create_new(file, SCHEMA, NAMES_MAGIC, error);
}

}  // namespace q
