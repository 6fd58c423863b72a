// Moving through the names on the server. The position is a boundary (key, id) between
// records of the current order; every move is one keyset query on the key index, (key, id)
// beyond the boundary in index order, never an OFFSET. Held to a category, the same query runs
// on the membership rows, which carry both keys. Inside a read run, reading forwards fetches
// the following records in growing groups, so a print job or an export is not one round trip
// per name.
#include "store/pg_names_store.h"

#include <algorithm>
#include <utility>

#include "data/text.h"
#include "store/names_table.h"
#include "store/pg_name_rows.h"
#include "store/pg_link.h"
#include "store/pg_schema.h"

namespace q {

namespace {


void bind_fields(pg::Params& p, const NameRec& r) {
  for (const NameField& f : kNameFields) {
    if (f.text)
      p.bytes(stored_text(r.*f.text, f));
    else
      p.int4(r.*f.date);
  }
}

void read_fields(const PGresult* res, int row, int first, NameRec& r) {
  int col = first;
  for (const NameField& f : kNameFields) {
    if (f.text)
      pg::text_at(res, row, col++, f.width, r.*f.text);
    else
      r.*f.date = pg::int4_at(res, row, col++);
  }
}

std::string dollar(size_t i) { return "$" + std::to_string(i); }

// $first on, the fields in order, as "NAM_TITLE = $first, ..." joined by `sep`.
std::string fields_equal(size_t first, const char* sep) {
  std::string s;
  for (const NameField& f : kNameFields) {
    if (!s.empty()) s += sep;
    s += std::string(f.name) + " = " + dollar(first++);
  }
  return s;
}

constexpr size_t kFields = kNameFields.size();

std::string insert_sql() {
  std::string values;
  for (size_t i = 1; i <= kFields + 2; ++i) values += (i > 1 ? ", " : "") + dollar(i);
  return "INSERT INTO quillory_names(" + name_columns() + ", name_key, zip_key) VALUES(" + values +
         ") RETURNING id";
}

// The record's fields $1.., its keys after them, its number after those; with `checked`, only
// while the row still holds the fields that follow (the record as it was read).
std::string update_sql(bool checked) {
  std::string s = "UPDATE quillory_names SET " + fields_equal(1, ", ") + ", name_key = " +
                  dollar(kFields + 1) + ", zip_key = " + dollar(kFields + 2) +
                  " WHERE id = " + dollar(kFields + 3);
  if (checked) s += " AND " + fields_equal(kFields + 4, " AND ");
  return s;
}

std::string delete_sql(bool checked) {
  std::string s = "DELETE FROM quillory_names WHERE id = $1";
  if (checked) s += " AND " + fields_equal(2, " AND ");
  return s;
}

// A step from the boundary ($1 key, $2 id) or from an edge, forwards or back, over every name
// or the members of the code $3, at most $4 records; the full record or only (id, key).
std::string step_sql(Order o, bool fwd, bool from_edge, bool full, bool in_category) {
  const std::string t = in_category ? "c." : "n.";
  const std::string k = t + (o == Order::Name ? "name_key" : "zip_key");
  const std::string i = t + "id";
  std::string sql = "SELECT " + i + ", " + (full ? name_columns() + ", " : "") + k + " FROM ";
  if (!in_category)
    sql += "quillory_names n";
  else
    sql += full ? "quillory_members c JOIN quillory_names n ON n.id = c.id" : "quillory_members c";
  std::string where;
  if (in_category) where = "c.code = $3";
  if (!from_edge)
    where += (where.empty() ? "" : " AND ") + ("(" + k + ", " + i + ") " + (fwd ? ">" : "<") + " ($1, $2)");
  if (!where.empty()) sql += " WHERE " + where;
  const char* dir = fwd ? "" : " DESC";
  return sql + " ORDER BY " + k + dir + ", " + i + dir + " LIMIT $4";
}

// An import's names go to the server by COPY, this many at a time, their numbers taken from
// the sequence in blocks of as many.
constexpr int kCopyRows = 1024;

std::string copy_sql() {
  return "COPY quillory_names(id, " + name_columns() + ", name_key, zip_key) FROM STDIN (FORMAT binary)";
}

// COPY's binary format: a field is its length, then its bytes (numbers in network order).
void put_int(std::string& out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xff);
}
void put_field(std::string& out, std::string_view bytes) {
  put_int(out, bytes.size(), 4);
  out += bytes;
}

// Reading forwards in a read run fetches this many records at first, doubling up to the most.
constexpr int64_t kFirstFetch = 16;
constexpr int64_t kMostFetch = 1024;

}  // namespace

