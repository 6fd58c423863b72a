// The import of files of every kind it reads, through to the names file: vCard, tables with a
// header row, the 15-field layout in UTF-8 or with CR line ends; category words; what the
// status line and the summary window say; EXPORT.VCF read back.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/dates.h"
#include "data/text.h"
#include "store/store.h"
#include "exchange/exchange.h"
#include "setup/setup.h"
#include "exchange/import_run.h"
#include "exchange/imported_names.h"
#include "support/harness.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using test::Rig;

// Imports whole files of several kinds into a names file and checks the stored records, the tally,
// the categories, the status line and the summary window. Most tests write IMPORT.FIL into a Rig's
// directory and call import_names, which returns the tally without a dialogue; those about the
// status line or the window call IMPORT and script the keys it waits for. The stored names are
// then read back in name order, so expected lists are sorted by last name and not by their place
// in the file. The last tests export names, import the result into an empty Rig and compare.
void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

// Every name on file in name order, described field by field.
std::vector<std::string> names_on_file(Rig& r) {
  std::vector<std::string> out;
  r.files->names->set_order(Order::Name);
  // Just the record inside n is filled by the loop; its word and code lists stay empty, so the
  // description shows what is stored and nothing else.
  ImportedName n;
  while (r.files->names->next(n.rec)) out.push_back(test::describe(n));
  return out;
}

// Writing the file again replaces an earlier one, so a test may call this with any bytes it likes.
// It goes past IMPORT and its status line, and the result to check is the returned tally.
ImportTally import_bytes(Rig& r, const std::string& bytes) {
  write_file(r.dir.path() / "IMPORT.FIL", bytes);
  return import_names(*r.s, r.dir.path() / "IMPORT.FIL", "IMPORT.FIL");
}

// The categories on file: "A Family" for each.
std::vector<std::string> categories_on_file(Rig& r) {
  std::vector<CatRec> table;
  // A failed load is recorded with the store's own message but does not end the test; the caller
  // then compares against whatever was loaded.
  EXPECT_TRUE(r.files->cats->load(table)) << r.files->cats->error();
  std::vector<std::string> out;
  for (const CatRec& c : table) out.push_back(c.CAT_CODE + " " + clip(c.CAT_DESC));
  return out;
}


