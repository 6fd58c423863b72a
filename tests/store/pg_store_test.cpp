// What only the PostgreSQL engine has: its tables made once and joined after, the keys the
// client writes, a connection lost and made again, and quillory-init --db.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "data/text.h"
#include "store/data_files.h"
#include "store/names_table.h"
#include "store/pg_link.h"
#include "store/pg_names_store.h"
#include "store/pg_schema.h"
#include "support/engines.h"
#include "support/harness.h"
#include "support/pty.h"

namespace q {
namespace {

namespace fs = std::filesystem;

pg::Schema make(const test::PgDatabase& db, std::string& error) {
  std::string err;
  pg::Conn c = pg::connect(db.url, err);
  if (!c) throw std::runtime_error(err);
  return pg::make_or_join(c.get(), error);
}

NameRec with_zip(std::string_view last, std::string_view first, std::string_view zip) {
  NameRec r = test::name(last, first);
  r.NAM_ZIP = pad(zip, r.NAM_ZIP.size());
  return r;
}

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) out += std::string{digits[b >> 4], digits[b & 15]};
  return out;
}

// Every store on the database but those of this test gets its connection cut, as a server
// restart or a network fault does.
void cut_connections(const test::PgDatabase& db) {
  const std::string others = " FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()";
  ASSERT_EQ(db.exec("SELECT pg_terminate_backend(pid)" + others), "");
  for (int i = 0; i < 500 && db.one("SELECT count(*)" + others) != "0"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(PostgresSchema, MadeOnceJoinedAfterAndOtherTablesOfOurNamesRefused) {
  test::PgDatabase db;
  std::string error;
  PgNamesStore s;
  EXPECT_FALSE(s.open(db.url));
  EXPECT_EQ(s.error(), "the database holds no QUILLORY names - run quillory-init --db to make them");
  EXPECT_EQ(make(db, error), pg::Schema::Made) << error;
  ASSERT_TRUE(s.open(db.url)) << s.error();
  ASSERT_TRUE(s.add(test::name("KEPT")));
  EXPECT_EQ(make(db, error), pg::Schema::Joined) << error;
  EXPECT_EQ(s.count(), 1) << "joined as it is, never wiped";

  struct Case {
    const char* sql;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"CREATE TABLE quillory_names(x integer)",
       "the database already holds a table quillory_names that is not QUILLORY's"},
      {"CREATE TABLE quillory_schema(version integer); INSERT INTO quillory_schema VALUES(99)",
       "the database holds QUILLORY names of another version"},
  };
  for (const Case& c : cases) {
    test::PgDatabase other;
    ASSERT_EQ(other.exec(c.sql), "");
    EXPECT_EQ(make(other, error), pg::Schema::Failed) << c.sql;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(other.one("SELECT count(*) FROM pg_tables WHERE tablename LIKE 'quillory%'"), "1")
        << "nothing made beside it";
  }
}

// The server orders by the bytes the client computed with the very function the SQLite
// engine's keys follow; a collation of the server plays no part.
TEST(PostgresKeys, TheServersKeysAreTheCodesKeys) {
  test::StoreRoom room(test::Engine::Postgres);
  auto s = room.open_names();
  const std::vector<NameRec> names = {
      with_zip("Smith", "John", "82061"), with_zip("smith  ", "johnny", "82061-0248"),
      with_zip("Worthington-Smythe-Jones", "Alexander", ""), with_zip("O'Brien", "", " 1"),
      with_zip("van der Berg", "Ann Marie", "zz9")};
  std::string want;
  for (const NameRec& r : names) {
    ASSERT_TRUE(s->add(r)) << s->error();
    want += (want.empty() ? "" : ",") + hex(key_of(r, Order::Name)) + ":" + hex(key_of(r, Order::Zip));
  }
  EXPECT_EQ(room.database().one("SELECT string_agg(encode(name_key, 'hex') || ':' || encode(zip_key, 'hex'), ','"
                                " ORDER BY id) FROM quillory_names"),
            want);
  EXPECT_EQ(room.database().one("SELECT data_type FROM information_schema.columns"
                                " WHERE table_name = 'quillory_names' AND column_name = 'name_key'"),
            "bytea");
}

// The server goes away under a store (restarted, or the network cut): a read connects again
// and goes on unnoticed; a write that finds it gone says so in words and stores nothing, and
// the next write connects again; a batch it cut stores nothing and says why at its commit.
TEST(PostgresLink, ALostConnectionIsSaidAndTheNextActionConnectsAgain) {
  test::StoreRoom room(test::Engine::Postgres);
  auto s = room.open_names();
  auto other = room.open_names();
  ASSERT_TRUE(s->add(test::name("ADAMS")));
  other->changed_elsewhere();  // takes what was told so far

  cut_connections(room.database());
  NameRec r;
  s->top();
  ASSERT_TRUE(s->next(r)) << s->error();
  EXPECT_EQ(clip(r.NAM_LAST), "ADAMS");

  cut_connections(room.database());
  EXPECT_FALSE(s->add(test::name("BAKER")));
  EXPECT_EQ(s->error(), "lost the connection to the database server");
  ASSERT_TRUE(s->add(test::name("BAKER"))) << s->error();
  // Writes made while a store was away are taken as others' at its first look after.
  EXPECT_EQ(other->count(), 2);
  EXPECT_TRUE(other->changed_elsewhere());

  {
    // More names than go to the server at once: some are there, in the batch's transaction,
    // when the connection goes.
    NamesStore::Batch batch(*s);
    for (int i = 0; i < 1500; ++i) ASSERT_TRUE(s->add(test::name("CARTER"))) << s->error();
    cut_connections(room.database());
    EXPECT_TRUE(s->add(test::name("DAVIS"))) << "kept, to go with the others";
    EXPECT_EQ(s->count(), 0);
    EXPECT_EQ(s->error(), "lost the connection to the database server");
    EXPECT_FALSE(s->add(test::name("EVANS")));
    EXPECT_EQ(s->error(), "import stopped by an earlier error");
    EXPECT_FALSE(batch.commit());
  }
  EXPECT_EQ(s->count(), 2) << "nothing of the cut batch";
  EXPECT_EQ(room.database().one("SELECT n FROM quillory_count"), "2");
}

// An import into an empty table drops the key indexes and builds them at its commit: a batch
// rolled back or cut leaves them as they were, a committed one leaves them built, over every
// name, in key order with equal keys in the order they were added.
TEST(PostgresImport, AnImportIntoAnEmptyTableLeavesItsKeyIndexesWhole) {
  test::StoreRoom room(test::Engine::Postgres);
  auto s = room.open_names();
  const std::string indexes =
      "SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes WHERE indexname LIKE '%\\_key'";
  const std::string all = "quillory_members_name_key,quillory_members_zip_key,quillory_names_name_key,"
                          "quillory_names_zip_key";
  {
    NamesStore::Batch batch(*s);
    ASSERT_TRUE(s->add(test::name("ROLLED BACK"))) << s->error();
  }
  EXPECT_EQ(room.database().one(indexes), all);
  {
    NamesStore::Batch batch(*s);
    for (int i = 0; i < 1500; ++i) ASSERT_TRUE(s->add(test::name("CUT"))) << s->error();
    cut_connections(room.database());
    EXPECT_FALSE(batch.commit());
  }
  EXPECT_EQ(room.database().one(indexes), all);
  EXPECT_EQ(room.database().one("SELECT count(*) FROM quillory_names"), "0");
  {
    NamesStore::Batch batch(*s);
    for (const char* last : {"Young", "adams", "Baker", "ADAMS"}) {
      NameRec r = test::name(last);
      r.NAM_CATS = pad("A", 8);
      ASSERT_TRUE(s->add(r)) << s->error();
    }
    ASSERT_TRUE(batch.commit()) << s->error();
  }
  EXPECT_EQ(room.database().one(indexes), all);
  for (char cat : {' ', 'A'}) {
    s->set_category(cat);
    std::string order;
    for (NameRec r; s->next(r);) order += clip(r.NAM_LAST) + ",";
    EXPECT_EQ(order, "adams,ADAMS,Baker,Young,") << cat;
  }
}

// quillory-init --db: the database named, one line and nothing made when it cannot be; a
// second directory on the same database shares its names.
TEST(PostgresInit, MakesOrJoinsTheDatabaseAndMakesNothingWhenItCannot) {
  test::PgDatabase db;
  test::TempDir tmp;
  auto init = [&](const std::vector<std::string>& args, std::string& out) {
    std::string cmd = "'" QUILLORY_INIT_BIN "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    return test::run_captured("/bin/sh", {"-c", cmd + " 2>&1"}, tmp.path(), out);
  };
  std::string out;
  ASSERT_EQ(init({"--db", db.url, "one"}, out), 0) << out;
  EXPECT_TRUE(out.starts_with("Made the names and categories in the database\n")) << out;
  EXPECT_TRUE(fs::exists(tmp.path() / "one" / "SETUP.DAT"));
  EXPECT_FALSE(fs::exists(tmp.path() / "one" / "NAMES.DAT"));
  EXPECT_EQ(test::read_file(tmp.path() / "one" / "DATABASE.DAT"), db.url + "\n");
  ASSERT_EQ(init({"--db", db.url, "two"}, out), 0) << out;
  EXPECT_TRUE(out.starts_with("Joined the names and categories already in the database\n")) << out;
  {
    DataFiles one, two;
    ASSERT_EQ(open_data(one, tmp.path() / "one"), std::nullopt);
    ASSERT_EQ(open_data(two, tmp.path() / "two"), std::nullopt);
    ASSERT_TRUE(one.names->add(test::name("SHARED")));
    EXPECT_EQ(two.names->count(), 1);
  }

  struct Case {
    std::string url;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"host=" + tmp.path().string() + " port=1 dbname=none",
       "quillory-init: cannot reach the database: connection to server on socket \"" + tmp.path().string() +
           "/.s.PGSQL.1\" failed: No such file or directory\n"},
      {"postgresql://ann:secret@localhost/list",
       "quillory-init: the database URL carries a password; keep it in ~/.pgpass or PGPASSWORD instead\n"},
      {"host=x port", "quillory-init: bad database URL: missing \"=\" after \"port\" in connection info string\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(init({"--db", c.url, "three"}, out), 1) << c.url;
    EXPECT_EQ(out, c.line);
    EXPECT_FALSE(fs::exists(tmp.path() / "three")) << c.url;
  }
}

}  // namespace
}  // namespace q