struct PgNamesStore::Impl : pg::Link {
  Order order = Order::Name;
  enum class Pos { Top, Bottom, At } pos = Pos::Top;
  std::string key;  // boundary when pos == At
  int64_t id = 0;
  int64_t last = 0;  // record last read or written
  char cat = ' ';
  std::function<void(int64_t)> observer;

  enum class Txn { None, Batch, Read } txn = Txn::None;
  bool broken = false;         // a write of the batch failed: the server rolled it back
  bool index_after = false;    // the batch began on an empty table: its key indexes come at the commit
  bool opened_before = false;  // connected before: a new connection may have missed writes
  bool missed = false;         // writes of others may have gone untold while disconnected

  // Records fetched ahead of a forward read in a read run, and the next of them to give.
  pg::Result ahead;
  int ahead_row = 0;
  int64_t fetch = kFirstFetch;

  std::string got_key, key_buf[2];  // kept, so that a step or a write allocates little
  NameRec now;

  // A batch's names not yet sent, as COPY's binary rows, the lowest of their numbers, and
  // the numbers taken ahead from the sequence.
  std::string copy_rows;
  int copy_count = 0;
  int64_t copy_lowest = 0;
  std::vector<int64_t> free_ids;

  void written(int64_t rid) const {
    if (observer) observer(rid);
  }

  bool connected() override {
    ahead.reset();
    if (txn == Txn::Batch) broken = true;  // its transaction went with the connection
    if (txn == Txn::Read) txn = Txn::None;
    missed = opened_before;
    opened_before = true;
    return exec((std::string("LISTEN ") + pg::kNamesChannel).c_str());
  }

  void forget_ahead() { ahead.reset(); }

  // Sends the batch's names not yet sent; anything but an add, and the commit, needs them
  // there first. False with `error` (and the batch broken) when the server refused them.
  bool settle() {
    if (copy_count == 0) return true;
    std::string data("PGCOPY\n\xff\r\n\0", 11);
    put_int(data, 0, 8);  // flags and header extension
    data += copy_rows;
    put_int(data, 0xffff, 2);
    copy_rows.clear();
    copy_count = 0;
    pg::Result start(PQexec(conn(), copy_sql().c_str()));
    bool ok = PQresultStatus(start.get()) == PGRES_COPY_IN || fail(start.get());
    if (ok) {
      const bool sent = PQputCopyData(conn(), data.data(), int(data.size())) == 1;
      PQputCopyEnd(conn(), sent ? nullptr : "not sent");
      pg::Result end(PQgetResult(conn()));
      ok = PQresultStatus(end.get()) == PGRES_COMMAND_OK || fail(end.get());
      while (pg::Result more{PQgetResult(conn())}) {}
    }
    if (!ok) broken = true;
    return ok;
  }

