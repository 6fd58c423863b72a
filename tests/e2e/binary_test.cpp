// The real program in a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "support/harness.h"
#include "support/pty.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using test::PtyProgram;
using test::TempDir;

TEST(Program, ShowsTheMenuAndEndsOnEscThenY) {
  TempDir dir;
  test::make_data_files(dir.path());
  PtyProgram p(QUILLORY_BIN, dir.path());
  ASSERT_TRUE(p.wait_for("(Esc to Quit)")) << p.output();
  ASSERT_TRUE(p.wait_for("Show all names; add, change, & delete"));
  p.send("\x1b");
  ASSERT_TRUE(p.wait_for("Exit to DOS? Y/N")) << p.output();
  p.send("Y");
  EXPECT_EQ(p.wait_exit(), 0);
}

TEST(Program, StartWithoutCatsPrintsTheErrorAndFails) {
  TempDir dir;
  test::make_data_files(dir.path());
  fs::remove(dir.path() / "CATS.DAT");
  std::string out;
  int status = test::run_captured(QUILLORY_BIN, {}, dir.path(), out);
  EXPECT_NE(status, 0);
  EXPECT_EQ(out, "CATS in " + dir.path().string() +
                     ": not found - run quillory-init to make new data files\n");
  EXPECT_FALSE(fs::exists(dir.path() / "CATS.DAT"));  // nothing is created
}

TEST(Program, ForeignFilesAndShortSetupAreRefusedClearly) {
  struct Case { const char* file; std::string content; const char* word; const char* reason; };
  for (const Case& c : std::vector<Case>{
           {"NAMES.DAT", "just some text\r\n", "NAMES", "not a QUILLORY"},
           {"NAMES.DAT", "", "NAMES", "not a QUILLORY"},
           {"CATS.DAT", std::string(100, 'x'), "CATS", "not a QUILLORY"},
           {"SETUP.DAT", std::string(324, ' '), "SETUP", ""}}) {
    TempDir dir;
    test::make_data_files(dir.path());
    {
      FILE* f = fopen((dir.path() / c.file).c_str(), "wb");
      fwrite(c.content.data(), 1, c.content.size(), f);
      fclose(f);
    }
    std::string out;
    EXPECT_NE(test::run_captured(QUILLORY_BIN, {}, dir.path(), out), 0) << c.file;
    const std::string start = std::string(c.word) + " in " + dir.path().string() + ": " + c.reason;
    EXPECT_EQ(out.rfind(start, 0), 0u) << c.file << ": " << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;  // one line, ended
  }
}

TEST(Program, SecondStartOnTheSameDirectoryIsRefused) {
  TempDir dir;
  test::make_data_files(dir.path());
  PtyProgram first(QUILLORY_BIN, dir.path());
  ASSERT_TRUE(first.wait_for("(Esc to Quit)"));
  std::string out;
  EXPECT_NE(test::run_captured(QUILLORY_BIN, {}, dir.path(), out), 0);
  EXPECT_NE(out.find("already running"), std::string::npos) << out;
  first.send("\x1b");
  ASSERT_TRUE(first.wait_for("Exit to DOS? Y/N"));
  first.send("Y");
  EXPECT_EQ(first.wait_exit(), 0);
}

TEST(Program, SmallTerminalShowsANoticeUntilEnlarged) {
  TempDir dir;
  test::make_data_files(dir.path());
  PtyProgram p(QUILLORY_BIN, dir.path(), 20, 60);
  ASSERT_TRUE(p.wait_for("80 x 25")) << p.output();
  p.resize(25, 80);
  ASSERT_TRUE(p.wait_for("(Esc to Quit)")) << p.output();
  p.send("\x11");  // Ctrl+Q: Shift-Esc
  ASSERT_TRUE(p.wait_for("Exit to DOS? Y/N"));
  p.send("Y");
  EXPECT_EQ(p.wait_exit(), 0);
}

TEST(Program, TerminationSignalRestoresTheTerminal) {
  TempDir dir;
  test::make_data_files(dir.path());
  PtyProgram p(QUILLORY_BIN, dir.path());
  ASSERT_TRUE(p.wait_for("(Esc to Quit)"));
  p.send("\x1b");
  ASSERT_TRUE(p.wait_for("Exit to DOS? Y/N"));  // a window is open
  size_t before = p.output().size();
  p.signal(SIGTERM);
  int status = p.wait_exit();
  EXPECT_NE(status, 0);
  std::string tail = p.output().substr(before);
  EXPECT_NE(tail.find("\x1b[?1049l"), std::string::npos) << "alternate screen left";
  EXPECT_NE(tail.find("\x1b[<u"), std::string::npos) << "keyboard protocol undone";
}

}  // namespace
}  // namespace q
