// Text files: lines written with CR LF, bytes read back as they are, errors in words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/text_file.h"
#include "support/harness.h"

namespace q {
namespace {

namespace fs = std::filesystem;

TEST(TextFile, WritesLinesWithCrLfAndReplacesAnOldFile) {
  test::TempDir dir;
  const fs::path p = dir.path() / "OUT.FIL";
  std::ofstream(p) << "an older, longer file that must not show through";
  TextFile f;
  ASSERT_TRUE(f.create(p)) << f.error();
  EXPECT_TRUE(f.write_line("\"a\",\x82\xe1"));
  EXPECT_TRUE(f.write_line(""));
  EXPECT_TRUE(f.close()) << f.error();
  EXPECT_EQ(test::read_file(p), "\"a\",\x82\xe1\r\n\r\n");
}

TEST(TextFile, ReadsEveryByteInChunks) {
  test::TempDir dir;
  const fs::path p = dir.path() / "IN.FIL";
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += char(i * 7);
  std::ofstream(p, std::ios::binary) << bytes;
  TextFile f;
  ASSERT_TRUE(f.open(p)) << f.error();
  std::string got;
  for (std::string_view chunk = f.read(); !chunk.empty(); chunk = f.read()) got += chunk;
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(f.error(), "");
}

TEST(TextFile, FailuresInWords) {
  test::TempDir dir;
  TextFile missing;
  EXPECT_FALSE(missing.open(dir.path() / "NONE.FIL"));
  EXPECT_EQ(missing.error(), "not found");

  TextFile directory;
  EXPECT_FALSE(directory.open(dir.path()));
  EXPECT_EQ(directory.error(), "is a directory");

  TextFile onto_directory;
  EXPECT_FALSE(onto_directory.create(dir.path()));
  EXPECT_EQ(onto_directory.error(), "is a directory");
}

// /dev/full takes the file open and refuses every write with "no space left".
TEST(TextFile, AFullDiskIsReportedAndStaysReported) {
  TextFile f;
  ASSERT_TRUE(f.create("/dev/full")) << f.error();
  EXPECT_TRUE(f.write_line("held in the buffer"));
  EXPECT_FALSE(f.close());
  EXPECT_EQ(f.error(), "disk full");

  TextFile big;
  ASSERT_TRUE(big.create("/dev/full"));
  const std::string line(400, 'x');
  int written = 0;
  while (big.write_line(line) && written < 1000) ++written;
  EXPECT_LT(written, 1000);  // the first full buffer fails
  EXPECT_FALSE(big.write_line("later"));
  EXPECT_FALSE(big.close());
  EXPECT_EQ(big.error(), "disk full");
}

}  // namespace
}  // namespace q