TEST(ImportKinds, FixturesLandInTheNamesFile) {
  struct Case {
    const char* file;
    ImportFormat format;
    std::vector<std::string> names;  // in name order
    long cut, skipped;
  };
  // None of the fixture names brings an update date that is kept, so each is stamped with the day
  // of the import. The clock is fixed, which keeps the expected text the same on any day.
  const std::string today = std::to_string(day_number(2026, 12, 13));  // the rig's clock
  // An address abroad is rearranged: in the first file the postal code and city go to the third
  // address line and the country, in capitals, to the ZIP field. The counts after the names are
  // those cut to fit and those skipped for want of anything to file them under, so a name can be
  // imported and still count as cut.
  const Case cases[] = {
      {"outlook_21.vcf", ImportFormat::Vcard,
       {"TITLE Dr. | FRST Jürgen | LAST Müller | ADDR1 Fabrikat GmbH | ADDR2 Straße des 17. Juni 1 "
        "| ADDR3 Gebäude B, 10623 Berlin | ZIP GERMANY | HMPH (030) 765 4321 "
        "| WKPH +49 30 1234567 | CATS A | UPDT " + today +
        " | CMTS Kennt uns seit 1998 – bitte über Herrn Schmidt."},
       1, 0},
      {"iphone_30.vcf", ImportFormat::Vcard,
       {"LAST Acme Hardware | ADDR1 42 Main St | ADDR2 Suite 200 | CITY Springfield | ST IL "
        "| ZIP 62701 | WKPH 555-0100 | UPDT " + today,
        "TITLE Mr. | FRST Johnny Q. | LAST Appleseed | ADDR1 1 Infinite Loop | ADDR2 Building 2 "
        "| CITY Cupertino | ST CA | ZIP 95014 | HMPH (408) 555-0145 | WKPH (408) 555-0199 "
        "| EXT 42 | CATS BC | UPDT " + today + " | CMTS Met at the spring fair. Prefers calls "
        "after 6 pm, never on Sundays; leave a message.",
        "LAST Mom | HMPH 555-0111 | UPDT " + today},
       1, 1},
      {"google_contacts.csv", ImportFormat::HeaderCsv,
       {"FRST Ana María | LAST García | ADDR1 12 Oak Ave | ADDR2 Apt 3 | CITY Santa Fe | ST NM "
        "| ZIP 87501 | HMPH +1 505-555-0147 | WKPH +1 505-555-0190 | CATS BC | UPDT " + today +
        " | CMTS Call before 9",
        "LAST Grün & Söhne | WKPH 555-0123 | UPDT " + today},
       1, 1},
      {"outlook.csv", ImportFormat::HeaderCsv,
       {"FRST Tom | LAST Lee | ADDR1 9 Elm St | CITY Springfield | ST IL | ZIP 62704 "
        "| HMPH 217-555-0102 | UPDT " + today,
        "TITLE Mrs. | FRST Françoise | LAST O'Connor-Müller | ADDR1 Blue Harbor Shipping "
        "| ADDR2 400 Pier Rd | CITY Baltimore | ST MD | ZIP 21230 | HMPH (410) 555-0166 "
        "| WKPH (410) 555-0150 | EXT 7 | CATS BC | UPDT " + today +
        " | CMTS Prefers \"Fran\". Second line."},
       0, 0},
  };
  for (const Case& c : cases) {
    // Names and added categories stay in a Rig's files, so each fixture starts with its own;
    // otherwise the codes B and C would already be taken by the file before.
    Rig r;
    // With A in use, words that match no description get the next free letters, which is why other
    // fixtures show the categories BC.
    r.add_category('A', "business");  // a word matches whatever its case
    const ImportTally t = import_bytes(r, test::fixture(c.file));
    EXPECT_EQ(t.format, c.format) << c.file;
    EXPECT_EQ(t.failure, "") << c.file;
    EXPECT_EQ(names_on_file(r), c.names) << c.file;
    EXPECT_EQ(t.imported, long(c.names.size())) << c.file;
    EXPECT_EQ(t.cut, c.cut) << c.file;
    EXPECT_EQ(t.skipped, c.skipped) << c.file;
    // The status line gives the number imported and leaves out the cut and skipped ones.
    EXPECT_EQ(import_status(t), std::to_string(c.names.size()) + " names imported") << c.file;
  }
}

TEST(ImportKinds, CharactersAndLineEndsOfALayoutFile) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> last;  // as stored
    bool utf8;
  };
  // The two leading commas put the text into the third field, the last name. For "Xmith" the CR
  // returns to the start of the line and ",,X" overwrites as many characters of ",,Smith". Some
  // literals are split after a hex escape because the next letter, such as the d in Łódź, is
  // itself a hex digit and would be taken into the escape.
  const Case cases[] = {
      {"UTF-8 with accents", ",,Caf\xC3\xA9\r\n,,\xC5\x81\xC3\xB3" "d\xC5\xBA\r\n,,\xC5\x92uvre\r\n",
       {"Café", "Łódź", "Œuvre"}, true},
      {"code page 437 turns into UTF-8", ",,Caf\x82\r\n,,\x8E" "ber\r\n", {"Äber", "Café"}, false},
      {"UTF-8 without a character above ASCII is the same either way", ",,Plain\r\n",
       {"Plain"}, false},
      {"CR alone ends lines", ",,One\r,,Two\r,,Thr\xC3\xA9" "e\r", {"One", "Thrée", "Two"}, true},
      {"CR alone in code page 437", ",,One\r,,Two", {"One", "Two"}, false},
      {"a CR with LFs elsewhere overwrites as before", ",,Smith\r,,X\n,,Two\n", {"Two", "Xmith"},
       false},
  };
  for (const Case& c : cases) {
    Rig r;
    const ImportTally t = import_bytes(r, c.file);
    std::vector<std::string> got;
    r.files->names->set_order(Order::Name);
    for (NameRec n; r.files->names->next(n);) got.push_back(clip(n.NAM_LAST));
    EXPECT_EQ(got, c.last) << c.what;
    // ASCII text and code page 437 both report false here; true needs at least one multi-byte
    // character in a file that is valid UTF-8 throughout.
    EXPECT_EQ(t.utf8, c.utf8) << c.what;
    EXPECT_EQ(t.format, ImportFormat::Layout) << c.what;
  }
}

