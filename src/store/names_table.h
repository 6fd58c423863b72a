// NAMES.DAT's tables and what a row holds: the schema a new file gets, the check on open that
// a file has it, the upgrade of a file of the earlier layout, the mapping between a row and a
// name record (both walk the record's field table), the statements that read a row by its
// number and write rows, one at a time or in an import's batch, and the category membership
// kept beside the names. A change to what a row holds, or a table kept beside the names,
// belongs here; moving through the keys belongs to the names store.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/records.h"
#include "store/store.h"
#include "store/store_file.h"

namespace q {

// The SQL that makes the tables of an empty names file.
const std::string& names_schema();
// The file's user_version: "QUN3" holds the text fields as UTF-8 without their trailing
// blanks, and the keys stored_key() makes. The earlier layouts held code page 437: "QUN2"
// the fields so clipped, its keys computed by SQLite; "QUN1" every field blank-padded and its
// keys stored. An earlier file is upgraded when it is opened.
constexpr int32_t kNamesMagic = 0x51554E33;
constexpr int32_t kNamesMagicV2 = 0x51554E32;
constexpr int32_t kNamesMagicV1 = 0x51554E31;
// The upgrade's progress while another program is upgrading the same file.
constexpr int kUpgradeWaiting = -1;

// The record's columns in the order of its fields, as a select list.
const std::string& name_columns();
// What either engine stores of a text field: the field cut to its width in columns, without
// trailing blanks.
std::string_view stored_text(const std::string& s, const NameField& f);

// Reads a record from a result row whose record columns start at `first`; the record's
// fields keep their buffers.
void read_name(sqlite3_stmt* st, int first, NameRec& r);

// The key column of an order, and a record's key in it, the one rule every store keeps: the
// first 17 characters of the last name and the first 5 of the first name, each without
// trailing blanks and folded (capitals, accents off: Ångström with Angstrom, see fold_into),
// joined by byte 1; the ZIP key puts '0' for a blank ZIP or '1', the ZIP so trimmed and
// folded, and byte 1 before the name key. Keys compare bytewise; for plain ASCII they are the
// upper-cased text, so ASCII names keep the order they always had.
const char* key_column(Order o);
void stored_key(const NameRec& r, Order o, std::string& out);
std::string key_of(const NameRec& r, Order o);

// One name of a category: its key in the order of the view, and its record number.
struct Member {
  std::string key;
  int64_t id;
  auto operator<=>(const Member&) const = default;
};

class NamesTable : public sql::StoreFile {
 public:
  NamesTable();
  ~NamesTable() override;

  // Stores a new record; its number in `id`.
  bool insert(const NameRec& r, int64_t& id);
  // Rewrites / deletes the record with that number ("record not found" when there is none).
  bool update(int64_t id, const NameRec& r);
  bool remove(int64_t id);
  // The same only while the record holds `seen`; else nothing is written and the answer says
  // whether another program changed or deleted it.
  Saved update(int64_t id, const NameRec& r, const NameRec& seen);
  Saved remove(int64_t id, const NameRec& seen);
  // Reads the record with that number, and its key in order o.
  bool select(int64_t id, Order o, NameRec& r, std::string& key);
  // Whether a record numbered below `below` has r's text fields; looked up by the name key,
  // also inside a batch, without bringing back its upkeep.
  bool holds(const NameRec& r, int64_t below);
  // The number of records, kept by the file, never counted; 0 with `error` on failure.
  int64_t count();
  // Whether another connection has committed to the file since the last call (SQLite's
  // data_version, which moves only for others' commits).
  bool changed_elsewhere();

  // How many names carry a category code, counting no further than `limit`.
  int64_t members(char code, int64_t limit);
  // The names that carry a category code, with their keys in order o, in (key, number) order.
  bool load_members(char code, Order o, std::vector<Member>& out);

  // Rewrites record `keep` and deletes record `gone` in one transaction: both or neither.
  bool merge(int64_t keep, const NameRec& r, int64_t gone);
  // Pairs of record numbers the user said are two different names ("not the same"), kept in
  // a table of their own made when the first is kept (older programs pass it over; a file
  // without it has none); a pair goes with either of its names.
  bool add_not_same(int64_t a, int64_t b);
  bool load_not_same(std::vector<std::pair<int64_t, int64_t>>& out);

  // An import's batch: its adds in one write transaction. Only one at a time; end_batch()
  // rolls back what commit_batch() did not store. A batch begun on an empty file builds the
  // key indexes once, at its end, rather than name by name.
  bool begin_batch();
  bool commit_batch();
  void end_batch();
  // Inside a batch, brings the file back to its whole form (key indexes, category rows,
  // count) before anything but an add; false with `error` when that failed.
  bool settle();

  // A run of reads in one read transaction. A write meanwhile is stored at once: the run's
  // transaction ends before it and begins again after it.
  bool begin_read_run();
  void end_read_run();
  bool in_read_run() const { return read_run_.has_value(); }

  // Told how far an upgrade of a file of the earlier layout has come, in percent, or
  // kUpgradeWaiting while another program upgrades it.
  std::function<void(int percent)> upgrade_progress;

 protected:
  bool upgrade(int32_t version) override;
  bool prepare() override;
  void finalize() override;
  // Called before the read run's transaction ends: statements still stepping let go of it.
  virtual void end_reads() {}

 private:
  class Upkeep;
  struct Batch;
  // True when a write stepped to its end; else false with `error`.
  bool wrote(int rc);
  bool one_row_changed();
  bool update_row(int64_t id, const NameRec& r);
  bool delete_row(int64_t id);
  template <class Write>
  bool write_now(Write write);
  template <class Write>
  Saved write_if_same(int64_t id, const NameRec& seen, Write write);

  sql::Stmt insert_, update_, delete_, select_, count_, members_, member_keys_[2], same_key_,
      data_version_;
  int64_t data_version_seen_ = 0;
  std::string keys_[2];  // the keys of the row being written, by order
  std::string key_;   // holds()'s key and the record it reads, kept so that a look-up
  NameRec found_;     // allocates nothing
  std::unique_ptr<Batch> batch_;
  std::optional<sql::Transaction> read_run_;
};

}  // namespace q
