// The store of names and categories, as the browse, the jobs, the import, the search and the
// command line see it: moving by key in name or ZIP order, held to a category or not;
// reading, adding, rewriting and deleting; batches of writes and runs of reads; an observer
// told of every write; every name read apart, for the search. The engine behind it is SQLite
// files in the data directory (sqlite_names_store.h, sqlite_cats_store.h) or a PostgreSQL
// database (pg_names_store.h, pg_cats_store.h); a screen or job never needs to know which.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/records.h"

namespace q {

enum class Order { Name, Zip };

// What became of a save over a record read earlier: stored, or nothing stored because another
// program changed or deleted the record meanwhile, or a failure (the store's error() says why).
enum class Saved { Done, Changed, Deleted, Failed };

// Moving through names in the order of a key: a position between names of the current order,
// reads forward and backward that stand on the name read, skips, seeks by key. The names
// store moves so, and so does the list of the names a search matched.
class NameList {
 public:
  virtual ~NameList() = default;

  // The current order; setting it leaves the position at the start.
  virtual void set_order(Order o) = 0;

  // Positioning. top(): a following next() reads the first record. bottom(): a following
  // prev() reads the last one. seek(buf): before the first record whose key (built from
  // buf's fields in the current order) is equal to or greater than buf's.
  virtual void top() = 0;
  virtual void bottom() = 0;
  virtual void seek(const NameRec& buf) = 0;

  // Read the following / preceding record of the current order into buf and stand on it.
  // At either end they return false and leave buf and the position as they were.
  virtual bool next(NameRec& buf) = 0;
  virtual bool prev(NameRec& buf) = 0;
  // Move n records forward (n > 0) or back (n < 0) without reading; stops at either end.
  // Returns the number of records actually moved over (never negative). The position then
  // stands on the record reached, and pointer() names it.
  virtual int skip(int n) = 0;
  virtual bool eof() = 0;  // no record follows the position

  // The record number of the record last read or written.
  virtual int64_t pointer() const = 0;
  // Read a record by its number and stand on it; false when there is none.
  virtual bool get(int64_t ptr, NameRec& buf) = 0;
};

// A name as a reader of every name gives it: its record number and its text fields as the
// store holds them, by their place in kNameFields (a date field's place stays empty). The
// bytes stay valid until the reader's next call.
struct NameRow {
  int64_t id = 0;
  std::array<std::string_view, kNameFields.size()> text;
};

// Every name with its record number, read on a connection of its own, apart from the store's
// (the search reads so in a background thread while the store goes on being used). It
// connects at its first read, so it may be made in one thread and then used in another; one
// thread at a time.
class NameRows {
 public:
  using Each = std::function<void(const NameRow&)>;
  virtual ~NameRows() = default;
  // The highest record number on file, 0 when there is none. False with error() on failure.
  virtual bool highest(int64_t& id) = 0;
  // Up to n names numbered above `after`, in number order, each given to `each`; every call
  // alone is one short read transaction.
  virtual bool read_after(int64_t after, int n, const Each& each) = 0;
  // The name numbered `id`, given to `each` when it is on file.
  virtual bool read(int64_t id, const Each& each) = 0;
  // The reads between begin() and end() see the names as they stood at the first of them.
  virtual bool begin() = 0;
  virtual void end() = 0;
  virtual const std::string& error() const = 0;
  // A read waiting for another program's lock gives up; callable from any thread.
  void stop() { stop_ = true; }

 protected:
  bool stopped() const { return stop_; }

 private:
  std::atomic<bool> stop_{false};
};

// The names: two keys, name order and ZIP order, both upper-cased, duplicates kept in the
// order they were added; every move is one index step and the count of names is kept, never
// counted. The moves can be held to the names of one category.
class NamesStore : public NameList {
 public:

  // Export, import and mail merge close the file; the next operation opens it again.
  virtual void close() = 0;
  virtual bool is_open() const = 0;
  // Why nothing may be written; empty when the store is open for writing.
  virtual const std::string& read_only() const = 0;

  virtual Order order() const = 0;

  // Holds every move (top, bottom, seek, next, prev, skip, eof, bof) to the names whose
  // category string holds `code`, in the current order; a blank lets every name through
  // again. Setting it leaves the position at the start.
  virtual void set_category(char code) = 0;
  virtual char category() const = 0;

  virtual bool bof() = 0;  // no record precedes the position

