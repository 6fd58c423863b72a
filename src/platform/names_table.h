// NAMES.DAT's tables and what a row holds: the schema a new file gets, the check on open that
// a file has it, the mapping between a row and a name record (both walk the record's field
// table), and the statements that read a row by its number and write rows, one at a time or
// in an import's batch. A change to what a row holds, or a table kept beside the names,
// belongs here; moving through the keys belongs to the names store.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "data/records.h"
#include "platform/names_store.h"
#include "platform/store_file.h"

namespace q {

// The SQL that makes the tables of an empty names file.
const std::string& names_schema();
constexpr int32_t kNamesMagic = 0x51554E31;  // "QUN1", the file's user_version

// The record's columns in the order of its fields, as a select list.
const std::string& name_columns();
// Reads a record from a result row whose record columns start at `first`.
void read_name(sqlite3_stmt* st, int first, NameRec& r);

// The stored key column of an order, and a record's key in it.
const char* key_column(Order o);
std::string key_of(const NameRec& r, Order o);

class NamesTable : public sql::StoreFile {
 public:
  NamesTable() : StoreFile(kNamesMagic, "names") {}

  // Stores a new record; its number in `id`.
  bool insert(const NameRec& r, int64_t& id);
  // Rewrites / deletes the record with that number ("record not found" when there is none).
  bool update(int64_t id, const NameRec& r);
  bool remove(int64_t id);
  // Reads the record with that number, and its key in order o.
  bool select(int64_t id, Order o, NameRec& r, std::string& key);
  // The number of records, kept by the file, never counted; 0 with `error` on failure.
  int64_t count();

  // An import's batch: its adds in one write transaction, with a bigger page cache. Only one
  // at a time; end_batch() rolls back what commit_batch() did not store.
  bool begin_batch();
  bool commit_batch();
  void end_batch();

 protected:
  bool prepare() override;
  void finalize() override;

 private:
  bool write_row(sqlite3_stmt* st);
  bool one_row_changed();

  sql::Stmt insert_, update_, delete_, select_, count_;
  std::optional<sql::Transaction> batch_;
  bool batch_broken_ = false;  // a write in the batch failed; SQLite may have rolled it back
};

}  // namespace q
