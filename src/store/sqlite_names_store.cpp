// Moving through NAMES.DAT's keys. The position is a boundary (key, id) between records of
// the current order; every move seeks from it in two index steps (equal key and a higher id,
// then a higher key), so a long run of equal keys costs no more than any other step. Held to
// a category, a move walks the key index past the names without the code, or, for a code few
// names carry, steps through the list of those names, read from the category rows and put in
// key order once per view.
#include "store/sqlite_names_store.h"

#include <algorithm>
#include <array>
#include <vector>

#include "store/names_table.h"
#include "store/sqlite_name_rows.h"

namespace q {

namespace {

// The kinds of step from a boundary.
enum class Step { First, Last, NextEq, NextGt, PrevEq, PrevLt };
constexpr int kSteps = 6;

// Held to a category: the names whose category row holds the code (?3), found by the key
// of the category rows while the walk goes down the key index.
constexpr const char* kInCategory =
    "EXISTS (SELECT 1 FROM cat_id WHERE cat_id.code = ?3 AND cat_id.id = names.id)";

// `limited`: the first record only; else every record from there on, for a scan.
std::string step_sql(Order o, Step s, bool full, bool in_category, bool limited = true) {
  const std::string k = key_column(o);
  std::string sql = "SELECT id, ";
  if (full) sql += name_columns() + ", ";
  sql += k + " FROM names ";
  std::string where;
  switch (s) {
    case Step::First: sql += "WHERE 1"; where = " ORDER BY " + k + ", id"; break;
    case Step::Last: sql += "WHERE 1"; where = " ORDER BY " + k + " DESC, id DESC"; break;
    case Step::NextEq: sql += "WHERE " + k + " = ?1 AND id > ?2"; where = " ORDER BY id"; break;
    case Step::NextGt: sql += "WHERE " + k + " > ?1"; where = " ORDER BY " + k + ", id"; break;
    case Step::PrevEq: sql += "WHERE " + k + " = ?1 AND id < ?2"; where = " ORDER BY id DESC"; break;
    case Step::PrevLt:
      sql += "WHERE " + k + " < ?1";
      where = " ORDER BY " + k + " DESC, id DESC";
      break;
  }
  if (in_category) sql += std::string(" AND ") + kInCategory;
  return sql + where + (limited ? " LIMIT 1" : "");
}

// A code carried by at most this many names is read as a list when a view opens (at 1,000,000
// names about 1 ms per 1,000 names); more are found by walking the key index, which passes on
// average count / members names for each one it finds.
constexpr int64_t kListMembers = 20000;

bool carries(const NameRec& r, char code) {
  return std::string_view(r.NAM_CATS).substr(0, name_width(&NameRec::NAM_CATS)).find(code) !=
         std::string_view::npos;
}

}  // namespace

struct SqliteNamesStore::Impl : NamesTable {
  Order order = Order::Name;
  enum class Pos { Top, Bottom, At } pos = Pos::Top;
  std::string key;  // boundary when pos == At
  int64_t id = 0;
  int64_t last = 0;  // record last read or written
  std::function<void(int64_t)> observer;

  void written(int64_t rid) const {
    if (observer) observer(rid);
  }

  // The category the moves are held to (blank: none), and how its names are found.
  char cat = ' ';
  enum class Way { Unknown, All, Walk, List } way = Way::All;
  std::vector<Member> list;  // Way::List: the category's names in (key, id) order

  // [category][order][step], prepared when first used: full rows for reading, (id, key)
  // only for skip and the end tests.
  std::array<std::array<std::array<sql::Stmt, kSteps>, 2>, 2> full, keys;
  // [order][step]: the forward steps without their limit, for scans.
  std::array<std::array<sql::Stmt, kSteps>, 2> scans;

  // Reading forwards through all names inside a read run (a print job, an export, a page of
  // the browse), the step's statement is kept stepping from name to name rather than asked
  // afresh for each: the rest of the boundary's equal-key run, then every higher key.
  struct Scan {
    sqlite3_stmt* st = nullptr;  // stepping, or none
    Step step = Step::First;
    int64_t at = 0;  // the record it gave last
  } scan;
  // Where a step reads its key to: kept, so that reading a record allocates nothing. (The
  // record goes straight into the caller's buffer, whose strings are reused the same way.)
  std::string got_key;

  bool prepare() override {
    if (!NamesTable::prepare()) return false;
    pos = Pos::Top;
    last = 0;
    way = cat == ' ' ? Way::All : Way::Unknown;
    return true;
  }

