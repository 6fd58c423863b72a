// The PDF printer's nudge file: read line by line, anything unreadable or out of range left
// at no nudge; written whole.
#include "pdf/nudge_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/harness.h"

namespace q {
namespace {

TEST(NudgeFile, ReadsWhatItCanAndLeavesTheRestAtNoNudge) {
  struct Case {
    const char* file;  // nullptr: no file
    Nudge read;
  };
  for (const Case& c : std::vector<Case>{
           {nullptr, {0, 0, 100}},
           {"right 1.5\ndown -2\nscale 90\n", {1.5, -2, 90}},
           {"scale 120\r\nright -0.5\r\n", {-0.5, 0, 120}},  // any order, CR LF too
           {"right 51\ndown -50\n", {0, -50, 100}},           // 51 mm is out of range
           {"scale 49\nscale 201\nscale 99.5\n", {0, 0, 100}},
           {"right nan\ndown x\nleft 3\n\n", {0, 0, 100}},
       }) {
    SCOPED_TRACE(c.file ? c.file : "no file");
    test::TempDir dir;
    if (c.file) std::ofstream(dir.path() / "PDF.DAT", std::ios::binary) << c.file;
    const Nudge n = read_nudge(dir.path());
    EXPECT_EQ(n.right_mm, c.read.right_mm);
    EXPECT_EQ(n.down_mm, c.read.down_mm);
    EXPECT_EQ(n.scale_percent, c.read.scale_percent);
  }
}

TEST(NudgeFile, IsWrittenWholeOrNotAtAll) {
  test::TempDir dir;
  std::string error;
  ASSERT_TRUE(write_nudge(dir.path(), {-12.25, 3, 150}, error)) << error;
  EXPECT_EQ(test::read_file(dir.path() / "PDF.DAT"), "right -12.2\ndown 3.0\nscale 150\n");
  EXPECT_FALSE(write_nudge(dir.path() / "missing", {1, 1, 100}, error));
  EXPECT_EQ(error, "PDF.DAT: not found");
}

}  // namespace
}  // namespace q
