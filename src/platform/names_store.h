// NAMES.DAT: the keyed record store of names, an SQLite database. Two keys, name order and
// ZIP order, both upper-cased, duplicates kept in the order they were added; every move is
// one index step and the count of names is kept, never counted. The moves can be held to the
// names of one category.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/records.h"

namespace q {

enum class Order { Name, Zip };

class NamesStore {
 public:
  NamesStore();
  ~NamesStore();
  NamesStore(const NamesStore&) = delete;
  NamesStore& operator=(const NamesStore&) = delete;

  // Opens an existing names file for reading and writing; never creates one. On failure
  // returns false and error() says why in words a user understands. With `read_only` set
  // (why nothing may be written: "data directory is read-only") the file is only read, and
  // add(), put(), del() and a batch fail with that reason. A file of the earlier layout is
  // upgraded first, once; `upgrade_progress` is told how far that has come, in percent.
  bool open(const std::filesystem::path& file, const std::string& read_only = {},
            std::function<void(int percent)> upgrade_progress = {});
  void close();
  bool is_open() const;
  // Why nothing may be written; empty when the file is open for writing.
  const std::string& read_only() const;

  // The current order; setting it leaves the position at the start.
  void set_order(Order o);
  Order order() const;

  // Holds every move (top, bottom, seek, next, prev, skip, eof, bof) to the names whose
  // category string holds `code`, in the current order; a blank lets every name through
  // again. Setting it leaves the position at the start.
  void set_category(char code);
  char category() const;

  // Positioning. top(): a following next() reads the first record. bottom(): a following
  // prev() reads the last one. seek(buf): before the first record whose key (built from
  // buf's fields in the current order) is equal to or greater than buf's.
  void top();
  void bottom();
  void seek(const NameRec& buf);

  // Read the following / preceding record of the current order into buf and stand on it.
  // At either end they return false and leave buf and the position as they were.
  bool next(NameRec& buf);
  bool prev(NameRec& buf);
  // Move n records forward (n > 0) or back (n < 0) without reading; stops at either end.
  // Returns the number of records actually moved over (never negative). The position then
  // stands on the record reached, and pointer() names it.
  int skip(int n);
  bool eof();  // no record follows the position
  bool bof();  // no record precedes it

  // The record number of the record last read or written.
  int64_t pointer() const;
  // Read a record by its number and stand on it; false when there is none.
  bool get(int64_t ptr, NameRec& buf);

  // Store buf as a new record (pointer() then names it, and the position stands on it),
  // rewrite the record last read, delete the record last read. False with error() on failure.
  // put() stands on the record's new key; after del() the position stays where the record
  // was (next() reads the one after it, prev() the one before) and pointer() is 0.
  bool add(const NameRec& buf);
  bool put(const NameRec& buf);
  bool del();

  // Rewrites record `keep` from buf and deletes record `gone`, in one transaction; the
  // position then stands on the kept record. False with error() and nothing changed on failure.
  bool merge(int64_t keep, const NameRec& buf, int64_t gone);
  // Remembers that two records are two different names; forgotten when either is deleted.
  bool mark_not_same(int64_t a, int64_t b);
  // The pairs so remembered, each (smaller number, larger); false with error() on failure.
  bool not_same(std::vector<std::pair<int64_t, int64_t>>& pairs);

  int64_t count() const;
  const std::string& error() const;

  // Told the number of every record added, rewritten or deleted, right after the write
  // succeeded (inside a batch, before its commit or rollback): the search keeps itself right
  // by it. One observer at a time; an empty function stops it.
  void set_observer(std::function<void(int64_t)> written);

  // How long a write waits for another program's lock before failing with "database is
  // locked" (default 5000 ms; tests shorten it). Applies to the open file and later opens.
  void set_busy_timeout(int ms);

  // Many adds in one transaction (imports). Commit ends it; destruction without commit
  // rolls back. Only one at a time. A batch begun on an empty file builds the file's indexes
  // once, when it is committed.
  class Batch {
   public:
    explicit Batch(NamesStore& s);
    ~Batch();
    bool commit();
   private:
    NamesStore& s_;
    bool open_;
  };

  // Many reads in a row (a print job, an export, one keystroke of the browse): one read
  // transaction for the whole run, so the file is locked and checked once rather than at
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
    bool open_ = false;
  };

  // Create an empty names file (for quillory-init and tests); false if it exists or fails.
  static bool create(const std::filesystem::path& file, std::string& error);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace q
