// The names and categories stores on temporary data files.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "data/records.h"
#include "data/text.h"
#include "store/store.h"
#include "store/data_files.h"
#include "store/sqlite_util.h"
#include "store/sqlite_names_store.h"
#include "store/names_table.h"
#include "store/sqlite_cats_store.h"
#include "support/engines.h"

namespace fs = std::filesystem;

namespace {

// Owns one fresh directory and deletes it with all its contents at scope end. Declare it before
// the stores that use files in it: locals are destroyed in reverse order, so the stores go first
// and the directory last.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp() overwrites the six X's in place, so it needs a writable buffer. The pointer it
    // returns points into t, and path takes its own copy before t goes away.
    std::string t = (fs::temp_directory_path() / "quillory-store-XXXXXX").string();
    char* p = ::mkdtemp(t.data());
    // gtest's fatal assertions cannot be used in a constructor, so a missing directory ends the
    // whole run here.
    if (!p) std::abort();
    path = p;
  }
  ~TempDir() {
    std::error_code ec;
    // Owner rights are added back first, because remove_all() must be able to list the directory
    // and unlink its entries. The error_code forms report failure without throwing, which a
    // destructor must not do.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
  fs::path operator/(const fs::path& f) const { return path / f; }
};

// normalise() runs last, which lets a test compare a record read back with nm(...) by plain
// equality. A field set after nm() returns has missed that step, which is why later tests give
// NAM_CMTS through q::pad at its full 128.
q::NameRec nm(const std::string& last, const std::string& first = "", const std::string& zip = "") {
  q::NameRec r;
  r.NAM_LAST = last;
  r.NAM_FRST = first;
  r.NAM_ZIP = zip;
  r.normalise();
  return r;
}

// Binary mode writes "\r\n" and other bytes just as given, and an existing file is cut to nothing
// first. The stream closes on return, so a store opened next finds the bytes on file.
void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

// Runs SQL over a connection of its own, beside any store on the same file. It returns void
// because ASSERT_EQ needs that. A failure here leaves only this helper, and the calling test goes
// on.
void sql_exec(const fs::path& p, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  // The message is copied before it is freed, and the connection is closed before the result is
  // asserted, so a failing statement leaks neither.
  std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// A names store on an engine, empty, and the helpers that read it whole.
class NamesOnAnEngine {
 protected:
  // Members are set up in the order they are declared: the room first, then the store opened from
  // it, then the reference to that store. Destruction runs the other way, so the store goes before
  // its room.
  explicit NamesOnAnEngine(q::test::Engine e) : room(e), store(room.open_names()) {}
  q::test::StoreRoom room;
  std::unique_ptr<q::NamesStore> store;
  // Bound once to the object that store holds, so store must not be given another object while a
  // test runs.
  q::NamesStore& s = *store;
  fs::path file = room.names_file();

  // A failed assertion returns from this helper only, with the store's own words in the message.
  // The test itself continues, so later checks may fail as a consequence.
  void add(const q::NameRec& r) { ASSERT_TRUE(s.add(r)) << s.error(); }

  // Every record from the start, as "LAST|FIRST" (clipped).
  std::vector<std::string> forward() {
    // Reads in whatever order and category are set, and moves the store's position to the end. A
    // test that cares where it stands must seek or call top() again afterwards.
    std::vector<std::string> out;
    q::NameRec r;
    s.top();
    while (s.next(r)) out.push_back(q::clip(r.NAM_LAST) + "|" + q::clip(r.NAM_FRST));
    return out;
  }
  std::vector<std::string> backward() {
    // bottom() stands after the last record, so the first prev() yields the last one. The list is
    // not turned round: an expected value is written last name first.
    std::vector<std::string> out;
    q::NameRec r;
    s.bottom();
    while (s.prev(r)) out.push_back(q::clip(r.NAM_LAST) + "|" + q::clip(r.NAM_FRST));
    return out;
  }
};

// The store's behaviour, the same on either engine.
class NamesTest : public ::testing::TestWithParam<q::test::Engine>, public NamesOnAnEngine {
 protected:
  // gtest sets the parameter before it constructs the fixture, so GetParam() can already be used
  // to choose the engine here.
  NamesTest() : NamesOnAnEngine(GetParam()) {}
};
INSTANTIATE_TEST_SUITE_P(Engines, NamesTest, ::testing::Values(q::test::Engine::Sqlite, q::test::Engine::Postgres),
                         q::test::engine_name);

// The SQLite engine's file itself.
class SqliteNames : public NamesTest {
 protected:
  // Hides the base's s with the same object under its concrete type. The cast throws std::bad_cast
  // for another engine's store, so this suite is instantiated with Sqlite alone. The TEST_P cases
  // of NamesTest are not run again for it, as a derived fixture inherits members and not tests.
  q::SqliteNamesStore& s = dynamic_cast<q::SqliteNamesStore&>(*store);
};
INSTANTIATE_TEST_SUITE_P(File, SqliteNames, ::testing::Values(q::test::Engine::Sqlite), q::test::engine_name);

using V = std::vector<std::string>;

}  // namespace

TEST(NamesCreate, RefusesExistingFile) {
  TempDir dir;
  std::string err;
  ASSERT_TRUE(q::SqliteNamesStore::create(dir / "NAMES.DAT", err)) << err;
  EXPECT_FALSE(q::SqliteNamesStore::create(dir / "NAMES.DAT", err));
  EXPECT_EQ(err, "already exists");
  // A file that is no names file is refused as well. Its one byte is read back to prove that
  // create() did not truncate it before refusing.
  write_file(dir / "OTHER.DAT", "x");
  EXPECT_FALSE(q::SqliteNamesStore::create(dir / "OTHER.DAT", err));
  std::ifstream f(dir / "OTHER.DAT");
  std::string s;
  f >> s;
  EXPECT_EQ(s, "x");
}

TEST_P(NamesTest, EmptyFile) {
  q::NameRec r = nm("KEEP", "ME");
  EXPECT_EQ(s.count(), 0);
  // With no records both ends hold at once: nothing follows the position and nothing precedes it.
  EXPECT_TRUE(s.eof());
  EXPECT_TRUE(s.bof());
  s.top();
  EXPECT_FALSE(s.next(r));
  EXPECT_FALSE(s.prev(r));
  s.bottom();
  EXPECT_FALSE(s.prev(r));
  EXPECT_FALSE(s.next(r));
  // None of the failed reads above may touch the caller's record, so it still holds what it held
  // before them.
  EXPECT_EQ(r, nm("KEEP", "ME"));
  // skip() returns how many records it really moved over, which is none here in either direction.
  EXPECT_EQ(s.skip(5), 0);
  EXPECT_EQ(s.skip(-5), 0);
  s.seek(nm("M"));
  EXPECT_FALSE(s.next(r));
  // Running into an end is an ordinary answer and leaves error() empty, unlike a get() of a number
  // that does not exist.
  EXPECT_TRUE(s.error().empty()) << s.error();
  s.set_order(q::Order::Zip);
  EXPECT_TRUE(s.eof());
  EXPECT_FALSE(s.next(r));
}

TEST_P(NamesTest, DuplicatesKeptInInsertionOrder) {
  add(nm("Smith", "John"));
  add(nm("Brown", "Ann"));
  add(nm("SMITH", "JOHN Q."));
  add(nm("smith", "johnny"));  // first 5 of the first name: JOHNN, sorts after JOHN
  // "JOHN Q." cut to five characters is "JOHN " with a blank at the end, and that blank does not
  // count. Its key therefore equals that of "John", and the tie is settled by which was added
  // first.
  EXPECT_EQ(q::key_of(nm("Smith", "John"), q::Order::Name), q::key_of(nm("SMITH", "JOHN Q."), q::Order::Name));
  EXPECT_EQ(forward(), (V{"Brown|Ann", "Smith|John", "SMITH|JOHN Q.", "smith|johnny"}));
  // Ties must come out exactly mirrored. If equal keys had no fixed second order, the two Smiths
  // could swap places between the two directions.
  EXPECT_EQ(backward(), (V{"smith|johnny", "SMITH|JOHN Q.", "Smith|John", "Brown|Ann"}));
  EXPECT_EQ(s.count(), 4);
}

TEST_P(NamesTest, KeyCutsLastAt17AndFirstAt5) {
  // Equal in the first 17 of the last name and the first 5 of the first: insertion order.
  add(nm("ABCDEFGHIJKLMNOPQZZZ", "ROBERTA"));
  // Characters 18 to 20 of the last name are outside the key, and ROBERTA, ROBERT and ROBERTO all
  // shorten to ROBER. The ZZZ name therefore stays ahead of the AAA one, having been added first.
  add(nm("ABCDEFGHIJKLMNOPQAAA", "ROBERT"));
  add(nm("ABCDEFGHIJKLMNOPQ", "ROBERTO"));
  add(nm("ABCDEFGHIJKLMNOPQ", "ROBBY"));  // ROBBY < ROBER
  EXPECT_EQ(forward(), (V{"ABCDEFGHIJKLMNOPQ|ROBBY", "ABCDEFGHIJKLMNOPQZZZ|ROBERTA",
                          "ABCDEFGHIJKLMNOPQAAA|ROBERT", "ABCDEFGHIJKLMNOPQ|ROBERTO"}));
}

