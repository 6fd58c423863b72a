// Two programs on one data directory: each store sees what the other stored, learns cheaply
// that it did, and never saves over the other's change unseen.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "data/cattbl.h"
#include "data/text.h"
#include "store/sqlite_cats_store.h"
#include "store/sqlite_names_store.h"
#include "store/sqlite_util.h"
#include "exchange/imported_names.h"
#include "support/engines.h"
#include "support/harness.h"

namespace q {
namespace {

namespace fs = std::filesystem;

// Two stores opened on the same data stand in for two programs, with each test run on both
// engines. The room is declared first so that it outlives the stores opened from it.
class TwoStores : public ::testing::TestWithParam<test::Engine> {
 protected:
  test::StoreRoom room{GetParam()};
  std::unique_ptr<NamesStore> my_store = room.open_names(), their_store = room.open_names();
  NamesStore& mine = *my_store;
  NamesStore& theirs = *their_store;

  // Walks the store from the top to the end, in its current order and category. It moves the
  // store's place, so a test calls read() again before a del() that acts on the record stood on.
  static std::vector<std::string> lasts(NamesStore& s) {
    std::vector<std::string> out;
    NameRec r;
    s.top();
    while (s.next(r)) out.push_back(clip(r.NAM_LAST));
    return out;
  }

