// The vCard and CSV writers: their bytes for a small fixture, folding, the UID, and every
// name read back by the import's readers to the same name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/dates.h"
#include "data/text.h"
#include "exchange/category_words.h"
#include "exchange/csv_read.h"
#include "exchange/csv_write.h"
#include "exchange/exchange.h"
#include "exchange/imported_names.h"
#include "exchange/vcard_read.h"
#include "exchange/vcard_write.h"

namespace q {
namespace {

using test::category;

// Writes sample names as vCards and CSV rows, checks the exact bytes, and then reads the output
// back to see that the same records return. The sample records and this category table are shared
// by the tests: a writer looks up a record's one-letter codes in the table to get the words, and
// the round trip turns the words, or the codes a CSV row also carries, back into codes. The last
// description holds the characters that separate categories, so it shows whether they are escaped.
// The file ends with the rule for when filling a field counts as cutting it.
const std::vector<CatRec> kTable = {category('F', "Family"), category('X', "Christmas cards"),
                                    category('Z', "Odd; one, out\\:::x")};

// Text is padded to the field's full width because the round trip compares whole records, blanks
// included. The note holds a semicolon and a comma, which a vCard must escape and a quoted CSV
// field need not.
NameRec person() {
  NameRec r;
  r.NAM_TITLE = pad("Mr.", 12);
  r.NAM_FRST = pad("John", 20);
  r.NAM_LAST = pad("Smith", 33);
  r.NAM_ADDR1 = pad("12 Elm St", 33);
  r.NAM_CITY = pad("Springfield", 18);
  r.NAM_ST = "IL";
  r.NAM_ZIP = pad("62701", 10);
  r.NAM_HMPH = pad("555-1234", 15);
  r.NAM_WKPH = pad("555-9876", 15);
  r.NAM_EXT = "12  ";
  r.NAM_SALN = pad("Dear John:", 20);
  r.NAM_CATS = "FX      ";
  r.NAM_UPDT = day_number(2026, 12, 13);
  r.NAM_CMTS = pad("Likes tea; hates coffee, mostly", 128);
  return r;
}

// A last name without title or first name is written as an organisation, so the vCard has an empty
// N line and an ORG line.
NameRec business() {
  NameRec r;
  r.NAM_LAST = pad("Acme Hardware", 33);
  r.NAM_WKPH = pad("555-0100", 15);
  return r;
}

TEST(VcardWrite, ANameAsVcard) {
  std::string out;
  append_vcard(out, person(), kTable, 42);
  append_vcard(out, business(), kTable, 43);
  // Comparing the whole text pins the order of the lines, the escapes and the CR LF ends at once.
  // The extension has no line of its own but follows the work number as "x12". Fields that are
  // blank in the second record, such as the address and the note, leave no line behind. The UIDs
  // depend on the record numbers 42 and 43, so changing those changes the expected text.
  EXPECT_EQ(out,
            "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//QUILLORY//NONSGML QUILLORY//EN\r\n"
            "UID:urn:uuid:0b856f7d-d0c2-8011-8ed1-d46ff419d11b\r\n"
            "N:Smith;John;;Mr.;\r\nFN:Mr. John Smith\r\n"
            "ADR:;;12 Elm St;Springfield;IL;62701;\r\n"
            "TEL;TYPE=HOME:555-1234\r\nTEL;TYPE=WORK:555-9876 x12\r\n"
            "CATEGORIES:Family,Christmas cards\r\n"
            "NOTE:Likes tea\\; hates coffee\\, mostly\r\n"
            "X-QUILLORY-SALUTATION:Dear John:\r\nX-QUILLORY-UPDATED:2026-12-13\r\n"
            "END:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//QUILLORY//NONSGML QUILLORY//EN\r\n"
            "UID:urn:uuid:26d5c495-107a-8140-bb7b-8a0cf5f91007\r\n"
            "N:;;;;\r\nFN:Acme Hardware\r\nORG:Acme Hardware\r\n"
            "TEL;TYPE=WORK:555-0100\r\nEND:VCARD\r\n");
}

TEST(VcardWrite, TheUidComesFromTheRecordNumberAndTheName) {
  // Cuts out the UID line without its line end, so two cards can be compared on that line alone
  // whatever else differs.
  auto uid = [](const NameRec& r, int64_t record) {
    std::string out;
    append_vcard(out, r, kTable, record);
    const size_t at = out.find("UID:");
    return out.substr(at, out.find("\r\n", at) - at);
  };
  NameRec moved = person();
  moved.NAM_ADDR1 = pad("1 New Rd", 33);  // an address changes; the name stays the name
  EXPECT_EQ(uid(person(), 42), uid(moved, 42));
  // Same name with another number, then same number with another name: either difference by itself
  // must change the UID.
  EXPECT_NE(uid(person(), 42), uid(person(), 43));
  EXPECT_NE(uid(person(), 42), uid(business(), 42));
}

TEST(VcardWrite, LinesFoldAt75OctetsBetweenCharacters) {
  NameRec r = business();
  // Emptied first, so that the text built in the loop is the whole note.
  r.NAM_CMTS.clear();
  // The loop gives 64 two-byte letters and 22 one-byte ones, 86 characters in 150 bytes. That fits
  // the field, whose width counts characters, yet with "NOTE:" it makes 155 octets, so the line
  // has to fold at least twice. The single bytes shift the letters between odd and even positions.
  for (int i = 0; i < 64; ++i) r.NAM_CMTS += (i % 3 == 0) ? "aé" : "é";  // é is 2 bytes
  r.NAM_CMTS = pad(r.NAM_CMTS, 128);
  std::string out;
  append_vcard(out, r, kTable, 1);
  const size_t from = out.find("NOTE:");
  // A fold puts a blank after its CR LF, so a line end followed by "X-" or "END" is the true end
  // of the note and not a fold within it.
  const std::string note = out.substr(from, out.find("\r\nX-", from) == std::string::npos
                                                ? out.find("\r\nEND", from) - from
                                                : out.find("\r\nX-", from) - from);
  std::string unfolded;
  size_t at = 0;
  for (size_t nl; at <= note.size(); at = nl + 2) {
    // The last piece has no CR LF after it; the search then finds nothing and min gives the end of
    // the note. The next start lies past the end, which stops the loop.
    nl = std::min(note.find("\r\n", at), note.size());
    std::string line = note.substr(at, nl - at);
    EXPECT_LE(line.size(), 75u) << line;
    if (at > 0) {
      ASSERT_EQ(line[0], ' ');
      // The blank belongs to the fold and not to the text, so it goes before the pieces are
      // joined. It does count towards the 75 octets checked above.
      line.erase(0, 1);
      // In UTF-8 the bytes after a character's first one have the top bits 10. Such a byte at the
      // start of a continuation line would mean the fold split a character.
      EXPECT_NE(uint8_t(line[0]) & 0xC0, 0x80) << "a fold inside a character";
    }
    unfolded += line;
  }
  std::string want = "NOTE:";
  // The field is padded to 128, but the writer drops trailing blanks, so the expected note is
  // clipped as well.
  want += clip(r.NAM_CMTS);
  EXPECT_EQ(unfolded, want);
}

TEST(CsvWrite, ANameAsARow) {
  std::string out(csv_header());
  out += "\r\n";
  // Neither the header nor a row brings its own line end; the caller adds CR LF between them.
  append_csv_row(out, person(), kTable);
  out += "\r\n";
  NameRec odd = business();
  odd.NAM_CMTS = pad("Say \"hi\", Müller", 128);
  // Category Z comes out with a backslash before the semicolon, the comma and the ":::", and with
  // its own backslash doubled. The separate codes column carries plain Z, and the quotes in the
  // note are doubled.
  odd.NAM_CATS = "Z       ";
  append_csv_row(out, odd, kTable);
  EXPECT_EQ(out,
            "\"Title\",\"First Name\",\"Last Name\",\"Address Line 1\",\"Address Line 2\","
            "\"Address Line 3\",\"City\",\"State\",\"ZIP\",\"Home Phone\",\"Work Phone\",\"Ext\","
            "\"Salutation\",\"Categories\",\"Last Update\",\"Notes\",\"Category Codes\"\r\n"
            "\"Mr.\",\"John\",\"Smith\",\"12 Elm St\",\"\",\"\",\"Springfield\",\"IL\",\"62701\","
            "\"555-1234\",\"555-9876\",\"12\",\"Dear John:\",\"Family;Christmas cards\","
            "\"2026-12-13\",\"Likes tea; hates coffee, mostly\",\"FX\"\r\n"
            "\"\",\"\",\"Acme Hardware\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"555-0100\",\"\",\"\","
            "\"Odd\\; one\\, out\\\\\\:::x\",\"\",\"Say \"\"hi\"\", Müller\",\"Z\"");
}

// Names that must come back as they went out.
std::vector<NameRec> round_trip_names() {
  std::vector<NameRec> names = {person(), business()};
  NameRec r;
  r.NAM_TITLE = pad("Dr.", 12);
  r.NAM_LAST = pad("Jones", 33);  // a title without a first name is a person
  r.NAM_ADDR3 = pad("Box 7", 33);  // only the third line
  names.push_back(r);
  // A new record clears the fields of the previous one, so each name carries just the oddities set
  // below it.
  r = NameRec();
  r.NAM_FRST = pad(" Ann, \"Jr\"", 20);
  r.NAM_LAST = pad("O'Neil; Smith\\Co", 33);
  r.NAM_ADDR2 = pad("  second line", 33);  // a blank first line keeps its place
  r.NAM_CITY = pad("Toronto", 18);
  r.NAM_ST = "ON";
  r.NAM_ZIP = pad("CANADA", 10);
  r.NAM_HMPH = pad("555;1,2", 15);
  r.NAM_EXT = "12  ";  // an extension without a work number
  // Blanks between the codes and a second X: a CSV row returns this string as it is, a vCard
  // returns "XZF" padded to eight.
  r.NAM_CATS = "XZ F X  ";
  names.push_back(r);
  r = NameRec();
  r.NAM_FRST = pad("Eve", 20);
  r.NAM_LAST = pad("Müller ☺◙⌂", 33);    // picture characters of control bytes
  r.NAM_WKPH = pad("555-0100 x5", 15);  // reads as having an extension, has none
  r.NAM_SALN = pad("«» Eve", 20);
  std::string shade;
  // Each shade character takes three bytes, so the note is full at 128 characters and 384 bytes; a
  // limit counted in bytes would cut it.
  for (int i = 0; i < 128; ++i) shade += "▒";
  r.NAM_CMTS = shade;
  r.NAM_UPDT = day_number(1801, 1, 1);
  names.push_back(r);
  return names;
}

// What comes back from a vCard: the category string holds each defined code once, in its
// order. This program's own CSV keeps the string as it was.
NameRec as_read_back(NameRec r, bool codes_kept) {
  // The CSV carries the code string itself, so the whole record must return unchanged.
  if (codes_kept) return r;
  std::string codes;
  // Blanks, codes already taken and codes missing from the table are dropped, because a vCard
  // carries category words and has no way to tell of them.
  for (char c : r.NAM_CATS)
    if (c != ' ' && codes.find(c) == std::string::npos &&
        std::any_of(kTable.begin(), kTable.end(), [&](const CatRec& k) { return k.CAT_CODE[0] == c; }))
      codes += c;
  r.NAM_CATS = pad(codes, 8);
  return r;
}

template <class Reader>
void expect_same_names(Reader& reader, const std::vector<NameRec>& names, const char* what,
                       bool codes_kept = false) {
  // The codes object works on a copy, so kTable stays as the writers saw it. The zero expected
  // from created() at the end shows that the words read back all matched existing descriptions.
  std::vector<CatRec> table = kTable;
  CategoryCodes codes(table);
  ImportedName n;
  for (const NameRec& want : names) {
    ASSERT_TRUE(reader.next(n)) << what;
    bool cut = false;
    // Codes may come along just from a CSV row whose categories are not blank; from a vCard the
    // list must be empty and the words alone decide.
    EXPECT_EQ(!n.codes.empty(), codes_kept && !blank(want.NAM_CATS)) << what;
    n.rec.NAM_CATS = n.codes.empty() ? codes.codes_for(n.categories, cut)
                                     : codes.kept_codes(n.codes, n.categories);
    // The expected side is built from a record alone. The words and codes, already turned into
    // NAM_CATS, are cleared so that the description shows nothing but the record.
    n.categories.clear();
    n.codes.clear();
    // The description comes first because its text shows which field differs; the comparison after
    // it is the strict one, down to the padding.
    EXPECT_EQ(test::describe(n), test::describe({as_read_back(want, codes_kept)})) << what;
    EXPECT_EQ(n.rec, as_read_back(want, codes_kept)) << what;
    EXPECT_FALSE(n.cut || cut) << what;
  }
  // One more read must find nothing, or a name was split in two or made up.
  EXPECT_FALSE(reader.next(n)) << what;
  EXPECT_EQ(codes.created(), 0) << what;
}

TEST(ExchangeWrite, WhatIsWrittenReadsBackToTheSameNames) {
  const std::vector<NameRec> names = round_trip_names();
  std::string vcf, csv(csv_header());
  csv += "\r\n";
  for (size_t i = 0; i < names.size(); ++i) {
    // Both outputs are filled from the same list in the same order, so one list of expected names
    // serves both readers. The record number affects the UID, which is not among the fields
    // compared.
    append_vcard(vcf, names[i], kTable, int64_t(i + 1));
    append_csv_row(csv, names[i], kTable);
    csv += "\r\n";
  }
  VcardReader vcards(test::chunks(vcf, 4096));
  expect_same_names(vcards, names, "vCard");
  CsvReader rows(test::chunks(csv, 4096), ',');
  expect_same_names(rows, names, "CSV", true);
}

// Only text past a field's width is cut: blanks past it (a layout line's padding) are not.
TEST(FillName, OnlyTextPastTheWidthCountsAsCut) {
  struct Case {
    std::string title;  // the 12-wide field
    bool cut;
  };
  // Two of the titles are 16 characters long, four past the width, but what lies beyond is blank
  // and nothing is lost. "Professor Emeritus" has 18 characters and loses letters.
  for (const Case& c : {Case{"Dr.", false}, Case{std::string(16, ' '), false},
                        Case{"Dr." + std::string(13, ' '), false}, Case{"Professor Emeritus", true}}) {
    ExchangeFields f;
    f[0] = c.title;
    NameRec r;
    EXPECT_EQ(fill_name(r, f), c.cut) << "[" << c.title << "]";
    // Whether the text was short, padded too far or cut, the field ends at exactly its width.
    EXPECT_EQ(r.NAM_TITLE.size(), 12u);
  }
}

}  // namespace
}  // namespace q