TEST_P(NamesTest, CaseIgnoredInOrder) {
  add(nm("adams"));
  add(nm("ZULU"));
  add(nm("Baker"));
  // Compared byte by byte, the capitals of Baker and ZULU would come before adams. The names still
  // come back in the spelling they were stored with.
  EXPECT_EQ(forward(), (V{"adams|", "Baker|", "ZULU|"}));
}

TEST_P(NamesTest, BlankZipFirstInZipOrder) {
  add(nm("AARDVARK", "", "90210"));
  add(nm("ZEBRA", "", ""));
  add(nm("MIDDLE", "", "00001"));
  add(nm("YAK", "", ""));
  add(nm("ABLE", "", "  X"));  // a ZIP starting with blanks still has something in it
  s.set_order(q::Order::Zip);
  // The two blank ZIPs come first and fall back on the name, YAK before ZEBRA. ABLE follows, since
  // the leading blank of "  X" sorts below the digit 0, then 00001 and 90210.
  EXPECT_EQ(forward(), (V{"YAK|", "ZEBRA|", "ABLE|", "MIDDLE|", "AARDVARK|"}));
  s.set_order(q::Order::Name);
  EXPECT_EQ(forward(), (V{"AARDVARK|", "ABLE|", "MIDDLE|", "YAK|", "ZEBRA|"}));
}