  // Stands `s` on the record with that last name; its record as read.
  static NameRec read(NamesStore& s, const std::string& last) {
    NameRec r;
    s.top();
    // Returning from inside the loop leaves the store standing on the match, which is what del()
    // then removes.
    while (s.next(r))
      if (clip(r.NAM_LAST) == last) return r;
    ADD_FAILURE() << last << " not found";
    return r;
  }
};
INSTANTIATE_TEST_SUITE_P(Engines, TwoStores, ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::engine_name);

TEST_P(TwoStores, AddsChangesAndDeletesAreSeenAndCounted) {
  ASSERT_TRUE(mine.add(test::name("ADAMS")));
  ASSERT_TRUE(mine.add(test::name("BAKER")));
  EXPECT_EQ(lasts(theirs), (std::vector<std::string>{"ADAMS", "BAKER"}));
  EXPECT_EQ(theirs.count(), 2);

  NameRec b = read(theirs, "BAKER");
  b.NAM_LAST = pad("CARTER", 33);
  ASSERT_TRUE(theirs.put(b));
  // Called for the place it leaves the store on; the record itself isn't needed.
  read(theirs, "ADAMS");
  ASSERT_TRUE(theirs.del());
  EXPECT_EQ(lasts(mine), (std::vector<std::string>{"CARTER"}));
  EXPECT_EQ(mine.count(), 1);
}

// Whether the look finds another program's write within a second or two (a server tells it a
// moment after the commit).
bool seen_soon(NamesStore& s) {
  // 200 looks 10 ms apart give about two seconds. A look that returns true uses the news up, so a
  // caller can't ask again for the same write.
  for (int i = 0; i < 200; ++i) {
    if (s.changed_elsewhere()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_P(TwoStores, ChangedElsewhereOnlyForTheOtherProgramsWrites) {
  EXPECT_FALSE(mine.changed_elsewhere());
  ASSERT_TRUE(mine.add(test::name("ADAMS")));
  EXPECT_TRUE(seen_soon(theirs));
  EXPECT_FALSE(mine.changed_elsewhere()) << "its own write";
  EXPECT_FALSE(theirs.changed_elsewhere()) << "said once";
  std::vector<int64_t> told;
  // Set after the first write has been noticed, so what it collects belongs to BAKER alone.
  theirs.set_observer([&](int64_t id) { told.push_back(id); });
  ASSERT_TRUE(mine.add(test::name("BAKER")));
  EXPECT_TRUE(seen_soon(theirs));
  // One call with 0, and not BAKER's own id: the look learns that something changed but not which
  // record. The earlier looks that found nothing must not have called it.
  EXPECT_EQ(told, std::vector<int64_t>{0}) << "the search hears that records it does not know changed";
}

// A category's list of names, read when the view opened, follows the other program.
TEST_P(TwoStores, ACategoryViewFollowsTheOtherProgram) {
  NameRec a = test::name("ADAMS"), b = test::name("BAKER");
  a.NAM_CATS = pad("F", 8);
  b.NAM_CATS = pad("F", 8);
  ASSERT_TRUE(mine.add(a));
  ASSERT_TRUE(mine.add(b));
  theirs.set_category('F');
  EXPECT_EQ(lasts(theirs), (std::vector<std::string>{"ADAMS", "BAKER"}));
  read(mine, "ADAMS");
  ASSERT_TRUE(mine.del());
  NameRec c = test::name("CARTER");
  c.NAM_CATS = pad("F", 8);
  ASSERT_TRUE(mine.add(c));
  // Before the look, a name gone is passed over rather than failing the move. (The server's
  // membership rows are read at every move: there the view follows at once.)
  const std::vector<std::string> before_the_look =
      GetParam() == test::Engine::Sqlite ? std::vector<std::string>{"BAKER"} : std::vector<std::string>{"BAKER", "CARTER"};
  // With SQLite the list is still ADAMS and BAKER as first read: ADAMS is gone and skipped, and
  // CARTER isn't known until the look below.
  EXPECT_EQ(lasts(theirs), before_the_look);
  EXPECT_EQ(theirs.error(), "");
  ASSERT_TRUE(seen_soon(theirs));
  EXPECT_EQ(lasts(theirs), (std::vector<std::string>{"BAKER", "CARTER"}));
}

TEST_P(TwoStores, AStaleSaveIsRefusedAndWritesNothing) {
  ASSERT_TRUE(mine.add(test::name("ADAMS")));
  const NameRec seen = read(mine, "ADAMS");
  const NameRec theirs_seen = read(theirs, "ADAMS");
  NameRec theirs_rec = theirs_seen;
  theirs_rec.NAM_CITY = pad("SPRINGFIELD", 18);
  // put with a second record stores only if the file still holds that record as it was seen. It
  // does here, so this save goes through and makes the copy in seen stale.
  ASSERT_EQ(theirs.put(theirs_rec, theirs_seen), Saved::Done) << theirs.error();

  NameRec yours = seen;
  yours.NAM_CITY = pad("SHELBYVILLE", 18);
  EXPECT_EQ(mine.put(yours, seen), Saved::Changed);
  // A refusal is an answer and not a failure, so no error text is set.
  EXPECT_EQ(mine.error(), "");
  EXPECT_EQ(mine.del(seen), Saved::Changed);
  EXPECT_EQ(clip(read(theirs, "ADAMS").NAM_CITY), "SPRINGFIELD");

  // Over theirs, once seen: stored.
  const NameRec now = read(mine, "ADAMS");
  // The record to store is the same as in the refused save. What differs is the second argument,
  // now the record with SPRINGFIELD, and so SHELBYVILLE may replace it.
  EXPECT_EQ(mine.put(yours, now), Saved::Done) << mine.error();
  EXPECT_EQ(clip(read(theirs, "ADAMS").NAM_CITY), "SHELBYVILLE");
}

TEST_P(TwoStores, ASaveOverADeletedRecordSaysSo) {
  ASSERT_TRUE(mine.add(test::name("ADAMS")));
  const NameRec seen = read(mine, "ADAMS");
  read(theirs, "ADAMS");
  ASSERT_TRUE(theirs.del());
  // Nothing was edited, yet the answer is Deleted: a record that is gone is told apart from one
  // that was changed, and the save doesn't add it again.
  EXPECT_EQ(mine.put(seen, seen), Saved::Deleted);
  EXPECT_EQ(mine.del(seen), Saved::Deleted);
  EXPECT_EQ(mine.error(), "");
  EXPECT_EQ(mine.count(), 0);
}

TEST_P(TwoStores, AWriterWaitsForTheOtherRatherThanFailing) {
  {
    const auto lock = room.hold_write_lock();
    // Keeps the test short: the add gives up after about 50 ms of waiting. Both engines must then
    // report the same text.
    mine.set_busy_timeout(50);
    EXPECT_FALSE(mine.add(test::name("ADAMS")));
    EXPECT_EQ(mine.error(), "database is locked");
  }
  // The lock went with the block above, so the same add now succeeds on the same store, with no
  // need to open it again.
  EXPECT_TRUE(mine.add(test::name("ADAMS"))) << mine.error();
}

TEST(SharedFiles, BothDataFilesKeepTheWriteAheadLog) {
  test::TempDir dir;
  test::make_data_files(dir.path());
  for (const char* f : {"NAMES.DAT", "CATS.DAT"}) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / f).c_str(), &raw), SQLITE_OK);
    sql::Db db(raw);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &st, nullptr);
    // Declared after db and so destroyed before it: SQLite won't close a connection that still has
    // open statements.
    sql::Stmt mode(st);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal") << f;
  }
}

