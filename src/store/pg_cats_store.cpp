// The categories as a table read in stored order and rewritten whole in one transaction.
#include "store/pg_cats_store.h"

#include "data/cattbl.h"
#include "data/text.h"
#include "store/pg_link.h"

namespace q {

struct PgCatsStore::Impl : pg::Link {
  // Every record in stored order; false with `error`, `out` untouched, on failure.
  bool read_all(std::vector<CatRec>& out) {
    pg::Result r = read("cats", "SELECT cat_code, cat_desc FROM quillory_cats ORDER BY id", {});
    if (!r) return false;
    std::vector<CatRec> got(size_t(PQntuples(r.get())));
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      pg::text_at(r.get(), i, 0, 1, got[size_t(i)].CAT_CODE);
      pg::text_at(r.get(), i, 1, 30, got[size_t(i)].CAT_DESC);
    }
    out = std::move(got);
    return true;
  }

  // Replaces every record, inside the caller's transaction.
  bool write_all(const std::vector<CatRec>& table) {
    if (!run("cats_clear", "DELETE FROM quillory_cats", {})) return false;
    for (const CatRec& c : table) {
      const std::string code = pad(c.CAT_CODE, 1), desc = pad(c.CAT_DESC, 30);
      pg::Params p;
      p.bytes(code).bytes(desc);
      if (!run("cats_add", "INSERT INTO quillory_cats(cat_code, cat_desc) VALUES($1, $2)", p)) return false;
    }
    return true;
  }

  // Runs `work` in a transaction that holds the table alone: committed when it returns true.
  template <class Work>
  bool alone(Work work) {
    if (!exec("BEGIN; LOCK TABLE quillory_cats IN EXCLUSIVE MODE")) {
      rollback();
      return false;
    }
    if (work() && exec("COMMIT")) return true;
    rollback();
    return false;
  }

  void rollback() {
    const std::string why = error;
    if (!lost()) exec("ROLLBACK");
    error = why;
  }
};

PgCatsStore::PgCatsStore() : d_(std::make_unique<Impl>()) {}
PgCatsStore::~PgCatsStore() = default;

bool PgCatsStore::open(const std::string& url, const std::string& read_only) {
  return d_->open(url, read_only);
}

void PgCatsStore::close() { d_->close(); }
bool PgCatsStore::is_open() const { return d_->is_open(); }

bool PgCatsStore::load(std::vector<CatRec>& out) {
  d_->error.clear();
  return d_->ready() && d_->read_all(out);
}

bool PgCatsStore::rewrite(const std::vector<CatRec>& all) {
  Impl& d = *d_;
  d.error.clear();
  return d.ready() && d.writable() && d.alone([&] { return d.write_all(all); });
}

// The table is read again while it is held alone, so nobody can rewrite it between the look
// and the write.
Saved PgCatsStore::rewrite(const std::vector<CatRec>& all, std::vector<CatRec>& seen) {
  Impl& d = *d_;
  d.error.clear();
  if (!d.ready() || !d.writable()) return Saved::Failed;
  Saved saved = Saved::Failed;
  d.alone([&] {
    std::vector<CatRec> now;
    if (!d.read_all(now)) return false;
    sort_cattbl(now);  // as the session holds it
    if (now != seen) {
      seen = std::move(now);
      saved = Saved::Changed;
      return false;
    }
    if (!d.write_all(all)) return false;
    saved = Saved::Done;
    return true;
  });
  if (saved == Saved::Done && !d.error.empty()) saved = Saved::Failed;  // the commit failed
  return saved;
}

const std::string& PgCatsStore::error() const { return d_->error; }

}  // namespace q
