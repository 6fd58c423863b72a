// Telling an import file's kind from its first bytes, and reading a file in the 15-field
// layout that is UTF-8 or ends its lines with CR alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/exchange.h"
#include "exchange/import_format.h"

namespace q {
namespace {

// Checks how an import file's kind is told from its first bytes and how a file in the 15-field
// layout is then turned into lines. Detection needs the head alone, while a LayoutScan has to see
// the content to decide between UTF-8 and code page 437 and to find CR line ends. That scan comes
// first and is handed to LayoutBytes, which supplies the converted text an ImportLineReader splits
// into lines. The same bytes are fed in different portions, because the answer may not depend on
// where a read ends.
TEST(ImportFormat, TellsTheKindFromTheFirstLine) {
  using F = ImportFormat;
  struct Case {
    const char* what;
    std::string head;
    F format;
    char delimiter = ',';
  };
  // Three different known column names make a header: "First Name,Last Name,Colour" has two, and
  // City three times counts once. An unknown name such as "Favourite colour" does no harm, but a
  // digit, an e-mail address or an empty field before the last marks the line as data. These
  // guards matter because a row of the layout may hold words that are also column names.
  const Case cases[] = {
      {"vCard", "BEGIN:VCARD\r\nVERSION:3.0\r\n", F::Vcard},
      {"vCard after a byte-order mark and blank lines", "\xEF\xBB\xBF\r\n  \r\n\nbegin:vcard \n",
       F::Vcard},
      {"vCard not at the start", "x\r\nBEGIN:VCARD\r\n", F::Layout},
      {"Google", "First Name,Middle Name,Last Name,Phonetic First Name,Labels,Phone 1 - Label,"
                 "Phone 1 - Value\r\n", F::HeaderCsv},
      {"Outlook, quoted", "\"Title\",\"First Name\",\"Last Name\",\"Business Street\"\r\n",
       F::HeaderCsv},
      {"Thunderbird's trailing comma", "First Name,Last Name,Display Name,Nickname,Notes,\n",
       F::HeaderCsv},
      {"semicolons", "\xEF\xBB\xBFName;Phone;Email;Favourite colour\n", F::HeaderCsv, ';'},
      {"tabs", "First Name\tLast Name\tCity\n", F::HeaderCsv, '\t'},
      {"this program's own", "\"Title\",\"First Name\",\"Last Name\",\"Address Line 1\"\r\n",
       F::HeaderCsv},
      {"only two names known", "First Name,Last Name,Colour\n", F::Layout},
      {"the same name three times", "City,City,City\n", F::Layout},
      {"a name in the layout", "\"Mr.\",\"John\",\"Smith\",\"12 Elm St\",\"\",\"\",\"Springfield\"\r\n",
       F::Layout},
      {"words that are column names, with an empty field", "\"\",\"Home\",\"Work\",\"City\"\r\n",
       F::Layout},
      {"a digit in an unknown field", "First Name,Last Name,City,Apt 4\n", F::Layout},
      {"an e-mail address", "First Name,Last Name,City,john@example.com\n", F::Layout},
      {"an empty field in the middle", "First Name,,Last Name,City\n", F::Layout},
      {"UTF-16", "\xFF\xFE" "F\0i\0", F::Utf16},
      {"empty", "", F::Layout},
  };
  for (const Case& c : cases) {
    DetectedFormat d = detect_format(c.head);
    EXPECT_EQ(d.format, c.format) << c.what;
    // A delimiter has meaning for a table with a header; for the other kinds it is not compared.
    if (c.format == F::HeaderCsv) {
      EXPECT_EQ(d.delimiter, c.delimiter) << c.what;
    }
  }
  // A first line longer than what detection reads is no header.
  std::string long_line = "First Name,Last Name,City," + std::string(kDetectBytes, 'x');
  // The head holds three known names but no line end within the bytes examined, so where the
  // header would stop is unknown and the file counts as layout.
  EXPECT_EQ(detect_format(std::string_view(long_line).substr(0, kDetectBytes)).format, F::Layout);
}

TEST(ImportFormat, AScanSaysHowALayoutFileIsRead) {
  struct Case {
    const char* what;
    std::string bytes;
    bool utf8, cr_lines;
  };
  // One bad sequence decides for the whole file: C3 A9 is a proper pair, but the lone E9 after it
  // makes the answer no. A lead byte at the very end lacks its second half and counts the same
  // way. Plain ASCII also reports false, as its bytes mean the same in both charsets. One LF
  // anywhere keeps CR from being taken as a line end.
  const Case cases[] = {
      {"ASCII", "a,b,Smith\r\n", false, false},
      {"UTF-8 with an accent", "a,b,M\xC3\xBCller\r\n", true, false},
      {"code page 437 with an accent", "a,b,M\x81ller\r\n", false, false},
      {"Windows-1252 that happens to pair", "a,b,\xC3\xA9t\xE9\r\n", false, false},
      {"cut short at the end", "a,b,\xC3", false, false},
      {"junk after a Ctrl-Z is not read", "a,b,M\xC3\xBCller\r\n\x1a\xFF\xFF", true, false},
      {"CR alone", "a,b,One\rc,d,Two\r", false, true},
      {"CR and LF", "a,b,One\r\nc,d,Two\r\n", false, false},
  };
  for (const Case& c : cases) {
    LayoutScan whole, bytewise;
    whole.feed(c.bytes);
    // Fed byte by byte, the scan must remember an unfinished character from one call to the next;
    // a scan that judged each piece alone would reject the two bytes of ü.
    for (char b : c.bytes) bytewise.feed(std::string_view(&b, 1));
    EXPECT_EQ(whole.utf8(), c.utf8) << c.what;
    EXPECT_EQ(whole.cr_lines(), c.cr_lines) << c.what;
    EXPECT_EQ(bytewise.utf8(), c.utf8) << c.what;
  }
}

// The lines the import's line reader takes from a layout file handed over in chunks.
std::vector<std::string> layout_lines(const std::string& bytes, size_t chunk) {
  LayoutScan scan;
  // The scan has to see all the bytes before the source is read, since its findings decide how the
  // very first chunk is converted.
  scan.feed(bytes);
  size_t at = 0;
  // Hands out the next chunk on each call and an empty view once the bytes are used up; nothing
  // else tells the reader that the file has ended.
  LayoutBytes source([&] {
    std::string_view v = std::string_view(bytes).substr(std::min(at, bytes.size()), chunk);
    at += v.size();
    return v;
  }, scan);
  ImportLineReader reader([&] { return source.next(); });
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(line)) lines.push_back(line);
  return lines;
}

TEST(ImportFormat, ALayoutFileIsReadAsUtf8OrLineByLineAtCr) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // In a file with LFs a lone CR goes back to the first column, so X replaces the a of "abc". A
  // tab runs to the next stop of eight: é fills one column and seven blanks follow, where counting
  // its two bytes would give six.
  const Case cases[] = {
      {"UTF-8: every character kept", "a,b,Müller\r\nc,d,Łódź\r\ne,f,山田", {"a,b,Müller", "c,d,Łódź", "e,f,山田"}},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "a,b,Zoë\r\n", {"a,b,Zoë"}},
      {"code page 437 turns into UTF-8", "a,b,M\x81ller\r\n", {"a,b,Müller"}},
      {"CR alone ends lines", "a,b,One\rc,d,Two\r", {"a,b,One", "c,d,Two"}},
      {"CR alone in UTF-8", "a,b,Zoë\rc,d,Ł\r", {"a,b,Zoë", "c,d,Ł"}},
      {"a CR before an LF still overwrites", "abc\rX\n", {"Xbc"}},
      {"tabs count characters, not bytes", "é\tx\n", {"é       x"}},
  };
  for (const Case& c : cases)
    for (size_t chunk : {size_t(1), size_t(3), size_t(4096)})
      EXPECT_EQ(layout_lines(c.bytes, chunk), c.lines) << c.what << ", chunks of " << chunk;
}

}  // namespace
}  // namespace q