// A file of the rollback journal, as the last release left it, moves to the log when opened.
TEST(SharedFiles, AFileOfTheRollbackJournalMovesToTheLog) {
  test::TempDir dir;
  test::make_data_files(dir.path());
  const fs::path file = dir.path() / "NAMES.DAT";
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    sql::Db db(raw);
    ASSERT_TRUE(sql::exec(raw, "PRAGMA journal_mode=DELETE"));
  }
  // Bytes 18 and 19 of an SQLite header are the write and read versions, 1 for the rollback
  // journal and 2 for WAL. Joined as digits they give "11" or "22", and "00" if the file can't be
  // read.
  auto format_bytes = [&] {
    std::ifstream f(file, std::ios::binary);
    char h[20] = {};
    f.read(h, sizeof h);
    return std::to_string(h[18]) + std::to_string(h[19]);
  };
  ASSERT_EQ(format_bytes(), "11");
  SqliteNamesStore s;
  ASSERT_TRUE(s.open(file)) << s.error();
  EXPECT_EQ(format_bytes(), "22");
}

class SharedCats : public ::testing::TestWithParam<test::Engine> {
 protected:
  test::StoreRoom room{GetParam()};
  std::unique_ptr<CatsStore> my_store = room.open_cats(), their_store = room.open_cats();
  CatsStore& mine = *my_store;
  CatsStore& theirs = *their_store;
};
INSTANTIATE_TEST_SUITE_P(Engines, SharedCats, ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::engine_name);

TEST_P(SharedCats, AStaleRewriteIsRefusedWithTheirTable) {
  std::vector<CatRec> seen;
  ASSERT_TRUE(mine.load(seen));
  const std::vector<CatRec> their_table = {test::category('F', "Family")};
  // A copy, because rewrite may change the table it is given as seen; the original stays as the
  // stale view for the other store.
  std::vector<CatRec> their_seen = seen;
  ASSERT_EQ(theirs.rewrite(their_table, their_seen), Saved::Done) << theirs.error();

  std::vector<CatRec> on_file = seen;
  // on_file goes in as the table last seen and, on a refusal, comes back as the one now stored, so
  // the caller can merge without another load.
  EXPECT_EQ(mine.rewrite({test::category('W', "Work")}, on_file), Saved::Changed);
  EXPECT_EQ(on_file, their_table);
  std::vector<CatRec> now;
  ASSERT_TRUE(theirs.load(now));
  EXPECT_EQ(now, their_table) << "nothing written";
  // Their table with this change on it.
  std::vector<CatRec> both = {test::category('F', "Family"), test::category('W', "Work")};
  // on_file now equals the stored table, so the check passes and both categories are kept.
  EXPECT_EQ(mine.rewrite(both, on_file), Saved::Done) << mine.error();
  ASSERT_TRUE(theirs.load(now));
  EXPECT_EQ(now, both);
}

}  // namespace
}  // namespace q