  // A batch's add: the record's number taken ahead, the row kept to be sent with others.
  bool buffer_row(const NameRec& r, int64_t& rid) {
    if (free_ids.empty()) {
      if (!settle()) return false;
      pg::Params p;
      p.int8(kCopyRows);
      pg::Result ids = run("ids", "SELECT nextval('quillory_names_id_seq') FROM generate_series(1, $1)", p);
      if (!ids) return false;
      for (int i = PQntuples(ids.get()); i-- > 0;) free_ids.push_back(pg::int8_at(ids.get(), i, 0));
    }
    rid = free_ids.back();
    free_ids.pop_back();
    if (copy_count++ == 0) copy_lowest = rid;
    put_int(copy_rows, kFields + 3, 2);
    put_int(copy_rows, 8, 4);
    put_int(copy_rows, uint64_t(rid), 8);
    for (const NameField& f : kNameFields) {
      if (f.text) {
        put_field(copy_rows, stored_text(r.*f.text, f));
      } else {
        put_int(copy_rows, 4, 4);
        put_int(copy_rows, uint32_t(r.*f.date), 4);
      }
    }
    stored_key(r, Order::Name, key_buf[0]);
    stored_key(r, Order::Zip, key_buf[1]);
    put_field(copy_rows, key_buf[0]);
    put_field(copy_rows, key_buf[1]);
    return copy_count < kCopyRows || settle();
  }

  // One step's query; null at failure (`error` set).
  pg::Result query_step(bool fwd, bool from_edge, bool full, int64_t limit) {
    if (!settle()) return nullptr;
    const bool in_category = cat != ' ';
    const std::string name = std::string("step") + char('0' + int(order)) + (fwd ? 'f' : 'b') +
                             (from_edge ? 'e' : 'k') + (full ? 'r' : 'i') + (in_category ? 'c' : 'a');
    pg::Params p;
    p.bytes(key).int8(id).bytes(std::string_view(&cat, 1)).int8(limit);
    return read(name.c_str(), step_sql(order, fwd, from_edge, full, in_category), p);
  }

  // One step from the boundary forwards or backwards. On a record: fills out_id/out_key (and
  // buf when given) and returns true. At the end or on error: false (error says which).
  bool step(bool fwd, NameRec* buf, int64_t& out_id, std::string& out_key) {
    error.clear();
    if (!ready()) return false;
    const Pos stop = fwd ? Pos::Bottom : Pos::Top;
    const Pos start = fwd ? Pos::Top : Pos::Bottom;
    if (pos == stop) return false;
    if (fwd && buf && txn == Txn::Read) return read_ahead(*buf, out_id, out_key);
    pg::Result r = query_step(fwd, pos == start, buf != nullptr, 1);
    if (!r || PQntuples(r.get()) == 0) return false;
    take(r.get(), 0, buf, out_id, out_key);
    return true;
  }

  void take(const PGresult* r, int row, NameRec* buf, int64_t& out_id, std::string& out_key) {
    out_id = pg::int8_at(r, row, 0);
    if (buf) read_fields(r, row, 1, *buf);
    pg::bytes_at(r, row, PQnfields(r) - 1, out_key);
  }

  // A forward read in a read run: from the records fetched ahead while the position stands on
  // the one given last, else a new group from the position.
  bool read_ahead(NameRec& buf, int64_t& out_id, std::string& out_key) {
    const bool follows = ahead && pos == Pos::At && ahead_row > 0 &&
                         pg::int8_at(ahead.get(), ahead_row - 1, 0) == id;
    if (!follows || ahead_row >= PQntuples(ahead.get())) {
      fetch = follows ? std::min(fetch * 2, kMostFetch) : kFirstFetch;
      ahead = query_step(true, pos == Pos::Top, true, fetch);
      ahead_row = 0;
      if (!ahead || PQntuples(ahead.get()) == 0) {
        ahead.reset();
        return false;
      }
    }
    take(ahead.get(), ahead_row++, &buf, out_id, out_key);
    return true;
  }

  void stand(int64_t rid, std::string& k) {
    pos = Pos::At;
    id = rid;
    key.swap(k);
    last = rid;
  }

