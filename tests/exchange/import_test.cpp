// IMPORT.FIL: the lenient line reader, the field splitter and the import itself.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data/dates.h"
#include "data/text.h"
#include "store/store.h"
#include "exchange/exchange.h"
#include "setup/setup.h"
#include "exchange/import_run.h"
#include "support/harness.h"
#include "store/sqlite_names_store.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using test::Rig;

// Every line the reader gives for the bytes, handed over in chunks of `chunk` bytes.
std::vector<std::string> read_lines(const std::string& bytes, size_t chunk = 4096) {
  // The position lives outside the lambda because the reader calls it again and again for the next
  // chunk. Once it equals the size, substr still accepts it and gives an empty view, which is how
  // the reader learns that the input has ended.
  size_t at = 0;
  ImportLineReader reader([&] {
    std::string_view v = std::string_view(bytes).substr(std::min(at, bytes.size()), chunk);
    at += v.size();
    return v;
  });
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(line)) lines.push_back(line);
  return lines;
}

// Columns are counted from 1 in these cases. In "a\tb\t\tc" the first tab fills up to column 8, b
// lands in column 9, the two tabs fill up to 16 and then 24, and c lands in column 25. In
// "abcdefghij\r\tZ" the tab writes eight blanks over a to h, Z replaces i, and j is left standing.
TEST(ImportLineReader, ReadsLinesLeniently) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // 48 characters over the cap of 1,152, with a second line behind it to show that the dropped
  // text does not run on into the next line.
  const std::string long_line = std::string(1200, 'x') + "\r\nnext";
  const Case cases[] = {
      {"CR LF line ends", "a,b\r\nc\r\n", {"a,b", "c"}},
      {"line feeds alone", "a\nb\n", {"a", "b"}},
      {"no final line end", "a\nb", {"a", "b"}},
      {"final Ctrl-Z is not data", "a\r\nb\r\n\x1a", {"a", "b"}},
      {"Ctrl-Z ends the line and the file", "a\nbc\x1axyz\nmore", {"a", "bc"}},
      {"empty line in the middle", "a\n\nb\n", {"a", "", "b"}},
      {"a lone line end is one empty line", "\n", {""}},
      {"empty file", "", {}},
      {"only Ctrl-Z", "\x1a", {}},
      {"lone CR overwrites from column 1", "abcdef\rXY\n", {"XYcdef"}},
      {"longer text after CR extends", "ab\rWXYZ\n", {"WXYZ"}},
      {"tabs to the next multiple of 8", "a\tb\t\tc\n", {"a       b               c"}},
      {"tab at a multiple of 8 is a full 8", "12345678\tx\n", {"12345678        x"}},
      {"tab after CR counts from column 1", "abcdefghij\r\tZ\n", {"        Zj"}},
      {"over 1,152 characters the rest is dropped", long_line, {std::string(1152, 'x'), "next"}},
      {"a NUL byte is a blank", std::string("a\0b\n", 4), {"a b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_lines(c.bytes), c.lines) << c.what;
    // With chunks of one byte, a CR and its LF, or a Ctrl-Z and the text before it, arrive in
    // separate calls, so the reader has to carry its state from one chunk to the next.
    EXPECT_EQ(read_lines(c.bytes, 1), c.lines) << c.what << " (one byte at a time)";
  }
}

// Only the over-long field loses its text; the fields after it stay.
TEST(ImportLineReader, PastTheCapOnlyTheLongFieldIsCut) {
  const std::string huge(100000, 'L');
  // The two leading commas count towards the 1,152, which leaves room for 1,150 letters. The
  // fields after the long one are kept on top of that, so a returned line can be longer than 1,152
  // characters.
  EXPECT_EQ(read_lines(",," + huge + ",\"1 Elm, Apt 2\",x\r\nnext"),
            (std::vector<std::string>{",," + std::string(1150, 'L') + ",\"1 Elm, Apt 2\",x", "next"}));
  // Here the opening quote takes one more place, leaving 1,149 letters. The closing quote must
  // survive the cut, or the splitter would take the comma and the x as part of the quoted field.
  EXPECT_EQ(read_lines(",,\"" + huge + "\",x\r\n"),
            (std::vector<std::string>{",,\"" + std::string(1149, 'L') + "\",x"}));
  // Separators are kept past the text cap, so a line of nothing but commas needs a limit of its
  // own. This one keeps a hostile length from growing the line without bound.
  EXPECT_EQ(read_lines(std::string(100000, ',')).at(0).size(), ImportLineReader::kMaxKept);
}

TEST(ImportLineReader, ATabNearTheCapStopsAtIt) {
  // The text fills columns 1 to 1150 and the next multiple of 8 is 1152, so the tab yields two
  // blanks and reaches the cap exactly. The y and z then have no room left.
  std::vector<std::string> lines = read_lines(std::string(1150, 'x') + "\tyz\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(1150, 'x') + "  ");
}

// Quotes have their special meaning only when the field starts with one. Elsewhere a lone quote is
// ordinary text, though a doubled one still becomes a single quote.
TEST(ImportFields, SplitsQuotedAndUnquotedFields) {
  struct Case {
    const char* what;
    std::string line;
    std::vector<std::string> first;  // the leading fields; the rest must be empty
  };
  const Case cases[] = {
      {"quoted", R"("Mr.","John","Smith")", {"Mr.", "John", "Smith"}},
      {"unquoted commas", "Mr.,John,Smith,12 Elm St", {"Mr.", "John", "Smith", "12 Elm St"}},
      {"blanks around commas stay", " a , b ", {" a ", " b "}},
      {"doubled quote in a quoted field", R"("say ""hi""",x)", {R"(say "hi")", "x"}},
      {"doubled quote in an unquoted field", R"(ab""c,d)", {R"(ab"c)", "d"}},
      {"a single quote inside an unquoted field stays", R"(O"Brien,x)", {R"(O"Brien)", "x"}},
      {"text after the closing quote is dropped", R"("ab"cd,e)", {"ab", "e"}},
      {"quoted comma", R"("Smith, Jones & Co",x)", {"Smith, Jones & Co", "x"}},
      {"unterminated quote runs to the end", R"("abc,def,ghi)", {"abc,def,ghi"}},
      {"empty quotes", R"("","",x)", {"", "", "x"}},
      {"empty line", "", {}},
      {"trailing comma", "a,", {"a", ""}},
  };
  for (const Case& c : cases) {
    ExchangeFields f;
    split_fields(c.line, f);
    // The loop runs over the full set of fields and not just the listed ones, so a splitter that
    // spills text into a later field fails too. It also means that "a," and "a" would give the
    // same result.
    for (size_t i = 0; i < kExchangeFields; ++i)
      EXPECT_EQ(f[i], i < c.first.size() ? c.first[i] : "") << c.what << ", field " << i + 1;
  }
}

TEST(ImportFields, FieldsBeyondTheFifteenthAreIgnoredAndEachIsCutAt255) {
  std::string line;
  // Builds "1,2,...,17," so that a field's text is its own number. The fifteenth field must be
  // just "15", not "15" with the rest of the line attached.
  for (int i = 1; i <= 17; ++i) line += std::to_string(i) + ",";
  ExchangeFields f;
  split_fields(line, f);
  EXPECT_EQ(f[14], "15");

  ExchangeFields g;
  // One quoted and one unquoted field, both over-long. Finding z in the third field shows that the
  // text cut off is consumed up to the comma and does not shift the fields behind it.
  split_fields("\"" + std::string(300, 'q') + "\"," + std::string(300, 'u') + ",z", g);
  EXPECT_EQ(g[0], std::string(255, 'q'));
  EXPECT_EQ(g[1], std::string(255, 'u'));
  EXPECT_EQ(g[2], "z");
}

// ---- the import ----------------------------------------------------------------------------

void write_file(const fs::path& p, const std::string& bytes) {
  // Opening the stream this way also empties a file left by an earlier import, so a test can call
  // import several times on one rig. The stream is flushed and closed when the function returns,
  // before the import reads the file.
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

// Every name on file in name order.
std::vector<NameRec> names_on_file(NamesStore& names) {
  std::vector<NameRec> out;
  // Choosing the order must come before the first next: it starts the walk at the first name
  // again, wherever an import or an earlier call left off. Tests that call this twice in a row
  // rely on it.
  names.set_order(Order::Name);
  NameRec n;
  while (names.next(n)) out.push_back(n);
  return out;
}
std::vector<NameRec> names_on_file(Rig& r) { return names_on_file(*r.files->names); }

// Returns the status line without its padding, so that tests can compare it with plain text. Names
// from earlier calls on the same rig stay on file.
std::string import(Rig& r, const std::string& bytes) {
  write_file(r.dir.path() / "IMPORT.FIL", bytes);
  IMPORT(*r.s);
  return clip(r.s->MEM_STATUS);
}


// The same names on file on either engine.
class ImportOn : public ::testing::TestWithParam<test::Engine> {};
// The tests written with TEST_P run once for each engine listed here and pass GetParam() to the
// Rig. The plain TEST cases take the Rig's default.
INSTANTIATE_TEST_SUITE_P(Engines, ImportOn, ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::engine_name);

TEST_P(ImportOn, FillsEveryFieldCutToItsWidth) {
  Rig r(GetParam());
  // The pieces are raw strings so that the quotes need no escapes. The line end has to be an
  // ordinary literal, since a raw string would keep the backslashes as text.
  const std::string line =
      R"("Dr.","Johnathan Christopher Q","Smith","1 Elm","Apt 2","Box 3","Springfield","IL",)"
      R"("62701","555-1234","555-9876","12","Dear John","ab c","Likes ""tea"")" "\r\n";
  EXPECT_EQ(import(r, line), "Import completed");
  auto names = names_on_file(r);
  ASSERT_EQ(names.size(), 1u);
  // Whole records are compared below, so a field left out here would have to match its default.
  // Text fields are stored at full width with trailing blanks, hence the padding.
  NameRec want;
  want.NAM_TITLE = pad("Dr.", 12);
  want.NAM_FRST = "Johnathan Christophe";  // cut to 20
  want.NAM_LAST = pad("Smith", 33);
  want.NAM_ADDR1 = pad("1 Elm", 33);
  want.NAM_ADDR2 = pad("Apt 2", 33);
  want.NAM_ADDR3 = pad("Box 3", 33);
  want.NAM_CITY = pad("Springfield", 18);
  want.NAM_ST = "IL";
  want.NAM_ZIP = pad("62701", 10);
  want.NAM_HMPH = pad("555-1234", 15);
  want.NAM_WKPH = pad("555-9876", 15);
  want.NAM_EXT = pad("12", 4);
  want.NAM_SALN = pad("Dear John", 20);
  want.NAM_CATS = pad("ab c", 8);  // taken as it comes: no check, no capitals
  want.NAM_UPDT = day_number(2026, 12, 13);  // the rig's clock
  want.NAM_CMTS = pad("Likes \"tea\"", 128);
  EXPECT_EQ(names[0], want);
}

TEST(Import, LinesOfManyShapes) {
  struct Case {
    const char* what;
    std::string file;
    std::string status;
    std::vector<std::string> last;  // clipped last names on file, in name order
  };
  const std::string note = std::string(128, 'n');
  // Lines are split before quotes are looked at, so a quoted field cannot run over a line end: the
  // unterminated "Smith loses only its CR LF. The string with a NUL byte is given its length, 7,
  // because it would otherwise end at the NUL.
  const Case cases[] = {
      {"three fields only", "\"Mr.\",\"John\",\"Smith\"\r\n", "Import completed", {"Smith"}},
      {"unquoted fields", "Mr.,John,Smith\r\nMs.,Ann,Brown\r\n", "Import completed", {"Brown", "Smith"}},
      {"a last name with a comma must be quoted", ",,\"Smith, Jones & Co\"\n", "Import completed",
       {"Smith, Jones & Co"}},
      {"no final line end", "a,b,One\r\na,b,Two", "Import completed", {"One", "Two"}},
      {"final Ctrl-Z", "a,b,One\r\n\x1a", "Import completed", {"One"}},
      {"empty line in the middle is skipped", "a,b,One\r\n\r\na,b,Two\r\n",
       "Skipped 1 blank Last names", {"One", "Two"}},
      {"unterminated quote", "\"Mr.\",\"John\",\"Smith\r\n", "Import completed", {"Smith"}},
      {"a line of 100,000 characters", ",," + std::string(100000, 'L') + "\r\n,,Next\r\n",
       "Import completed", {std::string(33, 'L'), "Next"}},
      {"NUL bytes are blanks", std::string(",,A\0B\r\n", 7), "Import completed", {"A B"}},
  };
  for (const Case& c : cases) {
    // A new rig for each case, so that names from the case before do not show up in the list.
    Rig r;
    EXPECT_EQ(import(r, c.file), c.status) << c.what;
    std::vector<std::string> got;
    for (const NameRec& n : names_on_file(r)) got.push_back(clip(n.NAM_LAST));
    EXPECT_EQ(got, c.last) << c.what;
  }
  Rig r;
  {
    Rig long_line;  // only the long field is cut
    import(long_line, ",," + std::string(100000, 'L') + ",1 Elm,,,Springfield,IL,62701\r\n");
    // The 100,000 letters are the last name, and the address and ZIP come after them on the same
    // line. Both must still reach their own fields in the record.
    EXPECT_EQ(clip(names_on_file(long_line).at(0).NAM_ADDR1), "1 Elm");
    EXPECT_EQ(clip(names_on_file(long_line).at(0).NAM_ZIP), "62701");
  }
  import(r, ",,Notes,,,,,,,,,,,,\"" + note + "more\"\r\n");
  // The field held 132 characters, the note and "more", and is cut to 128. It fills the width
  // exactly, so no padding or clipping is needed to compare it.
  EXPECT_EQ(names_on_file(r).at(0).NAM_CMTS, note);
}

TEST(Import, TheCurrentCategoryOverridesTheFile) {
  SetupRec set = default_setup();
  // Set before the rig is built, because the rig takes the setup in its constructor. Both a line
  // with its own category and a line without one must end up with F.
  set.SET_CAT = "F";
  Rig r(set);
  import(r, ",,One,,,,,,,,,,,AB,\r\n,,Two\r\n");
  for (const NameRec& n : names_on_file(r)) EXPECT_EQ(n.NAM_CATS, "F       ");
}

TEST(Import, SkippedLinesAreCountedPerImport) {
  Rig r;
  // A last name counts as blank when it is empty, when it is quoted blanks, or when the line has
  // too few fields to reach it, as in the "a,b" of the next import.
  EXPECT_EQ(import(r, ",,\r\nMr.,John,Smith\r\n\"\",\"\",\"   \"\r\n"), "Skipped 2 blank Last names");
  EXPECT_EQ(import(r, "a,b\r\n"), "Skipped 1 blank Last names");
  EXPECT_EQ(import(r, "a,b,C\r\n"), "Import completed");
  EXPECT_EQ(names_on_file(r).size(), 2u);
}

// A name identical to one on file (the date of its last update aside) is not added again;
// one repeated within the file is, as are names that differ in any field.
TEST_P(ImportOn, ANameAlreadyOnFileIsSkippedAndCounted) {
  Rig r(GetParam());
  EXPECT_EQ(import(r, ",,One\r\nMr.,John,Smith,1 Elm\r\n"), "Import completed");
  // The first two lines match names on file and are counted. Both copies of Two go in, since
  // neither was there when the import began, and the second Smith differs in its address.
  EXPECT_EQ(import(r, "Mr.,John,Smith,1 Elm\r\n,,One\r\n,,Two\r\n,,Two\r\nMr.,John,Smith,2 Elm\r\n"),
            "Import completed, 2 on file");
  std::vector<std::string> got;
  for (const NameRec& n : names_on_file(r)) got.push_back(clip(n.NAM_LAST) + " " + clip(n.NAM_ADDR1));
  // A name without an address leaves the joining blank at its end, hence "One " and "Two ".
  EXPECT_EQ(got, (std::vector<std::string>{"One ", "Smith 1 Elm", "Smith 2 Elm", "Two ", "Two "}));
  const std::string vcard = "BEGIN:VCARD\r\nFN:Ann Able\r\nEND:VCARD\r\n";
  // The same IMPORT.FIL is taken as vCard by its content, and the status then gives the number of
  // names imported. In the next import both copies match the one on file, so both are counted.
  EXPECT_EQ(import(r, vcard), "1 names imported");
  EXPECT_EQ(import(r, vcard + vcard), "0 names imported, 2 on file");
}

TEST(Import, AFileThatCannotBeReadBeepsAndAddsNothing) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string status;
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, "IMPORT.FIL not found"},
      {"empty", [](const fs::path& p) { write_file(p, ""); }, "IMPORT.FIL is empty"},
      {"only Ctrl-Z", [](const fs::path& p) { write_file(p, "\x1a,,Smith\r\n"); }, "IMPORT.FIL is empty"},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "IMPORT.FIL is a directory"},
      // A pipe nobody writes to and a device never end: refused before anything waits on them.
      {"a pipe", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, "IMPORT.FIL not a regular file"},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "IMPORT.FIL not a regular file"},
  };
  for (const Case& c : cases) {
    Rig r;
    c.make(r.dir.path() / "IMPORT.FIL");
    // An older message is put in the status first, so the check below proves that the import
    // replaced it and did not merely leave it empty or untouched.
    r.s->MEM_STATUS = pad("EXPORT.FIL created", 30);
    IMPORT(*r.s);
    EXPECT_EQ(clip(r.s->MEM_STATUS), c.status) << c.what;
    EXPECT_EQ(r.scr.beeps(), 1) << c.what;
    EXPECT_EQ(r.files->names->count(), 0) << c.what;
  }
}

TEST(Import, BinaryJunkIsRefusedAndTheFileStaysWhole) {
  Rig r;
  std::string junk;
  // A small generator with a fixed start value, so the junk is the same on each run. The
  // arithmetic wraps at 32 bits, and the top byte is used because the low bits of such a generator
  // repeat after short cycles.
  uint32_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245u + 12345u;
    junk += char(x >> 24);
  }
  EXPECT_EQ(import(r, junk), "IMPORT.FIL is not text");
  EXPECT_EQ(r.scr.beeps(), 1);
  EXPECT_EQ(r.files->names->count(), 0);
  // The file is whole: SQLite's own check finds nothing wrong.
  r.files->names->close();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((r.dir.path() / "NAMES.DAT").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST(Import, EscAndYStopsAndKeepsTheNamesTakenSoFar) {
  Rig r;
  write_file(r.dir.path() / "IMPORT.FIL", ",,\r\n,,One\r\n,,Two\r\n,,Three\r\n");
  // The quit check runs before each line: the Esc typed during the third line stops it.
  r.kb.ahead(K::F5).ahead(K::F5).ahead(K::Esc).type("Y");
  IMPORT(*r.s);
  // The two F5 keys are used up by the checks before the blank line and before One, and Esc meets
  // the check before Two. So one line was skipped and one name stored, and the status still
  // reports the skip.
  EXPECT_EQ(clip(r.s->MEM_STATUS), "Skipped 1 blank Last names");
  EXPECT_EQ(names_on_file(r).size(), 1u);

  Rig r2;
  write_file(r2.dir.path() / "IMPORT.FIL", ",,One\r\n,,Two\r\n");
  r2.kb.ahead(K::Esc).type("Y");
  IMPORT(*r2.s);
  // Stopped before the first line, the import has nothing to report, and the status is left blank.
  EXPECT_EQ(clip(r2.s->MEM_STATUS), "");
  EXPECT_EQ(r2.files->names->count(), 0);
}

TEST(Import, EscIsLookedForWhileOneEndlessLineIsRead) {
  Rig r;
  // Text, then a terabyte of NUL bytes without a line end, taking no room on the disk.
  const fs::path file = r.dir.path() / "IMPORT.FIL";
  write_file(file, std::string(kDetectBytes, 'x'));
  // Growing the file adds zero bytes, which read as blanks and never end the line. The cast
  // matters: shifting a plain int by 40 bits is undefined.
  fs::resize_file(file, uintmax_t(1) << 40);
  r.kb.ahead(K::Esc).type("Y");
  IMPORT(*r.s);
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(clip(r.s->MEM_STATUS), "");
  EXPECT_EQ(r.files->names->count(), 0);
}

// Makes the store refuse every name once `kept` are on file, taking back the group being
// written, as a full disk does.
void fill_disk_after(Rig& r, int kept) {
  // The trigger is added through a second connection while the store is closed. It is saved in the
  // database file itself, so the store meets it after it is opened again below.
  r.files->names->close();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((r.dir.path() / "NAMES.DAT").c_str(), &db), SQLITE_OK);
  // RAISE(ROLLBACK) undoes the whole open transaction, where ABORT would undo only the one insert.
  // The trigger runs before the insert, so with `kept` names on file the next one is the first to
  // be refused.
  const std::string sql = "CREATE TRIGGER full BEFORE INSERT ON names WHEN (SELECT count(*) FROM names) >= " +
                          std::to_string(kept) + " BEGIN SELECT RAISE(ROLLBACK, 'disk full'); END;";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  auto& names = dynamic_cast<SqliteNamesStore&>(*r.files->names);
  ASSERT_TRUE(names.open(r.dir.path() / "NAMES.DAT")) << names.error();
}

TEST(Import, AFullDiskKeepsTheNamesStoredBeforeItAndSaysHowMany) {
  Rig r;
  r.add_name(test::name("Already"));
  // The limit counts the name already on file, so 151 leaves room for 150 from the import. The
  // screen, the status and the names on file must all agree on that number.
  fill_disk_after(r, 151);
  std::string file;
  // Numbers from 1000 to 1399 have four digits throughout, so name order is the same as file order
  // and the checks by index below hold.
  for (int i = 0; i < 400; ++i) file += ",,Name" + std::to_string(1000 + i) + "\r\n";
  write_file(r.dir.path() / "IMPORT.FIL", file);
  // The check is queued ahead of the key that dismisses the message, so it sees the screen while
  // the message is still up.
  r.kb.check([&] {
        EXPECT_NE(r.dump().find("Names imported                           150"), std::string::npos) << r.dump();
        EXPECT_NE(r.dump().find("Stopped: disk full"), std::string::npos);
        EXPECT_NE(r.dump().find("The rest of IMPORT.FIL was not imported."), std::string::npos);
      })
      .type(" ");
  IMPORT(*r.s);
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(clip(r.s->MEM_STATUS), "disk full: only 150 imported");
  const std::vector<NameRec> names = names_on_file(r);
  ASSERT_EQ(names.size(), 151u);
  EXPECT_EQ(clip(names[0].NAM_LAST), "Already");
  EXPECT_EQ(clip(names[1].NAM_LAST), "Name1000");
  EXPECT_EQ(clip(names[150].NAM_LAST), "Name1149");  // the first 150 of the file, in order
}

TEST(Import, ANamesFileThatCannotBeWrittenEndsTheImportWithItsError) {
  Rig r;
  // SQLite keeps retrying a locked file for the length of this timeout, here 10 milliseconds,
  // before it reports an error. A long one would only make the test wait.
  r.files->names->set_busy_timeout(10);
  sqlite3* other = nullptr;  // another program holding the file
  ASSERT_EQ(sqlite3_open((r.dir.path() / "NAMES.DAT").c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock at once. A plain BEGIN would take none until its first
  // statement, and the import would get through.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(import(r, ",,One\r\n,,Two\r\n"), "database is locked");
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(r.files->names->count(), 0);
}

// A keyboard that kills its own process at the n-th quit check: a power cut in mid-import.
class KillAtPoll : public Keyboard {
 public:
  // Checks are counted from 1, so n must be at least 1: the counter is lowered before it is
  // compared, and starting from 0 it would pass zero without a match.
  explicit KillAtPoll(long n) : left_(n) {}
  Key get() override { return key(K::None); }
  bool key_waiting() override {
    // SIGKILL cannot be caught, so no destructor runs and no transaction is closed in an orderly
    // way. What is on disk at that moment is what the next open finds.
    if (--left_ == 0) ::kill(::getpid(), SIGKILL);
    return false;
  }
 private:
  long left_;
};

// Runs the import in a child process whose keyboard kills it at the n-th quit check.
void import_killed_at_poll(const fs::path& dir, long n, const std::function<void(Session&)>& import) {
  // The child opens the data files itself, because an SQLite connection must not be carried across
  // a fork. Callers therefore close theirs before they call this.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    DataFiles d;
    // _exit leaves at once, without running the exit handlers or the remaining tests inherited
    // from the parent. The codes 2 and 3 tell a failed open from an import that ran to its end.
    if (open_data(d, dir)) ::_exit(2);
    Screen scr;
    KillAtPoll kb(n);
    test::FixedClock clock;
    Help help;
    SystemPrintDevices print;
    LinuxSerialPorts serial(dir);
    auto s = open_session(d, {scr, kb, clock, help, print, serial}, dir);
    import(*s);
    ::_exit(3);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Only death by SIGKILL counts. If the import finished before the n-th check, the child would
  // exit normally and the names on file would prove nothing about a kill.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

TEST(Import, AKilledImportLeavesTheCompletedGroupsOnFile) {
  test::TempDir dir;
  test::make_data_files(dir.path());
  std::string file;
  for (int i = 0; i < kImportGroup + 50; ++i) file += ",,Name" + std::to_string(i) + "\r\n";
  write_file(dir.path() / "IMPORT.FIL", file);
  // The kill comes some 20 lines into the second group, with lines still to go. The first group is
  // committed by then and the second is not.
  import_killed_at_poll(dir.path(), kImportGroup + 20, [](Session& s) { IMPORT(s); });

  SqliteNamesStore names;
  // Opening the file after the kill is part of the test: SQLite drops the unfinished transaction
  // here, which leaves exactly one group.
  ASSERT_TRUE(names.open(dir.path() / "NAMES.DAT")) << names.error();
  EXPECT_EQ(names.count(), kImportGroup);
  EXPECT_EQ(long(names_on_file(names).size()), kImportGroup);
}

// Into a file that already holds names, a group is as large as the file was when it began,
// in whole multiples of the smallest group: with 250 names on file and groups of at least
// 100, the first group is 200 lines and the second 400; a kill in the second keeps the first.
TEST(Import, AGroupIsAsLargeAsTheFileWasWhenItBegan) {
  test::TempDir dir;
  test::make_data_files(dir.path());
  std::vector<std::string> expected;
  {
    // The inner block closes the store before the fork below, and the names are on file when the
    // child's import begins.
    DataFiles files;
    ASSERT_FALSE(open_data(files, dir.path()).has_value());
    for (int i = 1; i <= 250; ++i) {
      expected.push_back(test::numbered("KEPT", i));
      ASSERT_TRUE(files.names->add(test::name(expected.back())));
    }
  }
  std::string file;
  for (int i = 1; i <= 1000; ++i) file += ",," + test::numbered("NEW", i) + "\r\n";
  write_file(dir.path() / "IMPORT.FIL", file);
  import_killed_at_poll(dir.path(), 500, [&](Session& s) {
    import_names(s, dir.path() / "IMPORT.FIL", "IMPORT.FIL", 100);
  });

  // Only the first 200 new names are expected: 250 + 200 = 450. They can be appended to the list
  // because KEPT sorts before NEW.
  for (int i = 1; i <= 200; ++i) expected.push_back(test::numbered("NEW", i));
  SqliteNamesStore names;
  ASSERT_TRUE(names.open(dir.path() / "NAMES.DAT")) << names.error();
  EXPECT_EQ(names.count(), 450);
  std::vector<std::string> got;
  for (const NameRec& n : names_on_file(names)) got.push_back(clip(n.NAM_LAST));
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace q
