// The vCard reader: files in the shapes real exporters write, the rules that map a card to a
// name record, and files that must not hang it or blow its memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dates.h"
#include "exchange/imported_names.h"
#include "exchange/vcard_read.h"

namespace q {
namespace {

using test::chunks;

// The reader is a temporary that lives until the end of the return expression, so the reference
// that chunks() keeps to `bytes` stays valid for the whole read. The default chunk hands a small
// file over in one piece.
test::ReadNames read_vcard(const std::string& bytes, size_t chunk = 65536) {
  return test::read_names(VcardReader(chunks(bytes, chunk)));
}

TEST(VcardRead, FilesAsExportersWriteThem) {
  struct Case {
    const char* file;
    std::vector<std::string> names;
    long skipped;
  };
  // The expected fields stand in the order describe() writes them, whatever their order in the
  // file. A name ends in "cut" when the record could not take over everything from the card.
  const Case cases[] = {
      {"outlook_21.vcf",
       {"TITLE Dr. | FRST Jürgen | LAST Müller | ADDR1 Fabrikat GmbH | ADDR2 Straße des 17. Juni 1 "
        "| ADDR3 Gebäude B, 10623 Berlin | ZIP GERMANY | HMPH (030) 765 4321 "
        "| WKPH +49 30 1234567 | CMTS Kennt uns seit 1998 – bitte über Herrn Schmidt. "
        "| WORDS Business | cut"},
       0},
      {"iphone_30.vcf",
       {"TITLE Mr. | FRST Johnny Q. | LAST Appleseed | ADDR1 1 Infinite Loop | ADDR2 Building 2 "
        "| CITY Cupertino | ST CA | ZIP 95014 | HMPH (408) 555-0145 | WKPH (408) 555-0199 "
        "| EXT 42 | CMTS Met at the spring fair. Prefers calls after 6 pm, never on Sundays; "
        "leave a message. | WORDS Friends|Orchard Club | cut",
        "LAST Acme Hardware | ADDR1 42 Main St | ADDR2 Suite 200 | CITY Springfield | ST IL "
        "| ZIP 62701 | WKPH 555-0100",
        "LAST Mom | HMPH 555-0111"},
       1},  // the group card
      {"carddav_40.vcf",
       {"TITLE Prof. | FRST Zoë | LAST Łukasiewicz-Œhlmann | ADDR1 22 Rue de l'Église "
        "| ADDR2 75008 Paris | ZIP FRANCE | HMPH +1-212-555-0177 | WKPH +1-212-555-0188 "
        "| EXT 305 | CMTS Speaks at the “Vision” panel — see notes… "
        "| WORDS Colleagues|Conference 2024 | cut"},
       0},
      {"missing_end.vcf",
       {"FRST Una | LAST Unended | HMPH 555-0001", "FRST Sam | LAST Second | CMTS kept"},
       2},  // the two lines that are no properties
  };
  for (const Case& c : cases) {
    const std::string bytes = test::fixture(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    // The result must not depend on where a read ends. Chunks of one byte put a boundary inside
    // each CR LF, each fold and each multi-byte UTF-8 character; chunks of seven make the
    // boundaries drift through the file.
    for (size_t chunk : {size_t(1), size_t(7), size_t(65536)}) {
      test::ReadNames r = read_vcard(bytes, chunk);
      EXPECT_EQ(r.names, c.names) << c.file << ", chunks of " << chunk;
      EXPECT_EQ(r.skipped, c.skipped) << c.file << ", chunks of " << chunk;
    }
  }
}

// `body` must bring the line end of its last property, or END:VCARD would become part of that
// property's value. The version matters to the caller: folds and commas in a street are read
// differently in 2.1 and 3.0.
std::string card(const std::string& body, const char* version = "3.0") {
  return "BEGIN:VCARD\r\nVERSION:" + std::string(version) + "\r\n" + body + "END:VCARD\r\n";
}

TEST(VcardRead, CardsToNames) {
  struct Case {
    const char* what;
    std::string file;
    std::string name;  // empty: no name comes out
  };
  // Two cases that are easier to follow with their numbers. Without blanks, +1(555)555-1234 has 15
  // characters and keeps its punctuation, but +44(0)2079460958 still has 16, so its brackets go
  // too. The two fold cases give the same text from different bytes: the 3.0 file has two blanks
  // after the line break and loses one, the 2.1 file has one and keeps it. "cut" marks what found
  // no place: the last 2 of 130 note characters, a fax and a pager, or the home number that was
  // not preferred.
  const Case cases[] = {
      {"a formatted name only", card("FN:John Smith\r\n"), "FRST John | LAST Smith"},
      {"a byte-order mark before BEGIN", "\xEF\xBB\xBF" + card("FN:Al Bo\r\n"),
       "FRST Al | LAST Bo"},
      {"a formatted name, last name first", card("FN:Smith, John\r\n"), "FRST John | LAST Smith"},
      {"an organisation only is a business", card("ORG:Acme Hardware;Sales\r\n"), "LAST Acme Hardware"},
      {"a formatted name equal to the organisation", card("N:;;;;\r\nFN:Acme\r\nORG:Acme\r\n"),
       "LAST Acme"},
      {"KIND:org", card("N:Jones;Al;;;\r\nKIND:org\r\nORG:Jones Plumbing\r\n", "4.0"),
       "LAST Jones Plumbing"},
      {"middle names and a suffix", card("N:Smith;John;Quincy,Adams;;Jr.\r\n"),
       "FRST John Quincy Adams | LAST Smith Jr."},
      {"nothing that names anyone", card("TEL:555-0100\r\nEMAIL:x@example.com\r\n"), ""},
      {"escapes", card("FN:X\r\nNOTE:a\\,b\\;c\\\\d\\ne\\Nf\r\n"), "LAST X | CMTS a,b;c\\d e f"},
      {"a 3.0 fold drops one blank", card("FN:X\r\nNOTE:fold\r\n  here\r\n"), "LAST X | CMTS fold here"},
      {"a 2.1 fold keeps its blank", card("FN:X\r\nNOTE:fold\r\n here\r\n", "2.1"),
       "LAST X | CMTS fold here"},
      {"CR alone ends lines", "BEGIN:VCARD\rVERSION:3.0\rFN:Ann Lee\rTEL:555-0101\rEND:VCARD\r",
       "FRST Ann | LAST Lee | HMPH 555-0101"},
      {"several notes", card("FN:X\r\nNOTE:one\r\nNOTE:two\r\n"), "LAST X | CMTS one two"},
      {"a note over 128 characters", card("FN:X\r\nNOTE:" + std::string(130, 'n') + "\r\n"),
       "LAST X | CMTS " + std::string(128, 'n') + " | cut"},
      {"a long number loses blanks and punctuation before digits",
       card("FN:X\r\nTEL;TYPE=HOME:+1 (555) 555-1234\r\nTEL;TYPE=WORK:+44 (0) 20 7946 0958\r\n"),
       "LAST X | HMPH +1(555)555-1234 | WKPH +4402079460958"},
      {"an extension written after the work number",
       card("FN:X\r\nTEL;TYPE=WORK:555-0100x12\r\nTEL;TYPE=HOME:555-0101 x9\r\n"),
       "LAST X | HMPH 555-0101 x9 | WKPH 555-0100 | EXT 12"},
      {"a fax and a pager are no home or work number",
       card("FN:X\r\nTEL;TYPE=FAX:1\r\nTEL;TYPE=PAGER:2\r\nTEL:3\r\n"), "LAST X | HMPH 3 | cut"},
      {"a mobile is the home number without one, a plain number the work",
       card("FN:X\r\nTEL;TYPE=VOICE:555-0102\r\nTEL;TYPE=CELL:555-0103\r\n"),
       "LAST X | HMPH 555-0103 | WKPH 555-0102"},
      {"the preferred number of a kind", card("FN:X\r\nTEL;TYPE=HOME:1\r\nTEL;TYPE=HOME,PREF:2\r\n"),
       "LAST X | HMPH 2 | cut"},
      {"a state spelled out, a PO box, a domestic country",
       card("FN:X\r\nADR:12;;1 Elm St;Albany;new york;12207;USA\r\n"),
       "LAST X | ADDR1 1 Elm St | ADDR2 PO Box 12 | CITY Albany | ST NY | ZIP 12207"},
      {"abroad: the postcode before the town, a country too long becomes its short name",
       card("FN:X\r\nADR:;;Kurfürstendamm 21;Berlin;Berlin;10623;Deutschland\r\n"),
       "LAST X | ADDR1 Kurfürstendamm 21 | ADDR2 10623 Berlin | ZIP GERMANY"},
      {"abroad where the postcode follows the town",
       card("FN:X\r\nADR:;;10 Downing St;London;;SW1A 2AA;United Kingdom\r\n"),
       "LAST X | ADDR1 10 Downing St | ADDR2 London SW1A 2AA | ZIP UK"},
      {"a long town keeps its postcode",
       card("FN:X\r\nADR:;;1 Le Loi;Thành phố Hồ Chí Minh;;700000;Việt Nam\r\n"),
       "LAST X | ADDR1 1 Le Loi | ADDR2 Thành phố Hồ Chí Minh 700000 | ZIP VIETNAM"},
      {"a province abroad goes with its town",
       card("FN:X\r\nADR:;;1 Yonge St;Toronto;Ontario;M5E 1E5;Canada\r\n"),
       "LAST X | ADDR1 1 Yonge St | ADDR2 Toronto ON M5E 1E5 | ZIP CANADA"},
      {"a country the table lacks, too long for its field, on a line of its own",
       card("FN:X\r\nADR:;;Main Rd 1;Fredville;;12-345;Republic of Freedonia\r\n"),
       "LAST X | ADDR1 Main Rd 1 | ADDR2 12-345 Fredville | ADDR3 REPUBLIC OF FREEDONIA"},
      {"three street lines abroad: the town joins the third",
       card("FN:X\r\nADR:;;a\\nb\\nc;Paris;;75008;France\r\n"),
       "LAST X | ADDR1 a | ADDR2 b | ADDR3 c, 75008 Paris | ZIP FRANCE"},
      {"more than three address lines: the rest joins the third",
       card("FN:X\r\nADR:;;a\\nb\\nc\\nd;;;;\r\n"), "LAST X | ADDR1 a | ADDR2 b | ADDR3 c, d"},
      {"a list of streets in 3.0 is lines", card("FN:X\r\nADR:;;1 Elm St,Apt 4;;;;\r\n"),
       "LAST X | ADDR1 1 Elm St | ADDR2 Apt 4"},
      {"a comma in a 2.1 street is text", card("FN:X\r\nADR:;;1 Elm St, Apt 4;;;;\r\n", "2.1"),
       "LAST X | ADDR1 1 Elm St, Apt 4"},
      {"a person's work address goes to the organisation",
       card("N:Lee;Ann;;;\r\nORG:Acme\r\nADR;TYPE=WORK:;;1 Elm St;;;;\r\n"),
       "FRST Ann | LAST Lee | ADDR1 Acme | ADDR2 1 Elm St"},
      {"Google's own group is no category", card("FN:X\r\nCATEGORIES:myContacts,Family,starred,family\r\n"),
       "LAST X | WORDS Family"},
      {"this program's own properties",
       card("FN:X\r\nX-QUILLORY-SALUTATION:Dear Al:\r\nX-QUILLORY-UPDATED:2026-12-13\r\n"),
       "LAST X | SALN Dear Al: | UPDT " + std::to_string(day_number(2026, 12, 13))},
      {"an extension this program says is none",
       card("FN:X\r\nTEL;TYPE=WORK:555-0100 x12\r\nX-QUILLORY-EXT:\r\n"), "LAST X | WKPH 555-0100 x12"},
      {"an unknown property and a bad line are passed over",
       card("FN:X\r\nX-FOO;BAR=1:baz\r\nnot a property\r\nNOTE:ok\r\n"), "LAST X | CMTS ok"},
      {"a base64 value is never text", card("FN:X\r\nNOTE;ENCODING=b:aGVsbG8=\r\n"), "LAST X"},
  };
  for (const Case& c : cases) {
    test::ReadNames r = read_vcard(c.file);
    // An empty expected name becomes an empty list, so a card that names nobody must give no
    // record at all, not a blank one.
    std::vector<std::string> want;
    if (!c.name.empty()) want.push_back(c.name);
    EXPECT_EQ(r.names, want) << c.what;
  }
}

// A pseudo-random byte source, the same every run.
std::string junk(size_t n, uint32_t seed) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    // The multiplication wraps modulo 2^32, which is well defined for an unsigned type, so a seed
    // gives the same bytes on each platform.
    seed = seed * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after very few steps;
    // the lowest one merely alternates.
    s += char(seed >> 24);
  }
  return s;
}

// Each input is far larger than what a record can hold, or is broken off before its end. The
// reader must still finish, keep the first 128 characters of the note and give the name it had
// read by then.
TEST(VcardRead, HostileFilesEndWithTheNamesTheyHold) {
  // One NOTE continued over a million folded lines, with no final line end and no END:VCARD. Each
  // fold loses its line break and one blank, so the value reads "startmoremore...".
  std::string endless_fold = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Fold;Ed;;;\r\nNOTE:start";
  for (int i = 0; i < 1000000; ++i) endless_fold += "\r\n more";
  // In quoted-printable a "=" at the end of a line joins it to the next, so the value reads
  // "abbb...". The file ends right after such a "=", where no further line follows.
  std::string endless_soft = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Soft;Sue;;;\r\nNOTE;QUOTED-PRINTABLE:a=";
  for (int i = 0; i < 1000000; ++i) endless_soft += "\r\nb=";
  // 10 << 20 is 10,485,760 characters on one line. The telephone number after it must still
  // arrive, so the reader may drop the excess of the note but has to find the line's end and go on
  // from there.
  const std::string long_note = "BEGIN:VCARD\r\nN:Long;Lou;;;\r\nNOTE:" + std::string(10 << 20, 'x') +
                                "\r\nTEL;TYPE=HOME:555-0104\r\nEND:VCARD\r\n";
  // Here the long line is the last thing in the file: neither a line end nor END:VCARD closes it,
  // and the name must come out all the same.
  const std::string one_line = "BEGIN:VCARD\r\nN:One;Olga;;;\r\nNOTE:" + std::string(10 << 20, 'y');
  // A million short lines without a single LF. A reader that waited for LF would see one huge line
  // and miss the number near the end.
  std::string cr_lines = "BEGIN:VCARD\rN:Cr;Carl;;;\r";
  for (int i = 0; i < 1000000; ++i) cr_lines += "X-JUNK:1\r";
  cr_lines += "TEL:555-0105\rEND:VCARD\r";
  // 200,000 junk bytes sit inside the first card. The CR LF after them makes END:VCARD start a
  // line of its own, so the first card can close and the second one be read as a separate name.
  const std::string binary = "BEGIN:VCARD\r\nN:Junk;Jo;;;\r\n" + junk(200000, 7) +
                             "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:After;Al;;;\r\nEND:VCARD\r\n";
  struct Case {
    const char* what;
    // A reference, so that the table does not copy strings of many megabytes. The strings are
    // locals declared before the table and outlive it.
    const std::string& file;
    std::vector<std::string> names;
  };
  // "start" and 31 times "more" make 129 characters, the first length not below 128, and the
  // resize then takes one off. The kept note therefore ends in "mor".
  std::string folded_note = "start";
  while (folded_note.size() < 128) folded_note += "more";
  folded_note.resize(128);
  const Case cases[] = {
      {"an endless folded line", endless_fold, {"FRST Ed | LAST Fold | CMTS " + folded_note + " | cut"}},
      {"endless soft line breaks", endless_soft,
       {"FRST Sue | LAST Soft | CMTS a" + std::string(127, 'b') + " | cut"}},
      {"a 10 MB line", long_note,
       {"FRST Lou | LAST Long | HMPH 555-0104 | CMTS " + std::string(128, 'x') + " | cut"}},
      {"ten million bytes of lines ended by CR alone", cr_lines, {"FRST Carl | LAST Cr | HMPH 555-0105"}},
      {"a 10 MB line ending the file", one_line,
       {"FRST Olga | LAST One | CMTS " + std::string(128, 'y') + " | cut"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_vcard(c.file).names, c.names) << c.what;

  test::ReadNames r = read_vcard(binary);
  // Stops the test here if the count is wrong, since the next checks index both names.
  ASSERT_EQ(r.names.size(), 2u);
  // Only the beginning is compared, because a junk line might happen to read as a property and add
  // to the record. The second card has no junk and must match exactly.
  EXPECT_TRUE(r.names[0].starts_with("FRST Jo | LAST Junk")) << r.names[0];
  EXPECT_EQ(r.names[1], "FRST Al | LAST After");
  EXPECT_GT(r.skipped, 0);
}

}  // namespace
}  // namespace q