  bool move(bool fwd, NameRec& buf) {
    int64_t rid = 0;
    if (!step(fwd, &buf, rid, got_key)) return false;
    stand(rid, got_key);
    return true;
  }

  bool probe(bool fwd) {
    int64_t rid = 0;
    std::string k;
    return step(fwd, nullptr, rid, k);
  }

  bool have_last(const char* to_do) {
    if (last != 0) return true;
    error = std::string("no record to ") + to_do;
    return false;
  }

  // ---- writes ---------------------------------------------------------------------------

  // The record's fields and both keys, bound from $1.
  void bind_record(pg::Params& p, const NameRec& r) {
    bind_fields(p, r);
    stored_key(r, Order::Name, key_buf[0]);
    stored_key(r, Order::Zip, key_buf[1]);
    p.bytes(key_buf[0]).bytes(key_buf[1]);
  }

  // A write during a read run is stored at once: the run's transaction ends before it and
  // begins again after it. In a batch it joins the batch, unless the batch already failed.
  template <class Write>
  bool write_now(Write write) {
    forget_ahead();
    if (!ready() || !writable()) return false;
    if (txn == Txn::Batch) {
      if (broken) {
        error = "import stopped by an earlier error";
        return false;
      }
      const bool ok = write();
      if (!ok) broken = true;
      return ok;
    }
    if (txn == Txn::Read) exec("COMMIT");
    const bool ok = write();
    if (txn == Txn::Read && !exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")) txn = Txn::None;
    return ok;
  }

  // Runs `write` in a transaction of its own (or the batch's); both or nothing.
  template <class Write>
  bool in_transaction(Write write) {
    if (txn == Txn::Batch) return write();
    if (!exec("BEGIN")) return false;
    if (write() && exec("COMMIT")) return true;
    const std::string why = error;
    exec("ROLLBACK");
    error = why;
    return false;
  }

  bool one_row(const pg::Result& r) {
    if (!r) return false;
    if (std::string_view(PQcmdTuples(r.get())) != "0") return true;
    error = "record not found";
    return false;
  }

  bool insert_row(const NameRec& r, int64_t& rid) {
    pg::Params p;
    bind_record(p, r);
    pg::Result res = run("insert", insert_sql(), p);
    if (!res) return false;
    rid = pg::int8_at(res.get(), 0, 0);
    return true;
  }

  bool update_row(int64_t rid, const NameRec& r) {
    if (!settle()) return false;
    pg::Params p;
    bind_record(p, r);
    p.int8(rid);
    return one_row(run("update", update_sql(false), p));
  }

  bool delete_row(int64_t rid) {
    if (!settle()) return false;
    pg::Params p;
    p.int8(rid);
    return one_row(run("delete", delete_sql(false), p));
  }

  // The look and the write are one statement: the row is changed only while it still holds
  // `seen`, field by field, as the server sees it at the write (a change committed meanwhile
  // is looked at again by the server, never overwritten).
  Saved write_if_same(pg::Result written_row, int64_t rid) {
    if (!written_row) return Saved::Failed;
    if (std::string_view(PQcmdTuples(written_row.get())) != "0") return Saved::Done;
    pg::Params p;
    p.int8(rid);
    pg::Result there = read("exists", "SELECT 1 FROM quillory_names WHERE id = $1", p);
    if (!there) return Saved::Failed;
    return PQntuples(there.get()) ? Saved::Changed : Saved::Deleted;
  }

  Saved update_if(int64_t rid, const NameRec& r, const NameRec& seen) {
    Saved saved = Saved::Failed;
    write_now([&] {
      if (!settle()) return false;
      pg::Params p;
      bind_record(p, r);
      p.int8(rid);
      bind_fields(p, seen);
      saved = write_if_same(run("update_if", update_sql(true), p), rid);
      return saved == Saved::Done;
    });
    return saved;
  }

  Saved delete_if(int64_t rid, const NameRec& seen) {
    Saved saved = Saved::Failed;
    write_now([&] {
      if (!settle()) return false;
      pg::Params p;
      p.int8(rid);
      bind_fields(p, seen);
      saved = write_if_same(run("delete_if", delete_sql(true), p), rid);
      return saved == Saved::Done;
    });
    return saved;
  }

  bool select(int64_t rid, NameRec& r, std::string& k) {
    if (!settle()) return false;
    pg::Params p;
    p.int8(rid);
    pg::Result res = read("select",
                         "SELECT id, " + name_columns() + ", name_key, zip_key FROM quillory_names WHERE id = $1", p);
    if (!res) return false;
    if (PQntuples(res.get()) == 0) {
      error = "record not found";
      return false;
    }
    read_fields(res.get(), 0, 1, r);
    pg::bytes_at(res.get(), 0, int(kFields) + 1 + int(order), k);
    return true;
  }

  // After the record last read was rewritten from buf: the position stands on its new key.
  void rewritten(const NameRec& buf) {
    stored_key(buf, order, got_key);
    stand(last, got_key);
    written(last);
  }

  void deleted() {
    written(last);
    last = 0;
  }

  // ---- transactions -----------------------------------------------------------------------

  bool begin_batch() {
    error.clear();
    if (txn == Txn::Batch) {
      error = "an import is already running";
      return false;
    }
    if (!ready() || !writable()) return false;
    end_read_run();
    if (!exec("BEGIN")) return false;
    txn = Txn::Batch;
    broken = false;
    index_after = false;
    if (put_off_indexes()) return true;
    end_batch();
    return false;
  }

  // Into an empty table the key indexes are built once, at the commit, from all the rows,
  // rather than kept row by row. Dropped inside the batch's transaction, they come back with
  // a rollback too (a killed import included).
  bool put_off_indexes() {
    pg::Result any = run("any", "SELECT 1 FROM quillory_names LIMIT 1", {});
    if (!any) return false;
    if (PQntuples(any.get()) > 0) return true;
    index_after = exec(pg::kDropKeyIndexes) && exec("SET LOCAL maintenance_work_mem = '256MB'");
    return index_after;
  }

  bool commit_batch() {
    if (txn != Txn::Batch) {
      error = "names file was closed during the import";
      return false;
    }
    bool ok = false;
    if (broken || lost()) {
      if (error.empty()) error = lost() ? "lost the connection to the database server" : "import stopped by an earlier error";
    } else {
      ok = settle() && (!index_after || exec(pg::kMakeKeyIndexes)) && exec("COMMIT");
    }
    end_batch();
    return ok;
  }

  void end_batch() {
    if (txn != Txn::Batch) return;
    txn = Txn::None;
    copy_rows.clear();
    copy_count = 0;
    free_ids.clear();  // numbers taken ahead keep their order only within the batch
    if (is_open() && !lost() && PQtransactionStatus(conn()) != PQTRANS_IDLE) {
      const std::string why = error;
      exec("ROLLBACK");
      error = why;
    }
  }

  bool begin_read_run() {
    if (txn != Txn::None || !ready()) return false;
    if (!exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")) return false;
    txn = Txn::Read;
    forget_ahead();
    return true;
  }

  void end_read_run() {
    if (txn != Txn::Read) return;
    forget_ahead();
    txn = Txn::None;
    if (is_open() && !lost()) exec("COMMIT");
  }
};

PgNamesStore::PgNamesStore() : d_(std::make_unique<Impl>()) {}
PgNamesStore::~PgNamesStore() = default;

bool PgNamesStore::open(const std::string& url, const std::string& read_only) {
  d_->opened_before = false;
  return d_->open(url, read_only);
}

void PgNamesStore::close() {
  Impl& d = *d_;
  d.end_batch();
  d.end_read_run();
  d.forget_ahead();
  d.Link::close();  // the URL is kept: the next operation connects again
  d.opened_before = false;
  d.pos = Impl::Pos::Top;
  d.last = 0;
}

bool PgNamesStore::is_open() const { return d_->is_open(); }
const std::string& PgNamesStore::read_only() const { return d_->read_only(); }

void PgNamesStore::set_order(Order o) {
  d_->order = o;
  d_->forget_ahead();
  top();
}

Order PgNamesStore::order() const { return d_->order; }

void PgNamesStore::set_category(char code) {
  d_->cat = code;
  d_->forget_ahead();
  top();
}

char PgNamesStore::category() const { return d_->cat; }

void PgNamesStore::top() { d_->pos = Impl::Pos::Top; }
void PgNamesStore::bottom() { d_->pos = Impl::Pos::Bottom; }

void PgNamesStore::seek(const NameRec& buf) {
  d_->pos = Impl::Pos::At;
  stored_key(buf, d_->order, d_->key);
  d_->id = 0;  // before every record with an equal key
}

bool PgNamesStore::next(NameRec& buf) { return d_->move(true, buf); }
bool PgNamesStore::prev(NameRec& buf) { return d_->move(false, buf); }

// One query reads the keys of the n records beyond the position and stands on the last.
int PgNamesStore::skip(int n) {
  Impl& d = *d_;
  d.error.clear();
  if (n == 0 || !d.ready()) return 0;
  const bool fwd = n > 0;
  if (d.pos == (fwd ? Impl::Pos::Bottom : Impl::Pos::Top)) return 0;
  pg::Result r = d.query_step(fwd, d.pos == (fwd ? Impl::Pos::Top : Impl::Pos::Bottom), false,
                              fwd ? n : -int64_t(n));
  const int got = r ? PQntuples(r.get()) : 0;
  if (got == 0) return 0;
  int64_t rid = 0;
  d.take(r.get(), got - 1, nullptr, rid, d.got_key);
  d.stand(rid, d.got_key);
  return got;
}

bool PgNamesStore::eof() { return !d_->probe(true); }
bool PgNamesStore::bof() { return !d_->probe(false); }

int64_t PgNamesStore::pointer() const { return d_->last; }

bool PgNamesStore::get(int64_t ptr, NameRec& buf) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready() || !d.select(ptr, buf, d.got_key)) return false;
  d.stand(ptr, d.got_key);
  return true;
}