  void finalize() override {
    end_scan();
    for (auto& o : scans)
      for (auto& st : o) st.reset();
    for (auto* set : {&full, &keys})
      for (auto& c : *set)
        for (auto& o : c)
          for (auto& s : o) s.reset();
    NamesTable::finalize();
  }

  sqlite3_stmt* statement(bool full_row, Step s) {
    const bool in_category = way == Way::Walk;
    sql::Stmt& st = (full_row ? full : keys)[in_category][int(order)][int(s)];
    if (!st) st = sql::prepare(db(), step_sql(order, s, full_row, in_category));
    if (!st) fail(sqlite3_extended_errcode(db()));
    return st.get();
  }

  // How the names of the category are found: decided when a view's first move needs it.
  bool choose_way() {
    if (way != Way::Unknown) return true;
    const int64_t n = members(cat, kListMembers + 1);
    if (n < 0) return false;
    if (n > kListMembers) {
      way = Way::Walk;
      return true;
    }
    if (!load_members(cat, order, list)) return false;
    way = Way::List;
    return true;
  }

  // One step from the boundary forwards or backwards. On a record: fills id/key (and buf when
  // given) and returns true. At the end or on error: false (error says which).
  bool step(bool fwd, NameRec* buf, int64_t& out_id, std::string& out_key) {
    error.clear();
    if (!ready() || !settle() || !choose_way()) return false;
    // Forward and backward mirror each other: the edge of the file, then the rest of an
    // equal-key run, then the next key beyond it.
    const Pos stop = fwd ? Pos::Bottom : Pos::Top;
    const Pos start = fwd ? Pos::Top : Pos::Bottom;
    if (pos == stop) return false;
    if (way == Way::List) return list_step(fwd, pos == start, buf, out_id, out_key);
    if (fwd && buf && way == Way::All && in_read_run()) return scan_step(*buf, out_id, out_key);
    const int key_col = buf ? int(kNameFields.size()) + 1 : 1;
    // SQLITE_ROW on a record, SQLITE_DONE at the end; anything else has set `error`.
    auto run = [&](Step s, bool bind_key, bool bind_id) -> int {
      sqlite3_stmt* st = statement(buf, s);
      if (!st) return SQLITE_ERROR;
      sql::Use u(st);
      // The boundary key outlives the step: no copy.
      if (bind_key) sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
      if (bind_id) sqlite3_bind_int64(st, 2, id);
      if (way == Way::Walk) sqlite3_bind_blob(st, 3, &cat, 1, SQLITE_STATIC);
      const int rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) {
        out_id = sqlite3_column_int64(st, 0);
        if (buf) read_name(st, 1, *buf);
        sql::read_bytes(st, key_col, out_key);
      } else if (rc != SQLITE_DONE) {
        fail(rc);
      }
      return rc;
    };
    if (pos == start) return run(fwd ? Step::First : Step::Last, false, false) == SQLITE_ROW;
    const int rc = run(fwd ? Step::NextEq : Step::PrevEq, true, true);
    if (rc != SQLITE_DONE) return rc == SQLITE_ROW;
    return run(fwd ? Step::NextGt : Step::PrevLt, true, false) == SQLITE_ROW;
  }

  void end_reads() override { end_scan(); }

  // After the record last read was rewritten from buf: the position stands on its new key.
  void rewritten(const NameRec& buf) {
    keep_list(last, &buf);
    stored_key(buf, order, got_key);
    stand(last, got_key);
    written(last);
  }

  // After the record last read was deleted: the boundary stays where the record was, so
  // next() reads the record after it.
  void deleted() {
    keep_list(last, nullptr);
    written(last);
    last = 0;
  }

  // Another program wrote: a category's list of names is read again when next needed.
  void forget_list() {
    if (way == Way::All) return;
    way = Way::Unknown;
    list.clear();
  }

  void end_scan() {
    if (scan.st) sqlite3_reset(scan.st);
    scan.st = nullptr;
  }