std::string card(const std::string& body) {
  // The body is set between the frame lines as it is, so each of its lines must end with its own
  // CR LF or END:VCARD would be joined to the last one.
  return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + body + "END:VCARD\r\n";
}

TEST(ImportKinds, CategoryWordsBecomeCodes) {
  Rig r;
  r.add_category('A', "Family");
  // "family" matches the category on file and gives A. "Golf Club" is new and takes B, the first
  // free letter; the second card's "GOLF CLUB" then finds it, so one category is added and not
  // two.
  const ImportTally t =
      import_bytes(r, card("FN:Al One\r\nCATEGORIES:family,Golf Club\r\n") +
                          card("FN:Bo Two\r\nCATEGORIES:GOLF CLUB\r\n") + card("FN:Cy Three\r\n"));
  EXPECT_EQ(t.categories_added, 1);
  EXPECT_EQ(categories_on_file(r), (std::vector<std::string>{"A Family", "B Golf Club"}));
  std::vector<std::string> cats;
  r.files->names->set_order(Order::Name);
  for (NameRec n; r.files->names->next(n);) cats.push_back(clip(n.NAM_LAST) + ":" + clip(n.NAM_CATS));
  // The third card has no words and stays without a category. The list follows the last names, so
  // Three stands before Two.
  EXPECT_EQ(cats, (std::vector<std::string>{"One:AB", "Three:", "Two:B"}));
}

TEST(ImportKinds, TheCurrentCategoryWinsOverWordsAndMakesNone) {
  SetupRec set = default_setup();
  // While a category is current, imported names are filed under it alone. The word Golf gives
  // neither a code on the name nor a new category on file.
  set.SET_CAT = "F";
  Rig r(set);
  r.add_category('F', "Friends");
  import_bytes(r, card("FN:Al One\r\nCATEGORIES:Golf\r\n"));
  EXPECT_EQ(categories_on_file(r), std::vector<std::string>{"F Friends"});
  r.files->names->set_order(Order::Name);
  NameRec n;
  ASSERT_TRUE(r.files->names->next(n));
  EXPECT_EQ(n.NAM_CATS, "F       ");
}

TEST(ImportKinds, WhenEveryCodeIsUsedANewWordIsLeftOutAndTheNameCountsAsCut) {
  Rig r;
  // These are the 26 letters and 10 digits, the full set of codes, so no new category can be given
  // one.
  const std::string codes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (char c : codes) r.add_category(c, std::string("Cat ") + c);
  // "Cat Q" still matches and keeps its code, while "Brand New" is lost. Losing a category word
  // counts like losing text, which is why the name is both imported and counted as cut.
  const ImportTally t = import_bytes(r, card("FN:Al One\r\nCATEGORIES:Cat Q,Brand New\r\n"));
  EXPECT_EQ(t.categories_added, 0);
  EXPECT_EQ(t.cut, 1);
  EXPECT_EQ(categories_on_file(r).size(), codes.size());
  r.files->names->set_order(Order::Name);
  NameRec n;
  ASSERT_TRUE(r.files->names->next(n));
  EXPECT_EQ(n.NAM_CATS, "Q       ");
}

TEST(ImportKinds, AFileTheImportCannotReadAddsNothing) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string status;
  };
  // The first string is built with its length of 12, since every second character of UTF-16 text
  // like this is a zero byte and a plain literal would end at the first one.
  const Case cases[] = {
      {"UTF-16", std::string("\xFF\xFE,\0,\0S\0\r\0\n\0", 12), "IMPORT.FIL is UTF-16"},
      {"a byte-order mark and nothing else", "\xEF\xBB\xBF", "IMPORT.FIL is empty"},
  };
  for (const Case& c : cases) {
    Rig r;
    write_file(r.dir.path() / "IMPORT.FIL", c.bytes);
    // The whole command runs here, as the status line and the beep belong to it and not to
    // import_names.
    IMPORT(*r.s);
    EXPECT_EQ(clip(r.s->MEM_STATUS), c.status) << c.what;
    EXPECT_EQ(r.scr.beeps(), 1) << c.what;
    EXPECT_EQ(r.files->names->count(), 0) << c.what;
  }
}