bool PgNamesStore::add(const NameRec& buf) {
  Impl& d = *d_;
  d.error.clear();
  int64_t rid = 0;
  const bool batch = d.txn == Impl::Txn::Batch;
  if (!d.write_now([&] { return batch ? d.buffer_row(buf, rid) : d.insert_row(buf, rid); })) return false;
  stored_key(buf, d.order, d.got_key);
  d.stand(rid, d.got_key);
  d.written(rid);
  return true;
}

bool PgNamesStore::put(const NameRec& buf) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.have_last("change") || !d.write_now([&] { return d.update_row(d.last, buf); })) return false;
  d.rewritten(buf);
  return true;
}

bool PgNamesStore::del() {
  Impl& d = *d_;
  d.error.clear();
  if (!d.have_last("delete") || !d.write_now([&] { return d.delete_row(d.last); })) return false;
  d.deleted();
  return true;
}

Saved PgNamesStore::put(const NameRec& buf, const NameRec& seen) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.have_last("change")) return Saved::Failed;
  const Saved saved = d.update_if(d.last, buf, seen);
  if (saved == Saved::Done) d.rewritten(buf);
  return saved;
}

Saved PgNamesStore::del(const NameRec& seen) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.have_last("delete")) return Saved::Failed;
  const Saved saved = d.delete_if(d.last, seen);
  if (saved == Saved::Done) d.deleted();
  return saved;
}

