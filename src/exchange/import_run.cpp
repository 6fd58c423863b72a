#include "exchange/import_run.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "data/dates.h"
#include "data/session.h"
#include "data/text.h"
#include "store/store.h"
#include "platform/clock.h"
#include "platform/progress.h"
#include "exchange/category_words.h"
#include "exchange/import_source.h"
#include "ui/confirm.h"

namespace q {

namespace {

namespace fs = std::filesystem;

// Records go from the reading thread to the storing one in batches, which then go back to be
// filled again: their storage is reused, so no name costs an allocation once they are full.
class RecordPipe {
 public:
  static constexpr size_t kRecords = 256;
  static constexpr size_t kBatches = 8;
  struct Batch {
    std::array<ImportRecord, kRecords> records;
    std::array<long, kRecords> skipped_after;  // the reader's skipped() after each record
    size_t count = 0;
    bool last = false;     // the file ends after this batch (or its reading stopped)
    long skipped_end = 0;  // the reader's skipped() at the end
  };

  explicit RecordPipe(ImportSource& src) : src_(src) {
    for (size_t i = 0; i < kBatches; ++i) free_.push_back(&batches_.emplace_back());
    reader_ = std::thread([this] { read_all(); });
  }
  ~RecordPipe() {
    src_.stop();
    {
      std::lock_guard l(m_);
      stopping_ = true;
    }
    cv_.notify_all();
    reader_.join();
  }

  // The next batch, or null when none came within `wait`.
  Batch* take(std::chrono::milliseconds wait) {
    std::unique_lock l(m_);
    if (!cv_.wait_for(l, wait, [&] { return !full_.empty(); })) return nullptr;
    Batch* b = full_.front();
    full_.pop_front();
    return b;
  }
  void give_back(Batch* b) {
    {
      std::lock_guard l(m_);
      free_.push_back(b);
    }
    cv_.notify_all();
  }

 private:
  void read_all() {
    for (;;) {
      Batch* b;
      {
        std::unique_lock l(m_);
        cv_.wait(l, [&] { return stopping_ || !free_.empty(); });
        if (stopping_) return;
        b = free_.front();
        free_.pop_front();
      }
      b->count = 0;
      while (b->count < kRecords && src_.next(b->records[b->count]))
        b->skipped_after[b->count++] = src_.skipped();
      b->last = b->count < kRecords;
      b->skipped_end = src_.skipped();
      {
        std::lock_guard l(m_);
        full_.push_back(b);
      }
      cv_.notify_all();
      if (b->last) return;
    }
  }

  ImportSource& src_;
  std::deque<Batch> batches_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Batch*> free_, full_;
  bool stopping_ = false;
  std::thread reader_;
};

// How long the storing side waits for a batch before it looks whether the reading side is
// stuck in one long line or card, and asks the keyboard for Esc meanwhile.
constexpr auto kWaitSlice = std::chrono::milliseconds(40);

// The names are stored in groups, one transaction each: a group is on file whole or not at
// all, whatever stops the program, and a million names do not cost a million commits.
// A group takes at least `size` lines, and as many as the file held names when it began (in
// whole multiples of `size`): a group adds to the key indexes in place, and each group writes
// back and journals most of their pages however few names it adds, so groups as large as the
// file keep that work in step with the names added. A kill still loses one group at most.
class ImportGroups {
 public:
  ImportGroups(NamesStore& names, long size) : names_(names), size_(size) {}
  // Opens a group if none is open; false with the store's error text when that fails.
  bool ensure_open() {
    if (!group_) {
      limit_ = std::max(size_, long(names_.count()) / size_ * size_);
      group_.emplace(names_);
      lines_ = 0;
      if (!names_.error().empty()) return fail(names_.error());
    }
    return true;
  }
  // Counts a line taken into the open group; a full group is stored.
  bool line_done() { return ++lines_ < limit_ || commit(); }
  // Stores the open group; false with error() when that failed.
  bool commit() {
    bool ok = !group_ || group_->commit() || fail(names_.error());
    group_.reset();
    return ok;
  }
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& e) {
    error_ = e;
    group_.reset();
    return false;
  }
  NamesStore& names_;
  const long size_;
  long limit_ = 0;  // the open group's size
  std::optional<NamesStore::Batch> group_;
  long lines_ = 0;
  std::string error_;
};

// After a failure that took back names already added, they are stored again in groups of at
// most this many, each committed, and smaller ones when a group fails.
constexpr size_t kReplayGroup = 1024;

// How many of the names cut the summary names; the rest it counts.
constexpr size_t kCutNamesKept = 3;

std::string short_name(const NameRec& n) {
  std::string name = clip(n.NAM_LAST);
  if (!blank(n.NAM_FRST)) name += ", " + clip(n.NAM_FRST);
  return name;
}

int32_t today(Session& s) {
  Now now = s.clock.now();
  return day_number(now.year, now.month, now.day);
}

class Importer {
 public:
  Importer(Session& s, ImportTally& t, const fs::path& file, const std::string& shown, long group)
      : s_(s), t_(t), file_(file), shown_(shown), codes_(s.CATTBL), saved_cats_(s.CATTBL),
        groups_(s.names, group), count_before_(s.names.count()), today_(today(s)) {}

