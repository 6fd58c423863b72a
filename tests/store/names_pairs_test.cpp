// The names file's merge (one transaction: the kept name rewritten, the other deleted) and
// its pairs marked "not the same", which leave the file's layout and version as they were.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "data/text.h"
#include "store/sqlite_names_store.h"
#include "store/names_table.h"
#include "support/harness.h"

namespace q {
namespace {

using Pairs = std::vector<std::pair<int64_t, int64_t>>;

struct Store {
  test::TempDir dir;
  SqliteNamesStore names;
  Store() {
    std::string error;
    EXPECT_TRUE(SqliteNamesStore::create(dir.path() / "NAMES.DAT", error)) << error;
    EXPECT_TRUE(names.open(dir.path() / "NAMES.DAT")) << names.error();
    for (const char* last : {"Able", "Baker", "Cole"}) EXPECT_TRUE(names.add(test::name(last, "Ann")));
  }
  int32_t user_version() {
    sqlite3* db = nullptr;
    sqlite3_open_v2((dir.path() / "NAMES.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr);
    sqlite3_step(st);
    const int32_t v = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
  }
};

TEST(NamesPairs, NotTheSameIsKeptOnceAndGoesWithEitherName) {
  Store s;
  Pairs pairs;
  ASSERT_TRUE(s.names.not_same(pairs)) << s.names.error();  // a file without the table
  EXPECT_TRUE(pairs.empty());
  ASSERT_TRUE(s.names.mark_not_same(3, 1)) << s.names.error();
  ASSERT_TRUE(s.names.mark_not_same(1, 3));
  ASSERT_TRUE(s.names.mark_not_same(2, 3));
  ASSERT_TRUE(s.names.not_same(pairs));
  EXPECT_EQ(pairs, (Pairs{{1, 3}, {2, 3}}));
  EXPECT_EQ(s.user_version(), kNamesMagic);  // the layout's version stays

  NameRec r;
  ASSERT_TRUE(s.names.get(1, r));
  ASSERT_TRUE(s.names.del());
  s.names.close();  // and a fresh connection sees the same
  ASSERT_TRUE(s.names.not_same(pairs));
  EXPECT_EQ(pairs, (Pairs{{2, 3}}));
}

TEST(NamesPairs, MergeRewritesOneAndDeletesTheOtherOrNeither) {
  Store s;
  NameRec kept = test::name("Able", "Anne");
  ASSERT_TRUE(s.names.merge(1, kept, 2)) << s.names.error();
  EXPECT_EQ(s.names.count(), 2);
  EXPECT_EQ(s.names.pointer(), 1);
  NameRec r;
  ASSERT_TRUE(s.names.get(1, r));
  EXPECT_EQ(clip(r.NAM_FRST), "Anne");
  EXPECT_FALSE(s.names.get(2, r));

  // The other is gone already: nothing changes, the kept name neither.
  EXPECT_FALSE(s.names.merge(3, test::name("Cole", "Changed"), 2));
  EXPECT_EQ(s.names.error(), "record not found");
  ASSERT_TRUE(s.names.get(3, r));
  EXPECT_EQ(clip(r.NAM_FRST), "Ann");
  EXPECT_EQ(s.names.count(), 2);
}

}  // namespace
}  // namespace q