// The server tells every program listening of each statement that wrote names; a look takes
// what has arrived without waiting, and passes over what this connection wrote itself.
bool PgNamesStore::changed_elsewhere() {
  Impl& d = *d_;
  if (!d.is_open() || d.lost() || d.txn != Impl::Txn::None) return false;
  bool other = std::exchange(d.missed, false);
  PQconsumeInput(d.conn());
  while (PGnotify* n = PQnotifies(d.conn())) {
    if (n->be_pid != PQbackendPID(d.conn())) other = true;
    PQfreemem(n);
  }
  if (other) d.written(0);
  return other;
}

bool PgNamesStore::merge(int64_t keep, const NameRec& buf, int64_t gone) {
  Impl& d = *d_;
  d.error.clear();
  const bool ok = d.write_now(
      [&] { return d.in_transaction([&] { return d.update_row(keep, buf) && d.delete_row(gone); }); });
  if (!ok) return false;
  stored_key(buf, d.order, d.got_key);
  d.stand(keep, d.got_key);
  d.written(keep);
  d.written(gone);
  return true;
}

bool PgNamesStore::mark_not_same(int64_t a, int64_t b) {
  Impl& d = *d_;
  d.error.clear();
  return d.write_now([&] {
    if (!d.settle()) return false;
    pg::Params p;
    p.int8(std::min(a, b)).int8(std::max(a, b));
    return bool(d.run("not_same_add", "INSERT INTO quillory_not_same(a, b) VALUES($1, $2) ON CONFLICT DO NOTHING", p));
  });
}