  void run(ImportSource& src) {
    bool any = false;
    Progress progress(s_.show_progress, src.size(), true);
    {
      RecordPipe pipe(src);
      while (RecordPipe::Batch* b = next_batch(pipe, src)) {
        any |= b->count > 0;
        bool go_on = true;
        for (size_t i = 0; i < b->count && go_on; ++i) {
          progress.step(src.bytes_read());
          go_on = !quit_asked() && store(b->records[i]);
          if (go_on) reader_skipped_ = b->skipped_after[i];
        }
        if (go_on && b->last) reader_skipped_ = b->skipped_end;
        const bool end = !go_on || b->last;
        pipe.give_back(b);
        if (end) break;
      }
    }
    // The names taken so far stay, also after a stop or a refused name.
    if (!groups_.commit() && t_.failure.empty()) t_.failure = groups_.error();
    if (t_.failure.empty() && !t_.stopped && !src.error().empty())
      t_.failure = shown_ + " " + src.error();
    t_.utf8 = src.utf8();
    if (!any && t_.format == ImportFormat::Layout && t_.failure.empty() && !t_.stopped)
      t_.unreadable = "is empty";
    if (on_file() < added_) store_again();
    t_.imported = on_file();
    t_.skipped = reader_skipped_;
  }

 private:
  // The next batch from the reading side. While it is stuck in one long line or card (or
  // reads a large layout file through before its first line) Esc is looked for meanwhile.
  RecordPipe::Batch* next_batch(RecordPipe& pipe, const ImportSource& src) {
    for (;;) {
      if (RecordPipe::Batch* b = pipe.take(kWaitSlice)) return b;
      if (src.reads_in_record() >= 2 && quit_asked()) return nullptr;
    }
  }

  bool quit_asked() {
    t_.stopped = ESC_CHEK(s_);
    return t_.stopped;
  }

  bool fail(const std::string& error) {
    t_.failure = error;
    return false;
  }

  // Stores one record as a name, or counts a layout line without a last name.
  bool store(ImportRecord& r) {
    if (!groups_.ensure_open()) return fail(groups_.error());
    if (r.blank_last) {
      ++t_.blank_last;
    } else {
      if (!prepare(r)) return false;
      if (already_on_file(s_.nam)) {
        ++t_.already;
      } else {
        if (!s_.names.add(s_.nam)) return fail(s_.names.error());
        if (first_added_ == 0) first_added_ = s_.names.pointer();
        count(r.name);
      }
    }
    return groups_.line_done() || fail(groups_.error());
  }

  // Whether a name identical to n in every field but the date of its last update was on
  // file before this import began (names repeated within the file are all added). Found by
  // the name key, so that it costs one index step and the few names of an equal key.
  bool already_on_file(const NameRec& n) {
    // This import's names have numbers above those of the names on file before it.
    return count_before_ > 0 &&
           s_.names.holds(n, first_added_ ? first_added_ : std::numeric_limits<int64_t>::max());
  }

  // Puts the record's name, as it is stored, in the name buffer.
  bool prepare(ImportRecord& r) {
    NameRec& n = r.name.rec;
    if (!assign_categories(r.name)) return false;
    if (t_.format == ImportFormat::Layout || n.NAM_UPDT == 0) n.NAM_UPDT = today_;
    s_.nam = n;
    return true;
  }

  // With a current category every name gets it alone; otherwise a layout line keeps its
  // codes as they come, and so does a row of this program's own CSV (its words naming the
  // codes not on file), and category words become codes (a word left without one makes the
  // name cut).
  bool assign_categories(ImportedName& n) {
    if (s_.set.SET_CAT != " ") {
      n.rec.NAM_CATS = pad(s_.set.SET_CAT, 8);
      return true;
    }
    const int before = codes_.created();
    if (!n.codes.empty()) n.rec.NAM_CATS = codes_.kept_codes(n.codes, n.categories);
    else if (!n.categories.empty()) n.rec.NAM_CATS = codes_.codes_for(n.categories, n.cut);
    if (codes_.created() == before) return true;
    // A new category goes on file before any name that carries it.
    if (!s_.cats.rewrite(s_.CATTBL)) {
      s_.CATTBL = saved_cats_;
      return fail("CATS.DAT " + s_.cats.error());
    }
    saved_cats_ = s_.CATTBL;
    t_.categories_added = codes_.created();
    return true;
  }

