// The header-CSV reader: the exports of Google Contacts and Outlook, the record splitter, and
// the columns of a table of one's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/csv_read.h"
#include "exchange/imported_names.h"

namespace q {
namespace {

using test::chunks;

// Turns raw CSV bytes into one-line descriptions of names and compares those with expected
// strings. The bytes pass through chunks into a CsvReader, whose names and skipped count come back
// together; the splitter beneath it, CsvRecords, is also driven directly. Several tests repeat the
// same bytes at different chunk sizes, since a record must come out the same wherever a read
// happens to end. The column tests use one large chunk, as only the mapping of header names to
// fields matters there.
test::ReadNames read_csv(const std::string& bytes, size_t chunk = 65536, char delimiter = ',') {
  return test::read_names(CsvReader(chunks(bytes, chunk), delimiter));
}

TEST(CsvRead, FilesAsExportersWriteThem) {
  struct Case {
    const char* file;
    std::vector<std::string> names;
    long skipped;
  };
  const Case cases[] = {
      {"google_contacts.csv",
       {"FRST Ana María | LAST García | ADDR1 12 Oak Ave | ADDR2 Apt 3 | CITY Santa Fe | ST NM "
        "| ZIP 87501 | HMPH +1 505-555-0147 | WKPH +1 505-555-0190 | CMTS Call before 9 "
        "| WORDS Family|Book Club | cut",
        "LAST Grün & Söhne | WKPH 555-0123"},
       1},  // the row with an e-mail address only
      {"outlook.csv",
       {"TITLE Mrs. | FRST Françoise | LAST O'Connor-Müller | ADDR1 Blue Harbor Shipping "
        "| ADDR2 400 Pier Rd | CITY Baltimore | ST MD | ZIP 21230 | HMPH (410) 555-0166 "
        "| WKPH (410) 555-0150 | EXT 7 | CMTS Prefers \"Fran\". Second line. "
        "| WORDS Clients|Holiday Cards",
        "FRST Tom | LAST Lee | ADDR1 9 Elm St | CITY Springfield | ST IL | ZIP 62704 "
        "| HMPH 217-555-0102"},
       0},
  };
  for (const Case& c : cases) {
    const std::string bytes = test::fixture(c.file);
    // An empty fixture stops the test here, so a file that was not found is reported by its name
    // and not as a list of missing names.
    ASSERT_FALSE(bytes.empty()) << c.file;
    // With one-byte chunks each multi-byte character, CR LF pair and doubled quote is split
    // between two reads; five bytes puts the splits in other places, and the last size hands over
    // far more at a time.
    for (size_t chunk : {size_t(1), size_t(5), size_t(65536)}) {
      test::ReadNames r = read_csv(bytes, chunk);
      EXPECT_EQ(r.names, c.names) << c.file << ", chunks of " << chunk;
      EXPECT_EQ(r.skipped, c.skipped) << c.file << ", chunks of " << chunk;
    }
  }
}

// A spreadsheet saved as UTF-8 puts a byte-order mark before the header, and a quoted first
// cell after it must still name its column, however the reads split the mark.
TEST(CsvRead, AByteOrderMarkBeforeAQuotedFirstHeaderCell) {
  const std::string bytes =
      "\xEF\xBB\xBF\"Title\",\"First Name\",\"Last Name\"\r\n\"Dr.\",\"Ann\",\"Able\"\r\n";
  // The mark is three bytes long: sizes 1 and 2 split it, 3 ends a read just behind it, and 4
  // brings the opening quote along in the same read.
  for (size_t chunk : {size_t(1), size_t(2), size_t(3), size_t(4), size_t(65536)}) {
    EXPECT_EQ(read_csv(bytes, chunk).names, std::vector<std::string>{"TITLE Dr. | FRST Ann | LAST Able"})
        << "chunks of " << chunk;
  }
}

TEST(CsvRead, RecordsSplitLeniently) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::vector<std::string>> records;
  };
  // A doubled quote inside quotes stands for one quote, and a line end there is kept as CR LF. An
  // empty line is still a record, holding one empty field; passing over blank rows is left to the
  // reader above the splitter. Two delimiters alone give three empty fields.
  const Case cases[] = {
      {"plain", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"LF and CR alone", "a\nb\rc", {{"a"}, {"b"}, {"c"}}},
      {"quotes hold delimiters, quotes and line ends", "\"a,\"\"b\"\"\r\nc\",d\n",
       {{"a,\"b\"\r\nc", "d"}}},
      {"text after a closing quote is kept", "\"ab\"cd,e\n", {{"abcd", "e"}}},
      {"a quote inside plain text is text", "O\"Brien,x\n", {{"O\"Brien", "x"}}},
      {"an unclosed quote runs to the end", "\"abc\ndef", {{"abc\ndef"}}},
      {"an empty line", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
      {"empty fields", ",,\n", {{"", "", ""}}},
  };
  for (const Case& c : cases) {
    for (size_t chunk : {size_t(1), size_t(65536)}) {
      // A reader uses up its source, so each chunk size gets a new one.
      CsvRecords records(chunks(c.bytes, chunk), ',');
      std::vector<std::vector<std::string>> got;
      std::vector<std::string> fields;
      // The same vector is passed to each call, and count() says how many of its leading entries
      // belong to the current record. Comparing the whole vector could take in entries that are
      // not part of it.
      while (records.next(fields))
        got.emplace_back(fields.begin(), fields.begin() + std::ptrdiff_t(records.count()));
      EXPECT_EQ(got, c.records) << c.what << ", chunks of " << chunk;
    }
  }
  // A field longer than what is kept: the rest is read past, and said.
  const std::string big = std::string(CsvRecords::kMaxField + 10, 'z') + ",next\n";
  // The first field is ten characters over the limit. It comes back at exactly kMaxField with its
  // overflow flag set, and the field after it must still be read whole, so the excess may not
  // shift the columns.
  CsvRecords records(chunks(big, 4096), ',');
  std::vector<std::string> fields;
  ASSERT_TRUE(records.next(fields));
  EXPECT_EQ(fields[0].size(), CsvRecords::kMaxField);
  EXPECT_TRUE(records.overflow(0));
  EXPECT_EQ(fields[1], "next");
}

TEST(CsvRead, ColumnsByTheirNames) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> names;
    char delimiter = ',';
  };
  // Expected strings show where a value lands. Thunderbird's row has three numbers, and with home
  // and work filled 555-3 has no place, so the name is marked cut. In a numbered phone column
  // "555-0100 ::: 555-0101" becomes a home and a work number, while "*x:::F" under Work Phone
  // stays as it is. Among the labels, entries that start with a star are dropped, but a backslash
  // before the star keeps "* Mine". A single word as the name, such as Kim, becomes the last name.
  const Case cases[] = {
      {"a spreadsheet of one's own, columns in any order, names in any case",
       "zip,NAME,  Street ,city,state,Birthday,Kids\r\n62701,Ann Lee,1 Elm St,Springfield,IL,,Bo\r\n",
       {"FRST Ann | LAST Lee | ADDR1 1 Elm St | CITY Springfield | ST IL | ZIP 62701"}},
      {"semicolons", "First Name;Last Name;Phone\n\"Al\";Bo;555\n", {"FRST Al | LAST Bo | HMPH 555"}, ';'},
      {"Thunderbird", "First Name,Last Name,Display Name,Work Phone,Home Phone,Mobile Number,Notes,\n"
                      "Cy,Dee,Cy Dee,555-1,555-2,555-3,hi,\n",
       {"FRST Cy | LAST Dee | HMPH 555-2 | WKPH 555-1 | CMTS hi | cut"}},
      {"Yahoo's Title is the job title", "First,Last,Title,Company,Messenger ID\nEd,Fox,Engineer,Acme,\n",
       {"FRST Ed | LAST Fox"}},
      {"a display name only", "Display Name,Primary Email,Notes\nGus Hale,g@example.com,\n",
       {"FRST Gus | LAST Hale"}},
      {"blank rows are passed over", "First Name,Last Name,City\n,,\n\nIda,Jay,\n", {"FRST Ida | LAST Jay"}},
      {"categories separated every way",
       "Name,Categories,Group Membership\nKim,A;B,\"* myContacts ::: C ::: B\"\n",
       {"LAST Kim | WORDS A|B|C"}},
      {"only Google's numbered phone columns list numbers with :::",
       "Name,Work Phone,Phone 1 - Value\nKim,*x:::F,\nLee,,555-0100 ::: 555-0101\n",
       {"LAST Kim | WKPH *x:::F", "LAST Lee | HMPH 555-0100 | WKPH 555-0101"}},
      {"Google's system groups are no categories, its starred one neither",
       "Name,Labels,Notes\nKim,\"* myContacts ::: * starred ::: * Friends ::: Golf ::: \\* Mine\",\n",
       {"LAST Kim | WORDS Golf|* Mine"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_csv(c.file, 65536, c.delimiter).names, c.names) << c.what;
}

}  // namespace
}  // namespace q