  // The scan's statement for a step, bound to the boundary (copied: it moves as the scan goes).
  bool start_scan(Step s) {
    sql::Stmt& st = scans[int(order)][int(s)];
    if (!st) st = sql::prepare(db(), step_sql(order, s, true, false, false));
    if (!st) return fail(sqlite3_extended_errcode(db()));
    if (s != Step::First) sqlite3_bind_text(st.get(), 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    if (s == Step::NextEq) sqlite3_bind_int64(st.get(), 2, id);
    scan = {st.get(), s, 0};
    return true;
  }

  bool scan_step(NameRec& buf, int64_t& out_id, std::string& out_key) {
    if (!scan.st || pos != Pos::At || id != scan.at) {
      end_scan();
      if (!start_scan(pos == Pos::Top ? Step::First : Step::NextEq)) return false;
    }
    for (;;) {
      const int rc = sqlite3_step(scan.st);
      if (rc == SQLITE_ROW) {
        out_id = scan.at = sqlite3_column_int64(scan.st, 0);
        read_name(scan.st, 1, buf);
        sql::read_bytes(scan.st, int(kNameFields.size()) + 1, out_key);
        return true;
      }
      const Step done = scan.step;
      end_scan();
      if (rc != SQLITE_DONE) return fail(rc);
      if (done != Step::NextEq || !start_scan(Step::NextGt)) return false;
    }
  }

  // The same step through the category's list.
  bool list_step(bool fwd, bool from_edge, NameRec* buf, int64_t& out_id, std::string& out_key) {
    const Member here{key, id};
    auto it = from_edge ? (fwd ? list.begin() : list.end())
                        : (fwd ? std::upper_bound(list.begin(), list.end(), here)
                               : std::lower_bound(list.begin(), list.end(), here));
    for (;;) {
      if (fwd ? it == list.end() : it == list.begin()) return false;
      if (!fwd) --it;
      out_id = it->id;
      if (!buf) {
        out_key = it->key;
        return true;
      }
      if (select(out_id, order, *buf, out_key)) return true;
      if (error != "record not found") return false;
      // Deleted by another program since the list was read: passed over.
      error.clear();
      it = list.erase(it);
    }
  }

  // The list kept in step with a record just added, changed (both with its record in `r`)
  // or deleted.
  void keep_list(int64_t rid, const NameRec* r) {
    if (way != Way::List) return;
    std::erase_if(list, [&](const Member& m) { return m.id == rid; });
    if (!r || !carries(*r, cat)) return;
    Member m{key_of(*r, order), rid};
    list.insert(std::upper_bound(list.begin(), list.end(), m), std::move(m));
  }

  void stand(int64_t rid, std::string& k) {
    pos = Pos::At;
    id = rid;
    key.swap(k);
    last = rid;
  }

  // A step reads into buf only when it finds a record: at the end buf keeps what it held.
  bool move(bool fwd, NameRec& buf) {
    int64_t rid = 0;
    if (!step(fwd, &buf, rid, got_key)) return false;
    stand(rid, got_key);
    return true;
  }

  bool probe(bool fwd) {
    int64_t rid = 0;
    return step(fwd, nullptr, rid, got_key);
  }

  // The record last read, for put() and del(); false with `error` when there is none.
  bool have_last(const char* to_do) {
    if (last != 0) return true;
    error = std::string("no record to ") + to_do;
    return false;
  }
};

SqliteNamesStore::SqliteNamesStore() : d_(std::make_unique<Impl>()) {}
SqliteNamesStore::~SqliteNamesStore() { close(); }

bool SqliteNamesStore::open(const std::filesystem::path& file, const std::string& read_only,
                      std::function<void(int percent)> upgrade_progress) {
  d_->upgrade_progress = std::move(upgrade_progress);
  return d_->open(file, read_only);
}

void SqliteNamesStore::close() {
  d_->close();  // the path is kept: the next operation opens the file again
  d_->pos = Impl::Pos::Top;
  d_->last = 0;
}

bool SqliteNamesStore::is_open() const { return d_->is_open(); }

const std::string& SqliteNamesStore::read_only() const { return d_->read_only(); }

void SqliteNamesStore::set_order(Order o) {
  d_->order = o;
  set_category(d_->cat);  // a list is in the order it was read in
}

Order SqliteNamesStore::order() const { return d_->order; }

void SqliteNamesStore::set_category(char code) {
  d_->cat = code;
  d_->way = code == ' ' ? Impl::Way::All : Impl::Way::Unknown;
  d_->list.clear();
  top();
}

char SqliteNamesStore::category() const { return d_->cat; }

void SqliteNamesStore::top() { d_->pos = Impl::Pos::Top; }
void SqliteNamesStore::bottom() { d_->pos = Impl::Pos::Bottom; }

void SqliteNamesStore::seek(const NameRec& buf) {
  d_->pos = Impl::Pos::At;
  stored_key(buf, d_->order, d_->key);
  d_->id = 0;  // before every record with an equal key
}

bool SqliteNamesStore::next(NameRec& buf) { return d_->move(true, buf); }
bool SqliteNamesStore::prev(NameRec& buf) { return d_->move(false, buf); }

int SqliteNamesStore::skip(int n) {
  bool fwd = n > 0;
  int want = n < 0 ? -n : n;
  int moved = 0;
  while (moved < want) {
    int64_t rid = 0;
    if (!d_->step(fwd, nullptr, rid, d_->got_key)) break;
    d_->stand(rid, d_->got_key);
    ++moved;
  }
  return moved;
}

bool SqliteNamesStore::eof() { return !d_->probe(true); }
bool SqliteNamesStore::bof() { return !d_->probe(false); }

int64_t SqliteNamesStore::pointer() const { return d_->last; }

bool SqliteNamesStore::get(int64_t ptr, NameRec& buf) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready() || !d.select(ptr, d.order, buf, d.got_key)) return false;
  d.stand(ptr, d.got_key);
  return true;
}

