// EXPORT.FIL: the line format, the selected names in name order, the failures, and the round
// trip through the import.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/dates.h"
#include "data/text.h"
#include "store/store.h"
#include "exchange/exchange.h"
#include "setup/setup.h"
#include "support/harness.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using test::Rig;

// Checks the export of names to EXPORT.FIL, from the text of one line up to a whole run. A Rig
// supplies a temporary directory, a names file, scripted keys and a screen; a test adds names,
// calls EXPORT, and then looks at the status line, the beeps and the bytes on disk. The last test
// copies the result to a second Rig as its import file and compares the records that arrive. The
// bytes are read in binary, so the CR LF ends are compared as written.
std::string bytes_of(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A line has 15 fields, and each expected line adds up to that: three names given leave
// empties(12), an all-blank line is one empty field and empties(14).
std::string empties(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += ",\"\"";
  return s;
}

// Fills each field with something that could be lost on the way: leading blanks, a comma inside an
// address, and a note that uses the full first 64 characters before its second half begins. The
// update day 4 is a value the import does not keep.
NameRec full_name() {
  NameRec n;
  n.NAM_TITLE = pad("Mrs.", 12);
  n.NAM_FRST = pad("Ann Marie", 20);
  n.NAM_LAST = pad("O'Brien-Smythe", 33);
  n.NAM_ADDR1 = pad("  12 Elm St", 33);
  n.NAM_ADDR2 = pad("Apt, 4", 33);
  n.NAM_ADDR3 = pad("c/o Jones", 33);
  n.NAM_CITY = pad("Springfield", 18);
  n.NAM_ST = "IL";
  n.NAM_ZIP = pad("62701-0001", 10);
  n.NAM_HMPH = pad("(217) 555-1234", 15);
  n.NAM_WKPH = pad("217.555.9876", 15);
  n.NAM_EXT = pad("42", 4);
  n.NAM_SALN = pad("Dear Annie", 20);
  n.NAM_CATS = pad("A F", 8);
  n.NAM_UPDT = 4;
  n.NAM_CMTS = std::string(64, 'x') + pad("second line, with a comma", 64);
  return n;
}

TEST(ExportLine, FieldByField) {
  struct Case {
    const char* what;
    NameRec name;
    std::string line;
  };
  NameRec blank_name;
  NameRec three = test::name("Smith", "John");
  three.NAM_TITLE = pad("Mr.", 12);
  // Quotes have no escape in this format. The first name becomes a blank, Q and a blank, and the
  // last blank is trimmed, leaving " Q"; the last name ends as "Say  Hi" with two blanks inside.
  NameRec quotes = test::name("Say \"Hi\"", "\"Q\"");
  quotes.NAM_CMTS = pad("ends in a quote\"", 128);
  NameRec leading = test::name("  Two blanks");
  leading.NAM_CATS = " A  B   ";
  NameRec widest;
  // Text as wide as its field has no padding to trim, so a full 12 and a full 128 characters must
  // come through uncut.
  widest.NAM_TITLE = std::string(12, 't');
  widest.NAM_CMTS = std::string(128, 'n');
  const Case cases[] = {
      {"all blank", blank_name, "\"\"" + empties(14)},
      {"title, first and last only", three, R"("Mr.","John","Smith")" + empties(12)},
      {"quotes become blanks; a closing one goes with the trailing blanks", quotes,
       R"(""," Q","Say  Hi")" + empties(11) + R"(,"ends in a quote")"},
      {"leading blanks and blanks inside the categories stay", leading,
       R"("","","  Two blanks")" + empties(10) + R"(," A  B","")"},
      {"full fields", widest, "\"" + std::string(12, 't') + "\"" + empties(13) + ",\"" +
                                  std::string(128, 'n') + "\""},
  };
  for (const Case& c : cases) EXPECT_EQ(export_line(c.name), c.line) << c.what;
}

// The same bytes on either engine.
class ExportOn : public ::testing::TestWithParam<test::Engine> {};
INSTANTIATE_TEST_SUITE_P(Engines, ExportOn, ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::engine_name);

TEST_P(ExportOn, WritesTheSelectedNamesInNameOrder) {
  SetupRec set = default_setup();
  // With F as the current category a name is selected if F stands anywhere in its codes: "AF" and
  // "F" are exported, "A" is not.
  set.SET_CAT = "F";
  Rig r(set, GetParam());
  NameRec af = test::name("Zeta", "Al");
  af.NAM_CATS = pad("AF", 8);
  NameRec a = test::name("Alpha", "Bo");
  a.NAM_CATS = pad("A", 8);
  NameRec f = test::name("beta", "Cy");  // name order ignores letter case
  f.NAM_CATS = pad("F", 8);
  // Zeta is added before beta, so the expected order can only come from sorting and not from the
  // order of entry.
  r.add_name(af);
  r.add_name(a);
  r.add_name(f);
  EXPORT(*r.s);
  EXPECT_EQ(clip(r.s->MEM_STATUS), "EXPORT.FIL created");
  EXPECT_EQ(bytes_of(r.dir.path() / "EXPORT.FIL"),
            R"("","Cy","beta")" + empties(10) + R"(,"F","")" "\r\n" +
                R"("","Al","Zeta")" + empties(10) + R"(,"AF","")" "\r\n");
  EXPECT_FALSE(r.files->cats->is_open());  // closed for the run; it opens again when needed
}

TEST(Export, NoSelectedNamesGiveAnEmptyFileThatReplacesTheOldOne) {
  SetupRec set = default_setup();
  set.SET_CAT = "Q";
  Rig r(set);
  r.add_name(test::name("Smith"));
  // The temporary stream closes at the end of this statement, so the old text is on disk before
  // the export starts.
  std::ofstream(r.dir.path() / "EXPORT.FIL") << "an earlier export";
  EXPORT(*r.s);
  EXPECT_EQ(clip(r.s->MEM_STATUS), "EXPORT.FIL created");
  // No selected name is no failure: the status line reports a created file, nothing beeps, and
  // nothing of the old content is left.
  EXPECT_EQ(bytes_of(r.dir.path() / "EXPORT.FIL"), "");
  EXPECT_EQ(r.scr.beeps(), 0);
}

TEST(Export, EscAndYKeepsTheLinesWritten) {
  Rig r;
  for (const char* n : {"Able", "Baker", "Charlie"}) r.add_name(test::name(n));
  // The first Esc is answered with N and the export goes on; the second is answered with Y and
  // ends it after two of the three names. The lines written by then form a complete file, so the
  // status is the usual one.
  r.kb.ahead(K::F5).ahead(K::Esc).type("N").ahead(K::Esc).type("Y");
  EXPORT(*r.s);
  EXPECT_EQ(clip(r.s->MEM_STATUS), "EXPORT.FIL created");
  EXPECT_EQ(bytes_of(r.dir.path() / "EXPORT.FIL"),
            R"("","","Able")" + empties(12) + "\r\n" + R"("","","Baker")" + empties(12) + "\r\n");
}

TEST(Export, AFileThatCannotBeWrittenIsReportedNotCreated) {
  Rig r;
  r.add_name(test::name("Smith"));
  const fs::path file = r.dir.path() / "EXPORT.FIL";

  // A directory of the same name cannot be opened for writing, and the export must leave it where
  // it is.
  fs::create_directory(file);
  EXPORT(*r.s);
  EXPECT_EQ(clip(r.s->MEM_STATUS), "EXPORT.FIL is a directory");
  // The beeps add up over the life of the Rig: one after this failure, two after the next.
  EXPECT_EQ(r.scr.beeps(), 1);
  EXPECT_TRUE(fs::is_directory(file));
  // The name has to be free again before the symbolic link below can take it.
  fs::remove(file);

  // A full disk: every write fails. The file cut short is not left behind.
  fs::create_symlink("/dev/full", file);
  EXPORT(*r.s);
  EXPECT_EQ(clip(r.s->MEM_STATUS), "EXPORT.FIL disk full");
  EXPECT_EQ(r.scr.beeps(), 2);
  // symlink_status looks at the link itself. Plain exists would follow it to the device, which is
  // there whatever the export removed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
}

TEST(Export, ImportingTheExportRecreatesEveryField) {
  Rig from;
  NameRec quoted = test::name("Plain", "\"Quoted\" first");
  quoted.NAM_CATS = pad("b", 8);
  std::vector<NameRec> names = {full_name(), quoted, test::name("Business, Inc.")};
  for (const NameRec& n : names) from.add_name(n);
  EXPORT(*from.s);

  // A second Rig has its own names file, so what is read below can have come only through the
  // copied file.
  Rig to;
  fs::copy_file(from.dir.path() / "EXPORT.FIL", to.dir.path() / "IMPORT.FIL");
  IMPORT(*to.s);
  EXPECT_EQ(clip(to.s->MEM_STATUS), "Import completed");
  std::vector<NameRec> back;
  to.files->names->set_order(Order::Name);
  for (NameRec n; to.files->names->next(n);) back.push_back(n);

  const int32_t today = day_number(2026, 12, 13);
  std::vector<NameRec> want = {names[2], full_name(), quoted};  // name order
  want[2].NAM_FRST = pad(" Quoted  first", 20);                 // its quotes became blanks
  // The line format has no place for the update date, so each imported name is stamped with the
  // day of the import and the 4 in full_name() is gone.
  for (NameRec& n : want) n.NAM_UPDT = today;
  EXPECT_EQ(back, want);
}

}  // namespace
}  // namespace q