// The window stands centred: 10 rows by 50 columns; its line 1 is screen row 8, its column 1
// screen column 16.
std::string summary_line(const Rig& r, int ln) { return r.at(7 + ln, 18, 47); }

TEST(ImportKinds, TheSummarySaysWhatTheStatusLineCannot) {
  Rig r;
  // One card for each count in the window: a note of 130 characters is two too long for its field
  // and is cut, Golf is a category not yet on file, and a card with an e-mail address alone gives
  // no name to store and is skipped.
  write_file(r.dir.path() / "IMPORT.FIL",
             card("FN:Al One\r\nNOTE:" + std::string(130, 'n') + "\r\n") +
                 card("FN:Bo Tw\xC5\x8D\r\nCATEGORIES:Golf\r\n") + card("EMAIL:x@example.com\r\n"));
  // The check runs from within IMPORT, when the script reaches it and the window is on the screen;
  // the blank typed after it closes the window. Looking after IMPORT returns would be too late.
  r.kb.check([&] {
        EXPECT_EQ(summary_line(r, 2), pad("IMPORT.FIL read as vCard", 47)) << r.dump();
        // A line of the window is a label of 34 columns, a number set right in 10 and three
        // blanks, together the 47 columns that summary_line reads.
        EXPECT_EQ(summary_line(r, 4), pad("Names imported", 34) + right("2", 10) + "   ");
        EXPECT_EQ(summary_line(r, 5), pad("  of them cut to fit", 34) + right("1", 10) + "   ");
        EXPECT_EQ(summary_line(r, 6), pad("    One, Al", 47));  // the names cut, by name
        EXPECT_EQ(summary_line(r, 7), pad("Lines skipped", 34) + right("1", 10) + "   ");
        EXPECT_EQ(summary_line(r, 8), pad("Categories added", 34) + right("1", 10) + "   ");
        EXPECT_NE(r.dump().find("Press any key to return"), std::string::npos);
      })
      .type(" ");
  IMPORT(*r.s);
  // A key left over would mean that the window never asked for it, and then the expectations
  // inside the check would not have run.
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(clip(r.s->MEM_STATUS), "2 names imported");
}

// The summary names the first names it cut and counts the rest.
TEST(ImportKinds, TheNamesCutAreNamedUpToAFew) {
  ImportTally t;
  EXPECT_EQ(cut_names_text(t), "");
  t.cut = 2;
  t.cut_names = {"One, Al", "Two"};
  EXPECT_EQ(cut_names_text(t), "One, Al; Two");
  // The rest is the count less the names listed: 7 cut with three named leaves "4 more". When the
  // list is complete, as with 2 and two names above, nothing is added.
  t.cut = 7;
  t.cut_names = {"One, Al", "Two", "Three"};
  EXPECT_EQ(cut_names_text(t), "One, Al; Two; Three; 4 more");

  Rig r;
  std::string file;
  // Five names are cut by the same overlong note. The import keeps the first three for the list,
  // last name first, and the other two are counted.
  for (const char* n : {"Ann Able", "Bo Baker", "Cy Cole", "Di Dunn", "Ed Eck"})
    file += card(std::string("FN:") + n + "\r\nNOTE:" + std::string(130, 'n') + "\r\n");
  write_file(r.dir.path() / "IMPORT.FIL", file);
  const ImportTally done = import_names(*r.s, r.dir.path() / "IMPORT.FIL", "IMPORT.FIL");
  EXPECT_EQ(done.cut, 5);
  EXPECT_EQ(cut_names_text(done), "Able, Ann; Baker, Bo; Cole, Cy; 2 more");
}

TEST(ImportKinds, ALayoutFileThatFitsShowsNoSummary) {
  Rig r;
  // The middle line has an empty last name and is skipped. The status line has room to say so, and
  // the other two lines are stored.
  write_file(r.dir.path() / "IMPORT.FIL", ",,One\r\n,,\r\n,,Two," + std::string(40, 'x') + "\r\n");
  IMPORT(*r.s);  // a summary would wait for a key the script does not have
  EXPECT_EQ(clip(r.s->MEM_STATUS), "Skipped 1 blank Last names");
  EXPECT_EQ(r.files->names->count(), 2);
}

