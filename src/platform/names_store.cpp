// Moving through NAMES.DAT's keys. The position is a boundary (key, id) between records of
// the current order; every move seeks from it in two index steps (equal key and a higher id,
// then a higher key), so a long run of equal keys costs no more than any other step.
#include "platform/names_store.h"

#include <array>
#include <optional>

#include "platform/names_table.h"

namespace q {

namespace {

// The kinds of step from a boundary.
enum class Step { First, Last, NextEq, NextGt, PrevEq, PrevLt };
constexpr int kSteps = 6;

std::string step_sql(Order o, Step s, bool full) {
  std::string k = key_column(o);
  std::string sql = "SELECT id, ";
  if (full) sql += name_columns() + ", ";
  sql += k + " FROM names ";
  switch (s) {
    case Step::First: sql += "ORDER BY " + k + ", id"; break;
    case Step::Last: sql += "ORDER BY " + k + " DESC, id DESC"; break;
    case Step::NextEq: sql += "WHERE " + k + " = ?1 AND id > ?2 ORDER BY id"; break;
    case Step::NextGt: sql += "WHERE " + k + " > ?1 ORDER BY " + k + ", id"; break;
    case Step::PrevEq: sql += "WHERE " + k + " = ?1 AND id < ?2 ORDER BY id DESC"; break;
    case Step::PrevLt: sql += "WHERE " + k + " < ?1 ORDER BY " + k + " DESC, id DESC"; break;
  }
  return sql + " LIMIT 1";
}

}  // namespace

struct NamesStore::Impl : NamesTable {
  Order order = Order::Name;
  enum class Pos { Top, Bottom, At } pos = Pos::Top;
  std::string key;  // boundary when pos == At
  int64_t id = 0;
  int64_t last = 0;  // record last read or written
  std::function<void(int64_t)> observer;

  void written(int64_t rid) const {
    if (observer) observer(rid);
  }

  // [order][step]: full rows for reading, (id, key) only for skip and the end tests.
  std::array<std::array<sql::Stmt, kSteps>, 2> full, keys;
  std::optional<sql::Transaction> read_run;

  bool prepare() override {
    if (!NamesTable::prepare()) return false;
    sqlite3* h = db();
    for (int o = 0; o < 2; ++o)
      for (int s = 0; s < kSteps; ++s) {
        full[o][s] = sql::prepare(h, step_sql(Order(o), Step(s), true));
        keys[o][s] = sql::prepare(h, step_sql(Order(o), Step(s), false));
        if (!full[o][s] || !keys[o][s]) return false;
      }
    pos = Pos::Top;
    last = 0;
    return true;
  }

  void finalize() override {
    read_run.reset();
    for (auto& o : full)
      for (auto& s : o) s.reset();
    for (auto& o : keys)
      for (auto& s : o) s.reset();
    NamesTable::finalize();
  }

  sql::Stmt& statement(bool full_row, Step s) {
    return (full_row ? full : keys)[int(order)][int(s)];
  }