  // Store buf as a new record (pointer() then names it, and the position stands on it),
  // rewrite the record last read, delete the record last read. False with error() on failure.
  // put() stands on the record's new key; after del() the position stays where the record
  // was (next() reads the one after it, prev() the one before) and pointer() is 0.
  virtual bool add(const NameRec& buf) = 0;
  virtual bool put(const NameRec& buf) = 0;
  virtual bool del() = 0;
  // put() and del() only while the record still holds `seen`, the record as it was read when
  // the change began: the look and the write are one transaction, so a change another program
  // made in between is never overwritten unseen. Changed or Deleted write nothing.
  virtual Saved put(const NameRec& buf, const NameRec& seen) = 0;
  virtual Saved del(const NameRec& seen) = 0;

  // Rewrites record `keep` from buf and deletes record `gone`, in one transaction; the
  // position then stands on the kept record. False with error() and nothing changed on failure.
  virtual bool merge(int64_t keep, const NameRec& buf, int64_t gone) = 0;
  // Remembers that two records are two different names; forgotten when either is deleted.
  virtual bool mark_not_same(int64_t a, int64_t b) = 0;
  // The pairs so remembered, each (smaller number, larger); false with error() on failure.
  virtual bool not_same(std::vector<std::pair<int64_t, int64_t>>& pairs) = 0;

  virtual int64_t count() const = 0;
  virtual const std::string& error() const = 0;

  // True when another program has stored something in the file since the last call (or
  // since the file was opened): one cheap look, made while a screen waits for a key. A
  // category's list of names is then read again at the next move.
  virtual bool changed_elsewhere() = 0;

  // Whether a name with buf's text fields (its update date aside) is on file with a record
  // number below `below`: one look-up by the name key, which leaves the position, and an
  // import's batch, as they were.
  virtual bool holds(const NameRec& buf, int64_t below) = 0;

  // Told the number of every record added, rewritten or deleted, right after the write
  // succeeded (inside a batch, before its commit or rollback), and 0 when
  // changed_elsewhere() found that another program wrote, records unknown: the search keeps
  // itself right by it. One observer at a time; an empty function stops it.
  virtual void set_observer(std::function<void(int64_t)> written) = 0;

  // How long a write waits for another program's lock before failing with "database is
  // locked" (default 5000 ms; tests shorten it). Applies to the open store and later opens.
  virtual void set_busy_timeout(int ms) = 0;

  // A reader of every name on the same file or database, not yet connected.
  virtual std::unique_ptr<NameRows> all_names() const = 0;

  // Many adds in one transaction (imports). Commit ends it; destruction without commit
  // rolls back. Only one at a time. A batch begun on an empty store builds its indexes
  // once, when it is committed.
  class Batch {
   public:
    explicit Batch(NamesStore& s);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    bool commit();

   private:
    NamesStore& s_;
    bool open_;
  };

  // Many reads in a row (a print job, an export, one keystroke of the browse): one read
  // transaction for the whole run, so the store is locked and checked once rather than at
  // every step; it ends with the object. A write meanwhile is stored at once (the run's
  // transaction ends before it and begins again after it). Inside another transaction, a
  // run or a batch, it does nothing.
  class ReadRun {
   public:
    explicit ReadRun(NamesStore& s);
    ~ReadRun();
    ReadRun(const ReadRun&) = delete;
    ReadRun& operator=(const ReadRun&) = delete;

   private:
    NamesStore& s_;
    bool open_;
  };

 protected:
  // A batch: begun (false when one cannot be), committed, or ended without a commit (rolled
  // back). A read run: begun (false when there is nothing to end), ended.
  virtual bool begin_batch() = 0;
  virtual bool commit_batch() = 0;
  virtual void end_batch() = 0;
  virtual bool begin_read_run() = 0;
  virtual void end_read_run() = 0;
};

// The categories: read in stored order and rewritten whole.
class CatsStore {
 public:
  virtual ~CatsStore() = default;
  // Export, import and mail merge close the store; the next operation opens it again.
  virtual void close() = 0;
  virtual bool is_open() const = 0;
  // Every record in stored order.
  virtual bool load(std::vector<CatRec>& out) = 0;
  // Replace the whole table in one transaction: after a failure the old table is intact.
  virtual bool rewrite(const std::vector<CatRec>& all) = 0;
  // The same only while the file still holds `seen`, the table as it was loaded (in code
  // order): Changed, with the table now on file in `seen`, when another program rewrote it
  // meanwhile.
  virtual Saved rewrite(const std::vector<CatRec>& all, std::vector<CatRec>& seen) = 0;
  virtual const std::string& error() const = 0;
};

}  // namespace q