// Names that are awkward to carry: quotes, commas, semicolons, backslashes, accented letters,
// a business name, categories, a salutation and an update date, a long note.
std::vector<NameRec> awkward_names() {
  NameRec a = test::name("O'Brien; \"Jr.\"", "Zoë");
  a.NAM_TITLE = pad("Dr.", 12);
  a.NAM_ADDR1 = pad("12 Elm St, Apt 4", 33);
  a.NAM_ADDR2 = pad("c/o Back\\Slash", 33);
  a.NAM_CITY = pad("München", 18);
  a.NAM_ST = "NY";
  a.NAM_ZIP = pad("12207", 10);
  a.NAM_HMPH = pad("555-0100", 15);
  a.NAM_WKPH = pad("555-0199", 15);
  a.NAM_EXT = pad("12", 4);
  a.NAM_SALN = pad("Dear Zoë:", 20);
  a.NAM_CATS = pad("AB", 8);
  a.NAM_UPDT = day_number(1999, 2, 28);
  // 60 letters, a blank, ß, a blank and 60 more make 123 characters, which fit the field, while
  // the NOTE line grows past 75 octets and must be folded and joined again.
  a.NAM_CMTS = pad(std::string(60, 'n') + " ß " + std::string(60, 'm'), 128);
  NameRec b = test::name("Acme Hardware & Sons");
  b.NAM_WKPH = pad("555-0123", 15);
  b.NAM_CATS = pad("B", 8);
  b.NAM_UPDT = day_number(2026, 1, 2);
  // Acme sorts before O'Brien, so this list can be compared directly with one read from a names
  // file in name order.
  return {b, a};  // in name order
}

TEST(ImportKinds, EXPORT_VCFReadsBackToTheSameNames) {
  Rig from;
  from.add_category('A', "Family");
  // The semicolon is part of the description. Unless it is escaped on the way out and restored on
  // the way in, the word would match no category and new ones would be added.
  from.add_category('B', "Golf; Club");
  for (const NameRec& n : awkward_names()) from.add_name(n);
  EXP_VCF(*from.s);
  EXPECT_EQ(clip(from.s->MEM_STATUS), "EXPORT.VCF created");
  const std::string vcf = test::read_file(from.dir.path() / "EXPORT.VCF");
  size_t lines = 0;
  // Steps from one CR LF to the next, measures the octets between them and counts the lines as it
  // goes.
  for (size_t at = 0, end; (end = vcf.find("\r\n", at)) != std::string::npos; at = end + 2, ++lines)
    EXPECT_LE(end - at, 75u) << vcf.substr(at, end - at);
  EXPECT_EQ(vcf.find('\n'), vcf.find("\r\n") + 1);  // CR LF line ends only
  // The loop above passes for a text without line ends too; the count shows that there were lines
  // to measure.
  EXPECT_GT(lines, 10u);

  Rig to;
  // The second file has the same categories under the same letters, so the words turn back into
  // the codes the records had.
  to.add_category('A', "Family");
  to.add_category('B', "Golf; Club");
  const ImportTally t = import_bytes(to, vcf);
  EXPECT_EQ(t.imported, 2);
  // A sum of zero means that each of the three counts is zero: nothing cut, nothing skipped, no
  // category added.
  EXPECT_EQ(t.cut + t.skipped + t.categories_added, 0);
  std::vector<NameRec> back;
  to.files->names->set_order(Order::Name);
  for (NameRec n; to.files->names->next(n);) back.push_back(n);
  EXPECT_EQ(back, awkward_names());
}

TEST(ImportKinds, EXPORT_VCFHasTheCurrentCategoryOnly) {
  SetupRec set = default_setup();
  // Of the two names one has the codes "AB" and the other "B", so with A current just the first is
  // written.
  set.SET_CAT = "A";
  Rig r(set);
  r.add_category('A', "Family");
  for (const NameRec& n : awkward_names()) r.add_name(n);
  EXP_VCF(*r.s);
  const std::string vcf = test::read_file(r.dir.path() / "EXPORT.VCF");
  // The search stops before the semicolon in the last name, because from there on the card holds
  // an escape. The bytes of ë are spelled out to show that the file is UTF-8.
  EXPECT_NE(vcf.find("FN:Dr. Zo\xC3\xAB O'Brien"), std::string::npos) << vcf;
  EXPECT_EQ(vcf.find("BEGIN:VCARD"), vcf.rfind("BEGIN:VCARD")) << vcf;  // one card
}