  void count(const ImportedName& n) {
    ++added_;
    t_.cut += n.cut;
    if (n.cut && t_.cut_names.size() < kCutNamesKept) t_.cut_names.push_back(short_name(n.rec));
  }

  long on_file() const { return long(s_.names.count() - count_before_); }

  // A failure took back names already added (the store rolled back the group being
  // written): read the file again up to them and store them in small groups, each committed,
  // as many as will go.
  void store_again() {
    ImportSource again;
    if (!again.open(file_)) return;
    const long stored = on_file(), wanted = added_;
    added_ = t_.cut = t_.blank_last = t_.already = 0;
    t_.cut_names.clear();
    std::vector<ImportRecord> pending;
    ImportRecord r;
    while (added_ + long(pending.size()) < wanted && again.next(r)) {
      reader_skipped_ = again.skipped();
      if (r.blank_last) {
        ++t_.blank_last;
      } else if (!prepare(r)) {
        return;
      } else if (already_on_file(s_.nam)) {
        ++t_.already;
      } else if (added_ < stored) {
        count(r.name);  // on file already
      } else {
        pending.push_back(r);
        if (pending.size() == kReplayGroup && !store_pending(pending)) return;
      }
    }
    store_pending(pending);
  }

  // Stores the names in groups, halving a group that fails; false when not even one more
  // name would go, or no group can be begun at all.
  bool store_pending(std::vector<ImportRecord>& pending) {
    size_t from = 0, size = pending.size();
    while (from < pending.size()) {
      const size_t n = std::min(size, pending.size() - from);
      bool began = false;
      if (store_group(pending, from, n, began)) {
        for (size_t i = from; i < from + n; ++i) count(pending[i].name);
        from += n;
      } else if (n == 1 || !began) {
        return false;
      } else {
        size = n / 2;
      }
    }
    pending.clear();
    return true;
  }

  bool store_group(std::vector<ImportRecord>& pending, size_t from, size_t n, bool& began) {
    ImportGroups group(s_.names, long(n) + 1);
    began = group.ensure_open();
    if (!began) return false;
    for (size_t i = from; i < from + n; ++i)
      if (!prepare(pending[i]) || !s_.names.add(s_.nam)) return false;
    return group.commit();
  }

  Session& s_;
  ImportTally& t_;
  const fs::path& file_;
  const std::string& shown_;
  CategoryCodes codes_;
  std::vector<CatRec> saved_cats_;  // the table as CATS.DAT holds it
  ImportGroups groups_;
  const int64_t count_before_;
  const int32_t today_;
  long added_ = 0;           // names added, stored or in the group being written
  int64_t first_added_ = 0;  // the record number of this import's first name; 0 before it
  long reader_skipped_ = 0;  // what the reader had passed over when the last record came
};

}  // namespace

ImportTally import_names(Session& s, const fs::path& file, const std::string& shown, long group) {
  ImportTally t;
  s.cats.close();  // one file fewer open; it opens again when next needed
  ImportSource src;
  if (!src.open(file)) {
    t.unreadable = src.error();
    t.format = src.format();  // UTF-16, or what it was taken for
    return t;
  }
  t.format = src.format();
  Importer(s, t, file, shown, group).run(src);
  return t;
}

std::string import_status(const ImportTally& t) {
  const std::string n = std::to_string(t.imported);
  if (!t.failure.empty()) {
    if (t.imported == 0) return t.failure;
    const std::string with_reason = t.failure + ": only " + n + " imported";
    return with_reason.size() <= 30 ? with_reason : "Only " + n + " names imported";
  }
  const std::string on_file = t.already > 0 ? ", " + std::to_string(t.already) + " on file" : "";
  if (t.format == ImportFormat::Layout) {
    if (t.blank_last > 0) return "Skipped " + std::to_string(t.blank_last) + " blank Last names";
    return t.stopped ? "" : "Import completed" + on_file;
  }
  return t.stopped ? "Stopped: " + n + " imported" : n + " names imported" + on_file;
}

std::string cut_names_text(const ImportTally& t) {
  std::string text;
  for (const std::string& name : t.cut_names) text += (text.empty() ? "" : "; ") + name;
  const long more = t.cut - long(t.cut_names.size());
  if (more > 0) text += "; " + std::to_string(more) + " more";
  return text;
}

std::string read_as(const ImportTally& t) {
  switch (t.format) {
    case ImportFormat::Vcard: return "vCard";
    case ImportFormat::HeaderCsv: return "a table with a header row";
    default: return t.utf8 ? "15 fields (UTF-8)" : "15 fields";
  }
}

}  // namespace q