bool PgNamesStore::not_same(std::vector<std::pair<int64_t, int64_t>>& pairs) {
  Impl& d = *d_;
  d.error.clear();
  pairs.clear();
  if (!d.ready() || !d.settle()) return false;
  pg::Result r = d.read("not_same", "SELECT a, b FROM quillory_not_same ORDER BY a, b", {});
  if (!r) return false;
  for (int i = 0; i < PQntuples(r.get()); ++i)
    pairs.emplace_back(pg::int8_at(r.get(), i, 0), pg::int8_at(r.get(), i, 1));
  return true;
}

int64_t PgNamesStore::count() const {
  Impl& d = *d_;
  if (!d.ready() || !d.settle()) return 0;
  pg::Result r = d.read("count", "SELECT n FROM quillory_count", {});
  return r && PQntuples(r.get()) == 1 ? pg::int8_at(r.get(), 0, 0) : 0;
}

bool PgNamesStore::holds(const NameRec& buf, int64_t below) {
  Impl& d = *d_;
  d.error.clear();
  // The batch's names not yet sent all have numbers above `below`, unless it is above them.
  if (!d.ready() || (d.copy_count > 0 && d.copy_lowest < below && !d.settle())) return false;
  stored_key(buf, Order::Name, d.key_buf[0]);
  pg::Params p;
  p.bytes(d.key_buf[0]).int8(below);
  pg::Result r = d.read("holds", "SELECT " + name_columns() + " FROM quillory_names WHERE name_key = $1 AND id < $2", p);
  if (!r) return false;
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    read_fields(r.get(), i, 0, d.now);
    d.now.NAM_UPDT = buf.NAM_UPDT;
    if (d.now == buf) return true;
  }
  return false;
}

const std::string& PgNamesStore::error() const { return d_->error; }

void PgNamesStore::set_observer(std::function<void(int64_t)> written) { d_->observer = std::move(written); }

void PgNamesStore::set_busy_timeout(int ms) { d_->set_lock_timeout(ms); }

std::unique_ptr<NameRows> PgNamesStore::all_names() const { return pg_name_rows(d_->url()); }

bool PgNamesStore::begin_batch() { return d_->begin_batch(); }
bool PgNamesStore::commit_batch() { return d_->commit_batch(); }
void PgNamesStore::end_batch() { d_->end_batch(); }
bool PgNamesStore::begin_read_run() { return d_->begin_read_run(); }
void PgNamesStore::end_read_run() { d_->end_read_run(); }

}  // namespace q