// Names in many scripts, with the places they live in.
std::vector<NameRec> names_in_many_scripts() {
  struct Person {
    const char *first, *last, *city, *note;
  };
  const Person people[] = {
      {"Łukasz", "Żółć", "Łódź", "Polish"},
      {"Thị Minh Khai", "Nguyễn", "Hà Nội", "Vietnamese: Tiếng Việt"},
      {"太郎", "山田", "東京", "日本語のメモ"},
      {"Γιώργος", "Παπαδόπουλος", "Αθήνα", "Ελληνικά"},
      {"Ёлка", "Иванова", "Москва", "Русский"},
      {"Çağrı", "Şahin", "İstanbul", "Türkçe ığüşöç"},
      {"Sam 😀", "Smith", "Springfield", "likes 🎉 parties"},
  };
  std::vector<NameRec> names;
  for (const Person& p : people) {
    // Letters of these scripts take from one to four bytes each. The fields are padded by
    // characters, so a name in Japanese has as much room as one in English.
    NameRec r = test::name(p.last, p.first);
    r.NAM_CITY = pad(p.city, 18);
    r.NAM_CMTS = pad(p.note, 128);
    r.NAM_UPDT = day_number(2026, 12, 13);  // as an import dates a name without one
    names.push_back(r);
  }
  return names;
}

// A vCard's UID comes from the record number, which another file gives afresh.
std::string without_uids(std::string text) {
  // Removes each UID line with its CR LF, the 2 in the length, so no empty line is left to upset
  // the comparison. Text without such a line, like a CSV table, comes back unchanged.
  for (size_t at; (at = text.find("UID:")) != std::string::npos;) text.erase(at, text.find("\r\n", at) + 2 - at);
  return text;
}

std::vector<NameRec> names_in_order(Rig& r) {
  std::vector<NameRec> back;
  r.files->names->set_order(Order::Name);
  // Starts at the first record of that order, so the list is complete wherever an earlier read had
  // stopped.
  r.files->names->top();
  for (NameRec n; r.files->names->next(n);) back.push_back(n);
  return back;
}

// A vCard or a CSV table of names in many scripts goes into the names file and back out
// character for character: nothing is replaced or cut on the way.
TEST(ImportKinds, NamesInEveryScriptComeBackAsWritten) {
  Rig from;
  for (const NameRec& n : names_in_many_scripts()) from.add_name(n);
  // The records as the names file returns them are the measure for both formats; their order comes
  // from the file's sorting and need not be that of the list above.
  const std::vector<NameRec> stored = names_in_order(from);
  ASSERT_EQ(stored.size(), names_in_many_scripts().size());
  for (ExportFormat f : {ExportFormat::Vcard, ExportFormat::Csv}) {
    SCOPED_TRACE(f == ExportFormat::Vcard ? "vCard" : "CSV");
    const fs::path out = from.dir.path() / "OUT";
    // Calls the common writing step with the head and the record writer of one format, so both
    // formats take the same path into the same file. An error text ends the test, as there would
    // be nothing to read back.
    ASSERT_TRUE(write_names(*from.s, out, "OUT", export_head(f), export_writer(*from.s, f)).error.empty());
    const std::string written = test::read_file(out);
    // Finds the last names in the file as plain UTF-8, so an export that replaced letters would
    // fail here even if the import could undo it.
    for (const NameRec& n : stored) EXPECT_NE(written.find(clip(n.NAM_LAST)), std::string::npos);
    // A new names file for each format, so the names of the vCard round do not mix with those of
    // the CSV round.
    Rig to;
    const ImportTally t = import_bytes(to, written);
    EXPECT_EQ(t.imported, long(stored.size()));
    EXPECT_EQ(t.cut + t.skipped, 0);
    EXPECT_EQ(names_in_order(to), stored);
    // The second export overwrites the first one's file, whose content is already held in written.
    // Equal texts show that the records lost nothing a writer can express, apart from the UIDs
    // that depend on record numbers.
    ASSERT_TRUE(write_names(*to.s, out, "OUT", export_head(f), export_writer(*to.s, f)).error.empty());
    EXPECT_EQ(without_uids(test::read_file(out)), without_uids(written));
  }
}

}  // namespace
}  // namespace q