TEST_P(NamesTest, SeekSemantics) {
  add(nm("BAKER", "AL"));
  add(nm("JONES", "BOB", "12345"));
  add(nm("JONES", "ANN"));
  add(nm("MILLER", "", "54321"));
  q::NameRec r;
  // seek() stands between records: next() reads the first one at or after the key and prev() the
  // last one before it. The blank first name sorts ahead of ANN and BOB, so ANN comes first
  // although BOB was added earlier.
  s.seek(nm("JONES"));
  ASSERT_TRUE(s.next(r));
  EXPECT_EQ(q::clip(r.NAM_FRST), "ANN");
  s.seek(nm("jon"));  // a prefix, any case
  ASSERT_TRUE(s.next(r));
  EXPECT_EQ(q::clip(r.NAM_FRST), "ANN");
  // "B" sorts after ANN and before BOB, so the seek point falls between the two Joneses.
  s.seek(nm("JONES", "B"));
  ASSERT_TRUE(s.next(r));
  EXPECT_EQ(q::clip(r.NAM_FRST), "BOB");
  s.seek(nm("JONES"));
  ASSERT_TRUE(s.prev(r));  // the last record before the seek point
  EXPECT_EQ(q::clip(r.NAM_LAST), "BAKER");
  // Past every record eof() holds but bof() does not, and prev() still finds the last name.
  s.seek(nm("ZZZ"));
  EXPECT_TRUE(s.eof());
  EXPECT_FALSE(s.bof());
  EXPECT_FALSE(s.next(r));
  ASSERT_TRUE(s.prev(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "MILLER");

  // ZIP order: blank ZIP and last name "~" lands on the first name with a ZIP.
  s.set_order(q::Order::Zip);
  s.seek(nm("~"));
  ASSERT_TRUE(s.next(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "JONES");
  EXPECT_EQ(q::clip(r.NAM_ZIP), "12345");
  s.seek(nm("~"));
  ASSERT_TRUE(s.prev(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "JONES");
  EXPECT_EQ(q::clip(r.NAM_FRST), "ANN");
  // The ZIP "5" sorts above 12345 and below 54321, so the next record is MILLER's, with the last
  // name in the seek record left blank.
  s.seek(nm("", "", "5"));
  ASSERT_TRUE(s.next(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "MILLER");
}

TEST_P(NamesTest, NextPrevSkipAtBothEnds) {
  for (const char* n : {"A", "B", "C", "D", "E"}) add(nm(n));
  q::NameRec r;
  s.top();
  EXPECT_TRUE(s.bof());
  EXPECT_FALSE(s.eof());
  EXPECT_FALSE(s.prev(r));
  ASSERT_TRUE(s.next(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "A");
  EXPECT_TRUE(s.bof());  // nothing precedes the record stood on
  int64_t a = s.pointer();
  r = nm("UNCHANGED");
  EXPECT_FALSE(s.prev(r));
  EXPECT_EQ(r, nm("UNCHANGED"));  // buffer untouched at the end
  EXPECT_EQ(s.pointer(), a);
  ASSERT_TRUE(s.next(r));
  // Standing on A, the failed prev() left the position there, so next() reads B and not A a second
  // time.
  EXPECT_EQ(q::clip(r.NAM_LAST), "B");  // position unchanged by the failed prev

  EXPECT_EQ(s.skip(2), 2);  // on D
  ASSERT_TRUE(s.next(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "E");
  // eof() means that no record follows the one stood on. It already holds on E, before any read
  // has failed.
  EXPECT_TRUE(s.eof());
  EXPECT_FALSE(s.bof());
  r = nm("UNCHANGED");
  EXPECT_FALSE(s.next(r));
  EXPECT_EQ(r, nm("UNCHANGED"));
  // The failed next() did not step beyond E, so prev() gives D. Had the position moved past the
  // end, E would come back here.
  ASSERT_TRUE(s.prev(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "D");

  // From D only E is left, so one of the ten steps is made and the count says so. Going back from
  // E to A then takes four steps of the ten asked for.
  EXPECT_EQ(s.skip(10), 1);  // to E, then stops
  EXPECT_TRUE(s.eof());
  EXPECT_EQ(s.skip(-10), 4);  // back to A
  EXPECT_TRUE(s.bof());
  ASSERT_TRUE(s.next(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "B");

  s.bottom();
  EXPECT_TRUE(s.eof());
  EXPECT_FALSE(s.bof());
  // bottom() stands behind the last record, so the first step back only lands on E and the second
  // reaches D.
  EXPECT_EQ(s.skip(-2), 2);  // on D
  ASSERT_TRUE(s.prev(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "C");
  s.top();
  // The mirror case: top() stands before A, so three steps land on A, B and C.
  EXPECT_EQ(s.skip(3), 3);  // on C
  ASSERT_TRUE(s.next(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "D");
  EXPECT_EQ(s.skip(0), 0);
}

// The moves, each alone and inside a read run, where forward reads keep one statement
// stepping from name to name.
class NamesMoves : public ::testing::TestWithParam<std::tuple<q::test::Engine, bool>>, public NamesOnAnEngine {
 protected:
  // When present, the run lasts for the whole test, writes included. As a member of the derived
  // class it is destroyed before the base that owns the store, so it ends while its store still
  // exists.
  std::optional<q::NamesStore::ReadRun> run;
  NamesMoves() : NamesOnAnEngine(std::get<0>(GetParam())) {
    if (std::get<1>(GetParam())) run.emplace(s);
  }
};
INSTANTIATE_TEST_SUITE_P(AloneAndInAReadRun, NamesMoves,
                         ::testing::Combine(::testing::Values(q::test::Engine::Sqlite, q::test::Engine::Postgres),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           // engine_name() expects a parameter of a plain Engine, so one is
                           // rebuilt from the tuple's first half. The suffix keeps the names
                           // apart, as gtest demands distinct names within a suite.
                           return q::test::engine_name({std::get<0>(info.param), info.index}) +
                                  (std::get<1>(info.param) ? "InARun" : "Alone");
                         });

TEST_P(NamesMoves, LongRunOfEqualKeysBothWays) {
  const int kRun = 3000;
  {
    // One batch makes the 3002 adds a single transaction, which spares a commit for each record.
    q::NamesStore::Batch b(s);
    add(nm("ADAMS"));
    for (int i = 0; i < kRun; ++i) {
      q::NameRec r = nm("Smith", "James");
      // Every name in the run has the same key, so the number in the comment field is the only
      // proof of which record was read, and in what order.
      r.NAM_CMTS = q::pad(std::to_string(i), 128);
      add(r);
    }
    add(nm("TAYLOR"));
    ASSERT_TRUE(b.commit()) << s.error();
  }
  q::NameRec r;
  s.top();
  ASSERT_TRUE(s.next(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "ADAMS");
  for (int i = 0; i < kRun; ++i) {
    ASSERT_TRUE(s.next(r));
    ASSERT_EQ(q::clip(r.NAM_CMTS), std::to_string(i));
  }
  ASSERT_TRUE(s.next(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "TAYLOR");
  s.bottom();
  ASSERT_TRUE(s.prev(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "TAYLOR");
  // Going back, the numbers must fall from 2999 to 0. A step that looked at the key alone could
  // jump over the whole run or stay stuck in it.
  for (int i = kRun - 1; i >= 0; --i) {
    ASSERT_TRUE(s.prev(r));
    ASSERT_EQ(q::clip(r.NAM_CMTS), std::to_string(i));
  }
  ASSERT_TRUE(s.prev(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "ADAMS");
  // Turn round in the middle of the run.
  s.seek(nm("SMITH", "JAMES"));
  // The seek point lies before the first equal key. The first step lands on #0, and so 1500 steps
  // end on #1499.
  EXPECT_EQ(s.skip(1500), 1500);  // on #1499
  ASSERT_TRUE(s.prev(r));
  EXPECT_EQ(q::clip(r.NAM_CMTS), "1498");
  ASSERT_TRUE(s.next(r));
  EXPECT_EQ(q::clip(r.NAM_CMTS), "1499");
  ASSERT_TRUE(s.next(r));
  EXPECT_EQ(q::clip(r.NAM_CMTS), "1500");
}

TEST_P(NamesMoves, AddPutDelWithKeyChanges) {
  add(nm("ADAMS"));
  add(nm("BAKER"));
  add(nm("CLARK"));
  q::NameRec r;
  // Add stands on the new record.
  add(nm("BROWN"));
  // The number is kept to find this record again later, after its ZIP has changed and after it is
  // deleted.
  int64_t brown = s.pointer();
  ASSERT_TRUE(s.next(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "CLARK");

  // Put rewrites the record last read and stands on its new key.
  s.seek(nm("BAKER"));
  ASSERT_TRUE(s.next(r));
  // Taken before the rewrite, to show that a record keeps its number when its key, and with it its
  // place in the order, changes.
  int64_t baker = s.pointer();
  r.NAM_LAST = q::pad("ZIMMER", 33);
  r.NAM_CITY = q::pad("ROME", 18);
  ASSERT_TRUE(s.put(r)) << s.error();
  EXPECT_EQ(s.pointer(), baker);
  // ZIMMER now sorts last, so nothing follows the record stood on. The neighbours are those of the
  // new key, not of the old place between ADAMS and BROWN.
  EXPECT_TRUE(s.eof());
  ASSERT_TRUE(s.prev(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "CLARK");
  EXPECT_EQ(forward(), (V{"ADAMS|", "BROWN|", "CLARK|", "ZIMMER|"}));
  ASSERT_TRUE(s.get(baker, r));
  EXPECT_EQ(q::clip(r.NAM_CITY), "ROME");

  // Key change in ZIP order too.
  s.set_order(q::Order::Zip);
  // get() also makes this the current record, so the put() below rewrites BROWN without a seek.
  ASSERT_TRUE(s.get(brown, r));
  r.NAM_ZIP = q::pad("99999", 10);
  ASSERT_TRUE(s.put(r));
  // BROWN is now the one name with a ZIP, and blank ZIPs sort first, so it stands at the end.
  EXPECT_TRUE(s.eof());
  EXPECT_EQ(forward(), (V{"ADAMS|", "CLARK|", "ZIMMER|", "BROWN|"}));

  // Delete the record last read: the position stays, next() reads the one after it.
  s.set_order(q::Order::Name);
  s.seek(nm("BROWN"));
  ASSERT_TRUE(s.next(r));
  // Deleting leaves the position in the gap where BROWN was. next() reads CLARK without skipping
  // it, and prev() from CLARK then goes straight to ADAMS.
  ASSERT_TRUE(s.del()) << s.error();
  EXPECT_EQ(s.count(), 3);
  ASSERT_TRUE(s.next(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "CLARK");
  ASSERT_TRUE(s.prev(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "ADAMS");
  EXPECT_FALSE(s.get(brown, r));
  EXPECT_EQ(forward(), (V{"ADAMS|", "CLARK|", "ZIMMER|"}));
  // Deleting the last record from the end.
  s.bottom();
  ASSERT_TRUE(s.prev(r));
  ASSERT_TRUE(s.del());
  // ZIMMER was the last record, so nothing follows the gap it left, while prev() still finds CLARK
  // before it.
  EXPECT_TRUE(s.eof());
  ASSERT_TRUE(s.prev(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "CLARK");
}

TEST_P(NamesTest, RecordBytesRoundTrip) {
  q::NameRec r;
  r.NAM_TITLE = "Dr.";
  r.NAM_FRST = "Jürgen";
  // The umlaut and the sharp s take two bytes each in UTF-8 and the two ideographs three each, so
  // the byte length of this field differs from its number of characters.
  r.NAM_LAST = "Müller-Straße 山田 Gesellschaft fuer Namen";
  r.NAM_ADDR1 = "1 Main St";
  r.NAM_CITY = "Springfield";
  r.NAM_ST = "IL";
  r.NAM_ZIP = "62701";
  r.NAM_HMPH = "(217) 555-0100";
  r.NAM_WKPH = "(217) 555-0199";
  r.NAM_EXT = "12";
  r.NAM_SALN = "Dear Juergen";
  r.NAM_CATS = "ABF";
  r.NAM_UPDT = 81234;
  // The length is given because a string built from the bare literal would stop at the zero byte,
  // after 12 of its 18 characters.
  r.NAM_CMTS = std::string("note with a \0 byte", 18);
  r.normalise();
  add(r);
  int64_t p = s.pointer();
  q::NameRec back;
  ASSERT_TRUE(s.get(p, back));
  EXPECT_EQ(back, r);
  // Over-long text is cut to the field width.
  q::NameRec lng = nm(std::string(40, 'X'), std::string(30, 'Y'));
  // Set after nm() has normalised the record, so the cut from 20 characters to 12 must happen on
  // the way through the store.
  lng.NAM_TITLE = std::string(20, 'T');
  add(lng);
  ASSERT_TRUE(s.get(s.pointer(), back));
  EXPECT_EQ(back.NAM_LAST, std::string(33, 'X'));
  EXPECT_EQ(back.NAM_FRST, std::string(20, 'Y'));
  EXPECT_EQ(back.NAM_TITLE, std::string(12, 'T'));
}

TEST_P(NamesTest, PointerAndGet) {
  add(nm("ONE"));
  int64_t one = s.pointer();
  add(nm("TWO"));
  int64_t two = s.pointer();
  add(nm("THREE"));
  EXPECT_NE(one, two);
  q::NameRec r;
  ASSERT_TRUE(s.get(two, r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "TWO");
  EXPECT_EQ(s.pointer(), two);
  // get stands on the record: the following record in name order is... none (TWO is last).
  EXPECT_TRUE(s.eof());
  ASSERT_TRUE(s.prev(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "THREE");
  EXPECT_EQ(s.pointer(), s.pointer());
  ASSERT_TRUE(s.get(one, r));
  ASSERT_TRUE(s.next(r));
  EXPECT_EQ(q::clip(r.NAM_LAST), "THREE");
  r = nm("KEPT");
  // A number the store does not hold fails, leaves the caller's record as it was and, unlike
  // reaching an end, sets error().
  EXPECT_FALSE(s.get(9999, r));
  EXPECT_EQ(r, nm("KEPT"));
  EXPECT_FALSE(s.error().empty());
}

TEST_P(SqliteNames, CountKeptAcrossAddDelAndReopen) {
  for (int i = 0; i < 10; ++i) add(nm("N" + std::to_string(i)));
  EXPECT_EQ(s.count(), 10);
  q::NameRec r;
  s.top();
  ASSERT_TRUE(s.next(r));
  ASSERT_TRUE(s.del());
  // No seek is needed after the delete: next() goes on from the gap to N1, which is deleted in its
  // turn. Ten names less two leaves the 8 expected below.
  ASSERT_TRUE(s.next(r));
  ASSERT_TRUE(s.del());
  EXPECT_EQ(s.count(), 8);
  s.close();
  EXPECT_FALSE(s.is_open());
  // A second store has nothing of the first one's memory, so the 8 it reports must come from the
  // file.
  q::SqliteNamesStore other;
  ASSERT_TRUE(other.open(file)) << other.error();
  EXPECT_EQ(other.count(), 8);
  other.close();
  ASSERT_TRUE(s.open(file));
  EXPECT_EQ(s.count(), 8);
  // The count lives in its own table, kept by triggers.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT n FROM names_count", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(st, 0), 8);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_P(NamesTest, ClosedStoreOpensAgainOnUse) {
  add(nm("ONE"));
  s.close();
  EXPECT_FALSE(s.is_open());
  // count() opens the closed store by itself, so a caller need not call open() again after
  // close().
  EXPECT_EQ(s.count(), 1);
  EXPECT_TRUE(s.is_open());
}

TEST_P(NamesTest, BatchCommitAndRollback) {
  add(nm("BEFORE"));
  {
    q::NamesStore::Batch b(s);
    for (int i = 0; i < 100; ++i) add(nm("COMMITTED"));
    // The batch's own connection counts its uncommitted records: 1 before it and 100 within it.
    EXPECT_EQ(s.count(), 101);
    ASSERT_TRUE(b.commit()) << s.error();
    EXPECT_FALSE(b.commit());  // once only
  }
  EXPECT_EQ(s.count(), 101);
  {
    // This batch is never committed, so its destructor undoes it: the count goes from 101 to 151
    // inside the block and back to 101 after it.
    q::NamesStore::Batch b(s);
    for (int i = 0; i < 50; ++i) add(nm("ROLLED BACK"));
    EXPECT_EQ(s.count(), 151);
    // Only one batch at a time.
    q::NamesStore::Batch second(s);
    // The second batch gets no transaction of its own, so its commit() fails. It must not commit
    // the outer one's work either, or the 50 names would survive the block.
    EXPECT_FALSE(second.commit());
  }
  EXPECT_EQ(s.count(), 101);
  s.seek(nm("ROLLED"));
  q::NameRec r;
  // BEFORE and COMMITTED both sort below ROLLED, so any record found here would be one that the
  // rollback had left behind.
  EXPECT_FALSE(s.next(r));
  s.close();
  // Closing first makes count() open the store again, so the figure is the stored one and not one
  // held over from the batch.
  EXPECT_EQ(s.count(), 101);
  // Writes work normally after a rollback.
  add(nm("AFTER"));
  EXPECT_EQ(s.count(), 102);
}

TEST_P(NamesTest, BatchIsOneTransaction) {
  q::NamesStore::Batch b(s);
  add(nm("PENDING"));
  // Another connection sees nothing until the commit.
  auto other = room.open_names();
  EXPECT_EQ(other->count(), 0);
  ASSERT_TRUE(b.commit());
  // The other store was opened before the commit and sees the new name without being opened again.
  EXPECT_EQ(other->count(), 1);
}

// A read run holds one view of the file from its first read to its end: another program
// stores a change meanwhile (the log lets it), which the run sees once it is over. Inside a
// batch it is part of the batch.
TEST_P(NamesTest, ReadRunIsOneReadTransaction) {
  add(nm("ONE"));
  auto other = room.open_names();
  // If the run did hold up writers, the add below would give up after 50 ms and fail the test,
  // instead of sitting out the usual wait.
  other->set_busy_timeout(50);
  q::NameRec r;
  {
    q::NamesStore::ReadRun run(s);
    s.top();
    ASSERT_TRUE(s.next(r)) << s.error();
    EXPECT_TRUE(other->add(nm("TWO"))) << other->error();
    // TWO is already stored by now, yet the run still counts one record and finds nothing after
    // ONE, though TWO sorts behind it.
    EXPECT_EQ(s.count(), 1);
    EXPECT_FALSE(s.next(r));
  }
  EXPECT_EQ(s.count(), 2);
  {
    q::NamesStore::Batch b(s);
    {
      q::NamesStore::ReadRun run(s);
      // A write inside a run is possible here because the run is part of the batch and shares its
      // transaction.
      add(nm("THREE"));
      s.top();
      ASSERT_TRUE(s.next(r));
    }
    // The run has ended but must not have ended the batch with it. Otherwise THREE would not be
    // left to commit here.
    ASSERT_TRUE(b.commit()) << s.error();
  }
  EXPECT_EQ(other->count(), 3);
}

TEST_P(NamesTest, WriteErrorsAreWords) {
  add(nm("ONE"));
  q::NameRec r;
  s.top();
  ASSERT_TRUE(s.next(r));
  // Another connection holds the write lock: a store with a short wait sees it locked.
  {
    // Held to the end of this block. The add after the block succeeds because the lock has been
    // given up by then, even with the short wait still set.
    const auto lock = room.hold_write_lock();
    s.set_busy_timeout(50);  // (normally it waits a few seconds before giving up)
    EXPECT_FALSE(s.add(nm("TWO")));
    EXPECT_EQ(s.error(), "database is locked");
  }
  EXPECT_TRUE(s.add(nm("TWO"))) << s.error();
  // put/del with nothing read.
  auto fresh = room.open_names();
  // put() and del() act on the current record. A store just opened stands on none, so both refuse
  // and say why.
  EXPECT_FALSE(fresh->put(nm("X")));
  EXPECT_FALSE(fresh->error().empty());
  EXPECT_FALSE(fresh->del());
  EXPECT_FALSE(fresh->error().empty());
}

// ---- open() errors -------------------------------------------------------------------------

namespace {
// The tests compare the whole message, so new wording in the store has to be repeated here.
const std::string kNotOurs = "not a QUILLORY names file - run quillory-init to make new data files";
}

TEST(NamesOpen, Missing) {
  TempDir dir;
  q::SqliteNamesStore s;
  EXPECT_FALSE(s.open(dir / "NAMES.DAT"));
  EXPECT_EQ(s.error(), "not found");
  EXPECT_FALSE(fs::exists(dir / "NAMES.DAT"));  // never created
  // A missing directory on the way gives the same words as a missing file.
  EXPECT_FALSE(s.open(dir / "NO" / "NAMES.DAT"));
  EXPECT_EQ(s.error(), "not found");
  EXPECT_FALSE(s.is_open());
}

TEST(NamesOpen, TextFile) {
  TempDir dir;
  write_file(dir / "NAMES.DAT", "Smith,John,1 Main St\r\nJones,Ann,2 High St\r\n");
  q::SqliteNamesStore s;
  EXPECT_FALSE(s.open(dir / "NAMES.DAT"));
  EXPECT_EQ(s.error(), kNotOurs);
  // Larger than a page, too.
  write_file(dir / "BIG.DAT", std::string(10000, 'x'));
  EXPECT_FALSE(s.open(dir / "BIG.DAT"));
  EXPECT_EQ(s.error(), kNotOurs);
}

TEST(NamesOpen, ZeroLength) {
  TempDir dir;
  write_file(dir / "NAMES.DAT", "");
  q::SqliteNamesStore s;
  // SQLite itself takes a file of no bytes for a new, empty database, so the store has to refuse
  // this case on its own account. The size check below shows that nothing was written into it.
  EXPECT_FALSE(s.open(dir / "NAMES.DAT"));
  EXPECT_EQ(s.error(), kNotOurs);
  EXPECT_EQ(fs::file_size(dir / "NAMES.DAT"), 0u);  // left untouched
}

TEST(NamesOpen, OtherSqliteDatabase) {
  TempDir dir;
  // A sound SQLite file with a table of another kind, whose user_version is still SQLite's default
  // of 0.
  sql_exec(dir / "NAMES.DAT", "CREATE TABLE t(x); INSERT INTO t VALUES(1);");
  q::SqliteNamesStore s;
  EXPECT_FALSE(s.open(dir / "NAMES.DAT"));
  EXPECT_EQ(s.error(), kNotOurs);
  // Right user_version, wrong tables.
  sql_exec(dir / "NAMES.DAT", "PRAGMA user_version=1364546097");  // 0x51554E31
  EXPECT_FALSE(s.open(dir / "NAMES.DAT"));
  EXPECT_EQ(s.error(), kNotOurs);
}

TEST(NamesOpen, WrongUserVersion) {
  TempDir dir;
  std::string err;
  ASSERT_TRUE(q::SqliteNamesStore::create(dir / "NAMES.DAT", err));
  // The tables are all as create() made them, so the number alone must be enough to have the file
  // refused.
  sql_exec(dir / "NAMES.DAT", "PRAGMA user_version=7");
  q::SqliteNamesStore s;
  EXPECT_FALSE(s.open(dir / "NAMES.DAT"));
  EXPECT_EQ(s.error(), kNotOurs);
  // A categories file is not a names file, and the other way round.
  ASSERT_TRUE(q::SqliteCatsStore::create(dir / "CATS.DAT", err));
  EXPECT_FALSE(s.open(dir / "CATS.DAT"));
  EXPECT_EQ(s.error(), kNotOurs);
  ASSERT_TRUE(q::SqliteNamesStore::create(dir / "N2.DAT", err));
  q::SqliteCatsStore c;
  EXPECT_FALSE(c.open(dir / "N2.DAT"));
  EXPECT_EQ(c.error(), "not a QUILLORY categories file - run quillory-init to make new data files");
}

TEST(NamesOpen, Truncated) {
  TempDir dir;
  fs::path f = dir / "NAMES.DAT";
  std::string err;
  ASSERT_TRUE(q::SqliteNamesStore::create(f, err));
  {
    // The block ends before the file is measured and copied, so the batch and then the store are
    // gone and nothing is still writing to it.
    q::SqliteNamesStore s;
    ASSERT_TRUE(s.open(f));
    q::NamesStore::Batch b(s);
    for (int i = 0; i < 2000; ++i) {
      q::NameRec r = nm("NAME" + std::to_string(i), "FIRST");
      r.NAM_CMTS = q::pad("some notes to fill pages", 128);
      ASSERT_TRUE(s.add(r));
    }
    ASSERT_TRUE(b.commit());
  }
  auto size = fs::file_size(f);
  // Makes sure that half the file is still well above the 4096 bytes of the second cut, so that
  // the three cuts stay different cases.
  ASSERT_GT(size, 100000u);
  // Half keeps the header and many pages, 4096 bytes keep just the start, and 50 bytes are less
  // than the 100-byte header every SQLite file begins with.
  for (auto cut : {size / 2, uintmax_t(4096), uintmax_t(50)}) {
    fs::path g = dir / ("CUT" + std::to_string(cut) + ".DAT");
    fs::copy_file(f, g);
    fs::resize_file(g, cut);
    q::SqliteNamesStore s;
    EXPECT_FALSE(s.open(g)) << cut;
    // Either wording will do: how much is left decides whether the file is still recognised as a
    // damaged names file or not recognised at all.
    EXPECT_TRUE(s.error() == "file is damaged" || s.error() == kNotOurs) << cut << " " << s.error();
  }
}

TEST(NamesOpen, Directory) {
  TempDir dir;
  fs::create_directory(dir / "NAMES.DAT");
  q::SqliteNamesStore s;
  EXPECT_FALSE(s.open(dir / "NAMES.DAT"));
  EXPECT_EQ(s.error(), "is a directory");
}

TEST(NamesOpen, NoPermission) {
  // Permission bits do not stop root, so the refusals expected below would not occur.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads and writes every file";
  TempDir dir;
  fs::path f = dir / "NAMES.DAT";
  std::string err;
  ASSERT_TRUE(q::SqliteNamesStore::create(f, err));
  q::SqliteNamesStore s;
  ::chmod(f.c_str(), 0);
  EXPECT_FALSE(s.open(f));
  EXPECT_EQ(s.error(), "permission denied");
  ::chmod(f.c_str(), 0444);
  // Reading is allowed now, but the store refuses at open() a file it cannot write, so the user
  // does not learn of it only at the first change.
  EXPECT_FALSE(s.open(f));
  EXPECT_EQ(s.error(), "permission denied (read-only)");
  ::chmod(f.c_str(), 0644);
  // The same object opens the file once it may, so the earlier failures leave nothing behind that
  // gets in the way.
  EXPECT_TRUE(s.open(f)) << s.error();
}

TEST(NamesOpen, NewFilesFollowUmask) {
  TempDir dir;
  // The umask belongs to the whole process. It is put back before the first assertion, since a
  // failure would leave the test and pass 027 on to the ones after it.
  mode_t old = ::umask(027);
  std::string err;
  bool ok = q::SqliteNamesStore::create(dir / "NAMES.DAT", err);
  ::umask(old);
  ASSERT_TRUE(ok) << err;
  struct stat st {};
  ASSERT_EQ(::stat((dir / "NAMES.DAT").c_str(), &st), 0);
  // A new file asks for 0666, and the mask 027 takes away group write and all rights of others,
  // which leaves 0640.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// ---- CATS.DAT ------------------------------------------------------------------------------

namespace {

// The description is padded to 30 so that the record equals the one load() returns for it.
q::CatRec cat(const char* code, const char* desc) {
  q::CatRec c;
  c.CAT_CODE = code;
  c.CAT_DESC = q::pad(desc, 30);
  return c;
}

}  // namespace

TEST(Cats, CreateRefusesAnExistingFile) {
  TempDir dir;
  fs::path f = dir / "CATS.DAT";
  std::string err;
  ASSERT_TRUE(q::SqliteCatsStore::create(f, err)) << err;
  EXPECT_FALSE(q::SqliteCatsStore::create(f, err));
}

// The categories, the same on either engine.
class CatsTest : public ::testing::TestWithParam<q::test::Engine> {
 protected:
  // Declared before the store that is opened from it, and so destroyed after it.
  q::test::StoreRoom room{GetParam()};
  std::unique_ptr<q::CatsStore> store = room.open_cats();
  q::CatsStore& c = *store;
};
INSTANTIATE_TEST_SUITE_P(Engines, CatsTest, ::testing::Values(q::test::Engine::Sqlite, q::test::Engine::Postgres),
                         q::test::engine_name);

TEST_P(CatsTest, LoadAndRewriteInStoredOrder) {
  // Starts with a leftover entry to show that load() replaces what the vector holds and does not
  // append to it.
  std::vector<q::CatRec> got{cat("X", "junk")};
  ASSERT_TRUE(c.load(got));
  EXPECT_TRUE(got.empty());
  // Stored order is the order written, not sorted by the store.
  std::vector<q::CatRec> all{cat("B", "Business"), cat("A", "Family"), cat("\x81", "CP437 code")};
  ASSERT_TRUE(c.rewrite(all)) << c.error();
  ASSERT_TRUE(c.load(got));
  EXPECT_EQ(got, all);
  // One record after three shows that rewrite() replaces the whole table. An empty list, further
  // down, is valid too and empties it.
  std::vector<q::CatRec> fewer{cat("F", "Friends")};
  ASSERT_TRUE(c.rewrite(fewer));
  ASSERT_TRUE(c.load(got));
  EXPECT_EQ(got, fewer);
  ASSERT_TRUE(c.rewrite({}));
  ASSERT_TRUE(c.load(got));
  EXPECT_TRUE(got.empty());
}

TEST_P(CatsTest, ClosedFileOpensAgain) {
  c.close();
  EXPECT_FALSE(c.is_open());
  // rewrite() opens the closed store by itself, and load() does the same below after the second
  // close().
  ASSERT_TRUE(c.rewrite({cat("A", "Alpha")})) << c.error();
  EXPECT_TRUE(c.is_open());
  c.close();
  std::vector<q::CatRec> got;
  ASSERT_TRUE(c.load(got)) << c.error();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], cat("A", "Alpha"));
}

TEST(Cats, FailedRewriteLeavesOldTableWhole) {
  TempDir dir;
  fs::path f = dir / "CATS.DAT";
  std::string err;
  ASSERT_TRUE(q::SqliteCatsStore::create(f, err));
  q::SqliteCatsStore c;
  ASSERT_TRUE(c.open(f));
  std::vector<q::CatRec> old{cat("A", "Alpha"), cat("B", "Beta"), cat("C", "Gamma")};
  ASSERT_TRUE(c.rewrite(old));
  c.close();
  // Make the file refuse one record, part-way through the rewrite (after the delete and
  // two inserts).
  sql_exec(f, "CREATE TRIGGER no_z BEFORE INSERT ON cats WHEN NEW.CAT_CODE = X'5A'"
              " BEGIN SELECT RAISE(ABORT, 'code Z refused'); END");
  // D and E go in before the trigger refuses Z, and F is never reached. The delete and both
  // inserts must then be undone together, so the next load() finds A, B and C.
  EXPECT_FALSE(c.rewrite({cat("D", "Delta"), cat("E", "Epsilon"), cat("Z", "Zeta"), cat("F", "Phi")}));
  // The text raised by the trigger comes through as it stands, with no general wording put in its
  // place.
  EXPECT_EQ(c.error(), "code Z refused");
  std::vector<q::CatRec> got;
  ASSERT_TRUE(c.load(got));
  EXPECT_EQ(got, old);
  // Another connection sees the old table too (nothing half-committed).
  q::SqliteCatsStore other;
  ASSERT_TRUE(other.open(f));
  ASSERT_TRUE(other.load(got));
  EXPECT_EQ(got, old);
  // And the store still works.
  ASSERT_TRUE(c.rewrite({cat("D", "Delta")})) << c.error();
  // The other store stays open across the rewrite and still reads the new table, one record in
  // place of three.
  ASSERT_TRUE(other.load(got));
  ASSERT_EQ(got.size(), 1u);
}

TEST(Cats, OpenErrors) {
  TempDir dir;
  q::SqliteCatsStore c;
  EXPECT_FALSE(c.open(dir / "CATS.DAT"));
  EXPECT_EQ(c.error(), "not found");
  EXPECT_FALSE(fs::exists(dir / "CATS.DAT"));
  std::vector<q::CatRec> got;
  EXPECT_FALSE(c.load(got));  // never opened: nothing to reopen
  write_file(dir / "CATS.DAT", "A,Family\r\n");
  EXPECT_FALSE(c.open(dir / "CATS.DAT"));
  EXPECT_EQ(c.error(), "not a QUILLORY categories file - run quillory-init to make new data files");
  write_file(dir / "ZERO.DAT", "");
  EXPECT_FALSE(c.open(dir / "ZERO.DAT"));
  EXPECT_EQ(c.error(), "not a QUILLORY categories file - run quillory-init to make new data files");
  fs::create_directory(dir / "D.DAT");
  EXPECT_FALSE(c.open(dir / "D.DAT"));
  EXPECT_EQ(c.error(), "is a directory");
}

// ---- errors in words, and a kill in the middle of writing -----------------------------------

TEST(StoreErrors, CodesBecomeWords) {
  EXPECT_EQ(q::sql::error_text(SQLITE_FULL), "disk full");
  EXPECT_EQ(q::sql::error_text(SQLITE_BUSY), "database is locked");
  EXPECT_EQ(q::sql::error_text(SQLITE_LOCKED), "database is locked");
  EXPECT_EQ(q::sql::error_text(SQLITE_READONLY), "permission denied (read-only)");
  EXPECT_EQ(q::sql::error_text(SQLITE_PERM), "permission denied");
  // The second argument is the system's errno. The SQLite code says only that a write failed,
  // ENOSPC tells that the disk is full, and another value such as EIO has its system text
  // appended.
  EXPECT_EQ(q::sql::error_text(SQLITE_IOERR_WRITE, ENOSPC), "disk full");
  EXPECT_EQ(q::sql::error_text(SQLITE_IOERR_WRITE, EIO), "disk I/O error: input/output error");
  EXPECT_EQ(q::sql::error_text(SQLITE_CORRUPT), "file is damaged");
  EXPECT_EQ(q::sql::error_text(SQLITE_NOMEM), "out of memory");
}

TEST(StoreErrors, KillWhileAddingLeavesWholeRecords) {
  TempDir dir;
  fs::path f = dir / "NAMES.DAT";
  std::string err;
  ASSERT_TRUE(q::SqliteNamesStore::create(f, err));
  // The parent has no store of its own open at the fork, as an SQLite connection must not be
  // carried into a child process.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    q::SqliteNamesStore s;
    // _exit() leaves without running the parent's exit handlers or gtest's clean-up in the child.
    // The codes 2, 3 and 4 tell which step failed and appear in the assertion message further
    // down.
    if (!s.open(f)) ::_exit(2);
    for (int i = 0;; ++i) {
      q::NameRec r = nm("NAME" + std::to_string(i), "FIRST");
      r.NAM_CMTS = q::pad(std::string(100, char('a' + i % 26)), 128);
      if (!s.add(r)) ::_exit(3);
      // At 0, 7, 14 and so on the first name is deleted again, so the kill can fall into a delete
      // as well as an add.
      if (i % 7 == 0) {
        s.top();
        q::NameRec x;
        if (!s.next(x) || !s.del()) ::_exit(4);
      }
    }
  }
  ::usleep(300 * 1000);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The child's loop has no end of its own, so an ordinary exit means that a store call failed
  // before the kill.
  ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself: " << WEXITSTATUS(status);
  q::SqliteNamesStore s;
  ASSERT_TRUE(s.open(f)) << s.error();  // a hot journal is rolled back here
  int64_t n = 0;
  q::NameRec r;
  s.top();
  while (s.next(r)) {
    ++n;
    ASSERT_EQ(q::clip(r.NAM_FRST), "FIRST");
  }
  // The count is stored apart from the names, so it must agree with the names actually walked, or
  // a write was half done.
  EXPECT_EQ(s.count(), n);
  EXPECT_GT(n, 0);
  s.close();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // integrity_check returns the single row "ok" when it finds nothing wrong, and otherwise a
  // description of the problem.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// ---- categories and the upgrade of the first layout ------------------------------------------

namespace {

// Returns the first column of the first row as text, so numbers are compared as strings. Without a
// row the answer is "(error)", which makes the caller's comparison fail. The query must give a
// value that is not NULL.
std::string sql_one(const fs::path& p, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(p.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  std::string out = "(error)";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// The ZIP depends on the length of the last name, to mix both kinds: "ZED" has three letters and
// gets a blank one, "ALPHA" has five and gets 83702.
q::NameRec member(const std::string& last, const std::string& cats) {
  q::NameRec r = nm(last, "F", last.size() % 3 ? "83702" : "");
  r.NAM_CATS = q::pad(cats, 8);
  return r;
}

// "id:LAST" of every name the moves reach, forwards or backwards.
V walk_ids(q::NamesStore& s, bool fwd) {
  V out;
  q::NameRec r;
  fwd ? s.top() : s.bottom();
  while (fwd ? s.next(r) : s.prev(r))
    out.push_back(std::to_string(s.pointer()) + ":" + q::clip(r.NAM_LAST));
  // Turned round so that one expected list serves both directions.
  if (!fwd) std::reverse(out.begin(), out.end());
  return out;
}

// The same, of every name, keeping those that carry the code (read in one run, as a job reads).
V filtered(q::NamesStore& s, char code) {
  const char held = s.category();
  // A blank means no category. The walk then passes over every name and tests NAM_CATS itself,
  // which gives an answer that does not depend on the category view being tested. The category
  // held before is set again at the end.
  s.set_category(' ');
  q::NamesStore::ReadRun run(s);
  V out;
  q::NameRec r;
  s.top();
  while (s.next(r))
    if (r.NAM_CATS.find(code) != std::string::npos)
      out.push_back(std::to_string(s.pointer()) + ":" + q::clip(r.NAM_LAST));
  s.set_category(held);
  return out;
}

// The keys the code builds to seek and to place search results are the very bytes the file
// computes in its key columns.
TEST_P(SqliteNames, KeysBuiltInCodeAreTheFilesKeys) {
  // Picked for the edges of the keys: blanks after a name, a last name longer than 17, an empty
  // first name, a ZIP that begins with a blank, one with letters and one of the full ten
  // characters.
  const std::vector<q::NameRec> names = {
      nm("Smith", "John", "82061"), nm("smith  ", "johnny", "82061-0248"),
      nm("Worthington-Smythe-Jones", "Alexander"), nm("O'Brien", "", " 1"),
      nm("van der Berg", "Ann Marie", "zz9"), nm("Lee", "A", "1234567890")};
  for (const q::NameRec& r : names) add(r);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT NAM_NAME_KEY, NAM_ZIP_KEY FROM names ORDER BY id", -1, &st, nullptr),
            SQLITE_OK);
  const auto column = [&](int i) {
    return std::string(static_cast<const char*>(sqlite3_column_blob(st, i)), size_t(sqlite3_column_bytes(st, i)));
  };
  // The query is ordered by id, which is the order of adding, so each step of it belongs to the
  // next record of the list.
  for (const q::NameRec& r : names) {
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(column(0), q::key_of(r, q::Order::Name)) << r.NAM_LAST;
    EXPECT_EQ(column(1), q::key_of(r, q::Order::Zip)) << r.NAM_LAST;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// The keys a file of the first layout stored: the fields blank-padded and upper-cased, the
// ZIP key led by 0 for a blank ZIP and 1 for any other.
std::string first_layout_name_key(const q::NameRec& r) {
  return q::upper(q::pad(r.NAM_LAST, 17) + q::pad(r.NAM_FRST, 5));
}
std::string first_layout_zip_key(const q::NameRec& r) {
  return (q::blank(r.NAM_ZIP) ? "0" : "1") + q::upper(q::pad(r.NAM_ZIP, 10)) + first_layout_name_key(r);
}

// A file of the first layout: every field blank-padded, both keys stored.
void make_first_layout(const fs::path& f, const std::vector<q::NameRec>& names,
                       const std::vector<int64_t>& ids) {
  std::string cols, params;
  // A field has either a text or a date member, and that picks its column type. The columns and
  // their placeholders come from the same pass, so the two cannot get out of step.
  for (const q::NameField& fld : q::kNameFields) {
    cols += std::string(fld.name) + (fld.text ? " BLOB" : " INTEGER") + " NOT NULL, ";
    params += "?, ";
  }
  sql_exec(f, ("CREATE TABLE names(id INTEGER PRIMARY KEY, " + cols +
                "NAM_NAME_KEY BLOB NOT NULL, NAM_ZIP_KEY BLOB NOT NULL);"
                "CREATE INDEX names_name_key ON names(NAM_NAME_KEY);"
                "CREATE INDEX names_zip_key ON names(NAM_ZIP_KEY);"
                "CREATE TABLE names_count(n INTEGER NOT NULL); INSERT INTO names_count VALUES(0);"
                "CREATE TRIGGER names_added AFTER INSERT ON names"
                " BEGIN UPDATE names_count SET n = n + 1; END;"
                "CREATE TRIGGER names_deleted AFTER DELETE ON names"
                " BEGIN UPDATE names_count SET n = n - 1; END;"
                "PRAGMA user_version=1364545073;")  // "QUN1"
               .c_str());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, ("INSERT INTO names VALUES(?, " + params + "?, ?)").c_str(), -1,
                               &st, nullptr),
            SQLITE_OK);
  for (size_t n = 0; n < names.size(); ++n) {
    const q::NameRec& r = names[n];
    // SQLite numbers parameters from 1. The id takes the first, the fields follow in the order of
    // kNameFields, and the two keys take the last two places.
    int i = 1;
    sqlite3_bind_int64(st, i++, ids[n]);
    for (const q::NameField& fld : q::kNameFields)
      fld.text ? q::sql::bind_blob(st, i++, r.*fld.text) : sqlite3_bind_int64(st, i++, r.*fld.date);
    q::sql::bind_blob(st, i++, first_layout_name_key(r));
    q::sql::bind_blob(st, i, first_layout_zip_key(r));
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    // A reset lets the statement run again. It keeps the old bindings, but every parameter is
    // bound anew for the next record.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// A file of the second layout: code page 437 text without its trailing blanks, the keys
// computed by SQLite, the category rows beside the names.
void make_second_layout(const fs::path& f, const std::vector<q::NameRec>& names,
                        const std::vector<int64_t>& ids) {
  std::string typed, cols, params;
  for (const q::NameField& fld : q::kNameFields) {
    typed += std::string(fld.name) + (fld.text ? " BLOB" : " INTEGER") + " NOT NULL, ";
    cols += std::string(", ") + fld.name;
    params += ", ?";
  }
  // char(1) between the parts sorts below any printable character, so a short last name comes
  // before a longer one that begins with it. The leading 0 or 1 of the ZIP key puts blank ZIPs
  // first.
  sql_exec(f, ("CREATE TABLE names(id INTEGER PRIMARY KEY, " + typed +
               "NAM_NAME_KEY AS (coalesce(upper(rtrim(substr(NAM_LAST,1,17))),'') || char(1) || "
               "coalesce(upper(rtrim(substr(NAM_FRST,1,5))),'')) VIRTUAL, NAM_ZIP_KEY AS (CASE WHEN "
               "rtrim(NAM_ZIP)='' THEN '0' ELSE '1' END || upper(rtrim(NAM_ZIP)) || char(1) || "
               "NAM_NAME_KEY) VIRTUAL);"
               "CREATE TABLE cat_id(code BLOB NOT NULL, id INTEGER NOT NULL, PRIMARY KEY(code, id))"
               " WITHOUT ROWID;"
               "CREATE INDEX names_name_key ON names(NAM_NAME_KEY);"
               "CREATE INDEX names_zip_key ON names(NAM_ZIP_KEY);"
               "CREATE TABLE names_count(n INTEGER NOT NULL); INSERT INTO names_count VALUES(0);"
               "CREATE TRIGGER names_added AFTER INSERT ON names"
               " BEGIN UPDATE names_count SET n = n + 1; END;"
               "CREATE TRIGGER names_deleted AFTER DELETE ON names"
               " BEGIN UPDATE names_count SET n = n - 1; END;"
               "CREATE TRIGGER names_cats_changed AFTER UPDATE OF NAM_CATS ON names BEGIN SELECT 1; END;"
               "PRAGMA user_version=1364545074;")  // "QUN2"
                  .c_str());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_stmt* code = nullptr;
  // The columns are named because the two keys are generated by SQLite and cannot be given a value
  // in an INSERT.
  ASSERT_EQ(sqlite3_prepare_v2(db, ("INSERT INTO names(id" + cols + ") VALUES(?" + params + ")").c_str(),
                               -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO cat_id VALUES(?, ?)", -1, &code, nullptr), SQLITE_OK);
  for (size_t n = 0; n < names.size(); ++n) {
    const q::NameRec& r = names[n];
    int i = 1;
    sqlite3_bind_int64(st, i++, ids[n]);
    for (const q::NameField& fld : q::kNameFields)
      fld.text ? q::sql::bind_blob(st, i++, q::clip(r.*fld.text)) : sqlite3_bind_int64(st, i++, r.*fld.date);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_reset(st);
    // One row for each letter: "AZ" gives a row for A and one for Z, both with this name's id. A
    // letter repeated in one record would break the primary key of code and id, so the test data
    // must not do that.
    for (char c : q::clip(r.NAM_CATS)) {
      if (c == ' ') continue;
      q::sql::bind_blob(code, 1, std::string(1, c));
      sqlite3_bind_int64(code, 2, ids[n]);
      ASSERT_EQ(sqlite3_step(code), SQLITE_DONE);
      sqlite3_reset(code);
    }
  }
  sqlite3_finalize(st);
  sqlite3_finalize(code);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Kept as text because sql_one() returns text. The first two must equal the numbers that the two
// makers write as user_version.
constexpr const char* kFirstLayout = "1364545073";
constexpr const char* kSecondLayout = "1364545074";
constexpr const char* kCurrentLayout = "1364545075";

}  // namespace

// A category view reaches exactly the names that carry the code, in the order of the file,
// both ways: a code few names carry (read as a list), a code carried by many (found by a
// walk), one nobody carries; and it stays right as names are added, changed and deleted.
TEST_P(NamesTest, ACategoryViewReachesExactlyItsNames) {
  {
    q::NamesStore::Batch b(s);
    // 7919 and 20050 have no common factor, so i * 7919 % 20050 takes each value below 20050 once,
    // in mixed order: 0, 7919, 15838, 3707 and so on. The first 20010 names carry A and the other
    // 40 carry B.
    for (int i = 0; i < 20050; ++i)
      ASSERT_TRUE(s.add(member("N" + std::to_string(i * 7919 % 20050), i < 20010 ? "A" : "B")));
    for (const char* z : {"ZED", "ALPHA", "Zulu", "MIDDLE", "ALPHA"})
      ASSERT_TRUE(s.add(member(z, "CZ")));
    ASSERT_TRUE(b.commit()) << s.error();
  }
  for (q::Order o : {q::Order::Name, q::Order::Zip}) {
    s.set_order(o);
    for (char code : {'A', 'B', 'Z', 'Q'}) {
      SCOPED_TRACE(std::string("order ") + char('0' + int(o)) + " code " + code);
      // Worked out before the category is set, from a plain walk in the same order, so that it can
      // serve as the yardstick for the view.
      const V want = filtered(s, code);
      s.set_category(code);
      EXPECT_EQ(walk_ids(s, true), want);
      EXPECT_EQ(walk_ids(s, false), want);
      EXPECT_EQ(s.error(), "");
      if (want.size() > 3) {  // a seek lands on the next member; skip counts members only
        q::NameRec r;
        s.top();
        // From top() two steps land on the second member and next() reads the third, which is
        // want[2]. If names outside the category were counted, the walk would stop short of it.
        EXPECT_EQ(s.skip(2), 2);
        ASSERT_TRUE(s.next(r));
        EXPECT_EQ(std::to_string(s.pointer()) + ":" + q::clip(r.NAM_LAST), want[2]);
      }
      s.set_category(' ');
    }
  }
  s.set_order(q::Order::Name);
  s.set_category('Z');
  q::NameRec r;
  s.top();
  ASSERT_TRUE(s.next(r));  // ALPHA: loses Z
  // Without its Z the record leaves the view while the store still stands on it. The next() that
  // follows must go on from that place to the second ALPHA, whose key is the same.
  r.NAM_CATS = q::pad("C", 8);
  ASSERT_TRUE(s.put(r)) << s.error();
  ASSERT_TRUE(s.next(r));  // the second ALPHA: deleted
  ASSERT_TRUE(s.del()) << s.error();
  ASSERT_TRUE(s.add(member("BETA", "Z"))) << s.error();
  ASSERT_TRUE(s.add(member("N17", "AZ"))) << s.error();
  const V want = filtered(s, 'Z');
  // Five names carried Z at first. One lost it and one was deleted, then BETA and the new N17
  // joined, which makes five again.
  EXPECT_EQ(want.size(), 5u);
  EXPECT_EQ(walk_ids(s, true), want);
  // The category rows on file agree too: a view opened afresh reads them.
  s.close();
  s.set_category('Z');
  EXPECT_EQ(walk_ids(s, true), want);
  // Counts the category rows directly in the engine's own table, so that rows left over from the
  // changed and the deleted name would show.
  EXPECT_EQ(GetParam() == q::test::Engine::Sqlite
                ? sql_one(file, "SELECT count(*) FROM cat_id WHERE code=x'5A'")
                : room.database().one("SELECT count(*) FROM quillory_members WHERE code = '\\x5a'"),
            "5");
}

// A names file of the first layout opens: it is upgraded once, keeps every record under its
// number, reads and orders the same, gains its category rows, and shows how far it got.
TEST(NamesUpgrade, AFileOfTheFirstLayoutIsUpgradedOnce) {
  TempDir dir;
  const fs::path f = dir / "NAMES.DAT";
  std::vector<q::NameRec> names = {member("smith", "AB"), member("Smith", " B"), member("", ""),
                                   member("jones", "Z"), member("ADAMS", "A"),
                                   member("OBRIEN-SMYTHE-JONESX", "Z")};
  names[0].NAM_CMTS = q::pad("note with  inner  blanks", 128);
  names[2].NAM_UPDT = 19891231;
  // The gaps are deliberate: an upgrade that numbered the records afresh would fail the get()
  // calls below.
  const std::vector<int64_t> ids = {1, 2, 4, 7, 8, 12};
  make_first_layout(f, names, ids);
  // The expected orders are read from the old file's stored keys before the upgrade, with ties
  // settled by id.
  const std::string by_name = sql_one(f, "SELECT group_concat(id) FROM (SELECT id FROM names ORDER BY NAM_NAME_KEY, id)");
  const std::string by_zip = sql_one(f, "SELECT group_concat(id) FROM (SELECT id FROM names ORDER BY NAM_ZIP_KEY, id)");

  std::vector<int> said;
  q::SqliteNamesStore s;
  ASSERT_TRUE(s.open(f, {}, [&](int p) { said.push_back(p); })) << s.error();
  EXPECT_EQ(sql_one(f, "PRAGMA user_version"), kCurrentLayout);
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.front(), 0);
  EXPECT_EQ(said.back(), 100);
  EXPECT_TRUE(std::is_sorted(said.begin(), said.end()));
  EXPECT_EQ(s.count(), 6);
  for (size_t i = 0; i < names.size(); ++i) {
    q::NameRec r;
    ASSERT_TRUE(s.get(ids[i], r)) << s.error();
    EXPECT_TRUE(r == names[i]) << "record " << ids[i];
  }
  for (auto [o, want] : {std::pair{q::Order::Name, by_name}, std::pair{q::Order::Zip, by_zip}}) {
    s.set_order(o);
    std::string got;
    // Takes the number in front of the colon and joins with commas, the form in which
    // group_concat() gave the expected orders.
    for (const std::string& x : walk_ids(s, true)) got += (got.empty() ? "" : ",") + x.substr(0, x.find(':'));
    EXPECT_EQ(got, want);
  }
  s.set_order(q::Order::Name);
  s.set_category('Z');
  EXPECT_EQ(walk_ids(s, true), (V{"7:jones", "12:OBRIEN-SMYTHE-JONESX"}));
  s.close();
  said.clear();
  ASSERT_TRUE(s.open(f, {}, [&](int p) { said.push_back(p); })) << s.error();
  // The progress function is called only during an upgrade, so silence on the second open means
  // that none took place.
  EXPECT_TRUE(said.empty()) << "upgraded twice";
  EXPECT_EQ(sql_one(f, "PRAGMA integrity_check"), "ok");
}

// Start-up shows the upgrade on one line written over itself, each step once, ended at 100%.
TEST(NamesUpgrade, ProgressIsOneLineBeforeTheScreenStarts) {
  TempDir dir;
  const fs::path f = dir / "NAMES.DAT";
  make_first_layout(f, {member("smith", "AB"), member("jones", "Z")}, {1, 2});
  std::ostringstream out;
  q::SqliteNamesStore s;
  ASSERT_TRUE(s.open(f, {}, q::upgrade_line(out))) << s.error();
  const std::string shown = out.str();
  // The carriage return goes back to the start of the line, so each step is written over the one
  // before it. The only newline comes after 100%.
  EXPECT_TRUE(shown.starts_with("\rUpgrading NAMES.DAT... 0%")) << shown;
  EXPECT_TRUE(shown.ends_with("\rUpgrading NAMES.DAT... 100%\n")) << shown;
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
  EXPECT_EQ(shown.find("100%\rUpgrading NAMES.DAT... 100%"), std::string::npos) << "a step shown twice";
}

// A names file of the second layout, which held code page 437, is turned into UTF-8 once:
// its text reads back in the characters the screen showed, and the names sort as people
// read them, accented initials with their letters.
TEST(NamesUpgrade, AFileOfTheSecondLayoutTurnsIntoUtf8) {
  TempDir dir;
  const fs::path f = dir / "NAMES.DAT";
  // These bytes are code page 437: 8F is Å, 94 is ö and 80 is Ç. The literal is split after \x80
  // because a hex escape runs on through every hex digit, and the e of "elik" would be taken as
  // one.
  std::vector<q::NameRec> names = {member("Davis", "A"), member("\x8Fngstr\x94m", "AZ"),
                                   member("\x80" "elik", "Z"), member("Adams", ""), member("Baker", "A")};
  names[1].NAM_CITY = q::pad("Montr\x82" "al", 18);
  const std::vector<int64_t> ids = {3, 5, 6, 9, 10};
  make_second_layout(f, names, ids);
  std::vector<int> said;
  q::SqliteNamesStore s;
  ASSERT_TRUE(s.open(f, {}, [&](int p) { said.push_back(p); })) << s.error();
  EXPECT_EQ(sql_one(f, "PRAGMA user_version"), kCurrentLayout);
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(), 100);
  EXPECT_EQ(s.count(), 5);
  q::NameRec r;
  ASSERT_TRUE(s.get(5, r)) << s.error();
  EXPECT_EQ(r.NAM_LAST, q::pad("Ångström", 33));
  EXPECT_EQ(r.NAM_CITY, q::pad("Montréal", 18));
  // Read from the column itself, which holds the name in UTF-8 without the blanks that get() pads
  // it with.
  EXPECT_EQ(sql_one(f, "SELECT NAM_LAST FROM names WHERE id = 6"), "Çelik");
  // By byte value Ångström and Çelik would both come after Davis. Here Å sorts among the A's,
  // between Adams and Baker, and Ç among the C's.
  EXPECT_EQ(walk_ids(s, true), (V{"9:Adams", "5:Ångström", "10:Baker", "6:Çelik", "3:Davis"}));
  s.set_category('Z');
  EXPECT_EQ(walk_ids(s, true), (V{"5:Ångström", "6:Çelik"}));
  s.close();
  said.clear();
  ASSERT_TRUE(s.open(f, {}, [&](int p) { said.push_back(p); })) << s.error();
  EXPECT_TRUE(said.empty()) << "upgraded twice";
  EXPECT_EQ(sql_one(f, "PRAGMA integrity_check"), "ok");
}

// A kill at any stage of the upgrade leaves a file that opens: the earlier layout whole while
// the upgrade's transaction is open (upgraded at the next start), the new one after it.
TEST(NamesUpgrade, AKillDuringTheUpgradeLeavesAWholeFile) {
  std::vector<q::NameRec> names;
  std::vector<int64_t> ids;
  for (int i = 0; i < 10000; ++i) {
    // Only 977 different last names for 10000 records, so each occurs about ten times. Every
    // hundredth record, from 0 to 9900, also carries Z, which gives the 100 names expected at the
    // end.
    names.push_back(member("NAME" + std::to_string(i % 977), i % 100 ? "A" : "AZ"));
    ids.push_back(i + 1);
  }
  using Maker = void (*)(const fs::path&, const std::vector<q::NameRec>&, const std::vector<int64_t>&);
  for (auto [make, layout] : {std::pair<Maker, const char*>{make_first_layout, kFirstLayout},
                              std::pair<Maker, const char*>{make_second_layout, kSecondLayout}})
  for (int kill_at : {20, 68, 84, 95}) {
    SCOPED_TRACE(std::string("layout ") + layout + ", killed at " + std::to_string(kill_at) + "%");
    TempDir dir;
    const fs::path f = dir / "NAMES.DAT";
    make(f, names, ids);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      q::SqliteNamesStore s;
      s.open(f, {}, [&](int p) {
        // The child kills itself from the progress call, so the stage does not depend on timing.
        // The test is "at least" because the exact percentage may not be reported. SIGKILL cannot
        // be caught, so no destructor tidies up.
        if (p >= kill_at) ::kill(::getpid(), SIGKILL);
      });
      ::_exit(3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The version number changes together with the data. A kill at 20, 68 or 84 percent falls
    // inside the transaction and the old number is still there, while at 95 percent the new layout
    // is already committed.
    EXPECT_EQ(sql_one(f, "PRAGMA user_version"), kill_at < 95 ? layout : kCurrentLayout);
    q::SqliteNamesStore s;
    // This open finishes what the kill cut short, or finds the file already upgraded. The checks
    // that follow are the same for both.
    ASSERT_TRUE(s.open(f)) << s.error();
    EXPECT_EQ(s.count(), 10000);
    EXPECT_EQ(walk_ids(s, true).size(), 10000u);
    s.set_category('Z');
    EXPECT_EQ(walk_ids(s, true).size(), 100u);
    s.close();
    EXPECT_EQ(sql_one(f, "PRAGMA user_version"), kCurrentLayout);
    EXPECT_EQ(sql_one(f, "PRAGMA integrity_check"), "ok");
  }
}