  // One step from the boundary forwards or backwards. On a record: fills id/key (and buf when
  // given) and returns true. At the end or on error: false (error says which).
  bool step(bool fwd, NameRec* buf, int64_t& out_id, std::string& out_key) {
    error.clear();
    if (!ready()) return false;
    const int key_col = buf ? int(kNameFields.size()) + 1 : 1;
    // SQLITE_ROW on a record, SQLITE_DONE at the end; anything else has set `error`.
    auto run = [&](Step s, bool bind_key, bool bind_id) -> int {
      sql::Use u(statement(buf, s).get());
      sqlite3_stmt* st = u.get();
      // The boundary key outlives the step: no copy.
      if (bind_key) sqlite3_bind_blob(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
      if (bind_id) sqlite3_bind_int64(st, 2, id);
      const int rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) {
        out_id = sqlite3_column_int64(st, 0);
        if (buf) read_name(st, 1, *buf);
        out_key = sql::column_text(st, key_col, size_t(sqlite3_column_bytes(st, key_col)));
      } else if (rc != SQLITE_DONE) {
        fail(rc);
      }
      return rc;
    };
    // Forward and backward mirror each other: the edge of the file, then the rest of an
    // equal-key run, then the next key beyond it.
    const Pos stop = fwd ? Pos::Bottom : Pos::Top;
    const Pos start = fwd ? Pos::Top : Pos::Bottom;
    if (pos == stop) return false;
    if (pos == start) return run(fwd ? Step::First : Step::Last, false, false) == SQLITE_ROW;
    const int rc = run(fwd ? Step::NextEq : Step::PrevEq, true, true);
    if (rc != SQLITE_DONE) return rc == SQLITE_ROW;
    return run(fwd ? Step::NextGt : Step::PrevLt, true, false) == SQLITE_ROW;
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

  // The record last read, for put() and del(); false with `error` when there is none.
  bool have_last(const char* to_do) {
    if (last != 0) return true;
    error = std::string("no record to ") + to_do;
    return false;
  }
};

NamesStore::NamesStore() : d_(std::make_unique<Impl>()) {}
NamesStore::~NamesStore() { close(); }

bool NamesStore::open(const std::filesystem::path& file) { return d_->open(file); }

void NamesStore::close() {
  d_->close();  // the path is kept: the next operation opens the file again
  d_->pos = Impl::Pos::Top;
  d_->last = 0;
}

bool NamesStore::is_open() const { return d_->is_open(); }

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
  NameRec r;
  std::string k;
  if (!d.select(ptr, d.order, r, k)) return false;
  buf = std::move(r);
  d.stand(ptr, std::move(k));
  return true;
}

bool NamesStore::add(const NameRec& buf) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready()) return false;
  NameRec r = buf;
  r.normalise();
  int64_t rid = 0;
  if (!d.insert(r, rid)) return false;
  d.stand(rid, key_of(r, d.order));
  d.written(rid);
  return true;
}

bool NamesStore::put(const NameRec& buf) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready() || !d.have_last("change")) return false;
  NameRec r = buf;
  r.normalise();
  if (!d.update(d.last, r)) return false;
  d.stand(d.last, key_of(r, d.order));
  d.written(d.last);
  return true;
}

bool NamesStore::del() {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready() || !d.have_last("delete")) return false;
  if (!d.remove(d.last)) return false;
  d.written(d.last);
  // The boundary stays where the record was: next() reads the record after it.
  d.last = 0;
  return true;
}

int64_t NamesStore::count() const { return d_->count(); }

const std::string& NamesStore::error() const { return d_->error; }

void NamesStore::set_busy_timeout(int ms) { d_->set_busy_timeout(ms); }

void NamesStore::set_observer(std::function<void(int64_t)> written) { d_->observer = std::move(written); }

// Inside another transaction (a batch, or a run already going) the reads are part of it.
NamesStore::ReadRun::ReadRun(NamesStore& s) : s_(s) {
  Impl& d = *s_.d_;
  if (!d.ready() || !sqlite3_get_autocommit(d.db())) return;
  d.read_run.emplace(d.db(), sql::Transaction::Kind::Read);
  open_ = d.read_run->begin();
  if (!open_) d.read_run.reset();
}

NamesStore::ReadRun::~ReadRun() {
  Impl& d = *s_.d_;
  if (!open_ || !d.read_run) return;  // (a store closed meanwhile ended the run)
  d.read_run->commit();
  d.read_run.reset();
}

NamesStore::Batch::Batch(NamesStore& s) : s_(s), open_(s.d_->begin_batch()) {}

NamesStore::Batch::~Batch() {
  if (open_) s_.d_->end_batch();
}

bool NamesStore::Batch::commit() {
  if (!open_) return false;
  open_ = false;
  return s_.d_->commit_batch();
}

bool NamesStore::create(const std::filesystem::path& file, std::string& error) {
  return sql::create_new(file, names_schema().c_str(), kNamesMagic, error);
}

}  // namespace q