bool SqliteNamesStore::add(const NameRec& buf) {
  Impl& d = *d_;
  d.error.clear();
  int64_t rid = 0;
  if (!d.ready() || !d.insert(buf, rid)) return false;
  d.keep_list(rid, &buf);
  stored_key(buf, d.order, d.got_key);
  d.stand(rid, d.got_key);
  d.written(rid);
  return true;
}

bool SqliteNamesStore::put(const NameRec& buf) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready() || !d.have_last("change") || !d.update(d.last, buf)) return false;
  d.rewritten(buf);
  return true;
}

bool SqliteNamesStore::del() {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready() || !d.have_last("delete") || !d.remove(d.last)) return false;
  d.deleted();
  return true;
}

Saved SqliteNamesStore::put(const NameRec& buf, const NameRec& seen) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready() || !d.have_last("change")) return Saved::Failed;
  const Saved saved = d.update(d.last, buf, seen);
  if (saved == Saved::Done) d.rewritten(buf);
  return saved;
}

Saved SqliteNamesStore::del(const NameRec& seen) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready() || !d.have_last("delete")) return Saved::Failed;
  const Saved saved = d.remove(d.last, seen);
  if (saved == Saved::Done) d.deleted();
  return saved;
}

bool SqliteNamesStore::changed_elsewhere() {
  Impl& d = *d_;
  if (!d.NamesTable::changed_elsewhere()) return false;
  d.forget_list();
  d.written(0);
  return true;
}

bool SqliteNamesStore::merge(int64_t keep, const NameRec& buf, int64_t gone) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready() || !d.NamesTable::merge(keep, buf, gone)) return false;
  d.keep_list(gone, nullptr);
  d.keep_list(keep, &buf);
  stored_key(buf, d.order, d.got_key);
  d.stand(keep, d.got_key);
  d.written(keep);
  d.written(gone);
  return true;
}

bool SqliteNamesStore::mark_not_same(int64_t a, int64_t b) {
  d_->error.clear();
  return d_->add_not_same(a, b);
}

bool SqliteNamesStore::not_same(std::vector<std::pair<int64_t, int64_t>>& pairs) {
  d_->error.clear();
  return d_->load_not_same(pairs);
}

int64_t SqliteNamesStore::count() const { return d_->count(); }

bool SqliteNamesStore::holds(const NameRec& buf, int64_t below) {
  d_->error.clear();
  return d_->ready() && d_->holds(buf, below);
}

const std::string& SqliteNamesStore::error() const { return d_->error; }

void SqliteNamesStore::set_busy_timeout(int ms) { d_->set_busy_timeout(ms); }

std::unique_ptr<NameRows> SqliteNamesStore::all_names() const { return sqlite_name_rows(d_->path()); }

void SqliteNamesStore::set_observer(std::function<void(int64_t)> written) { d_->observer = std::move(written); }

bool SqliteNamesStore::begin_read_run() { return d_->begin_read_run(); }
void SqliteNamesStore::end_read_run() { d_->end_read_run(); }
bool SqliteNamesStore::begin_batch() { return d_->begin_batch(); }
bool SqliteNamesStore::commit_batch() { return d_->commit_batch(); }
void SqliteNamesStore::end_batch() { d_->end_batch(); }

bool SqliteNamesStore::create(const std::filesystem::path& file, std::string& error) {
  return sql::create_new(file, names_schema().c_str(), kNamesMagic, error);
}

}  // namespace q
