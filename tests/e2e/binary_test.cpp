// The real program in a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>

#include "data/text.h"
#include "support/harness.h"
#include "support/pty.h"
#include "store/sqlite_names_store.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::CallLog;
using test::PtyOptions;
using test::PtyProgram;
using test::TempDir;

// A data directory holding `count` names, NAME00001 upwards.
void make_names(const fs::path& dir, int count) {
  test::make_data_files(dir);
  SqliteNamesStore names;
  ASSERT_TRUE(names.open(dir / "NAMES.DAT")) << names.error();
  NamesStore::Batch batch(names);
  for (int i = 1; i <= count; ++i) {
    std::string n = std::to_string(i);
    ASSERT_TRUE(names.add(test::name("NAME" + std::string(5 - n.size(), '0') + n))) << names.error();
  }
  ASSERT_TRUE(batch.commit()) << names.error();
}

// From the main menu into an item, once its screen has settled.
void open_item(PtyProgram& p, const std::string& keys, const std::string& shown) {
  ASSERT_TRUE(p.wait_for("(Esc to Quit)")) << p.output();
  p.send(keys);
  ASSERT_TRUE(p.wait_for(shown)) << p.output();
  p.drain(300ms);
}

// What the terminal gets in answer to a key on the settled main menu.
std::string answer_on_menu(PtyProgram& p, const std::string& key) {
  EXPECT_TRUE(p.wait_for("Show all names; add, change, & delete")) << p.output();
  p.drain(300ms);
  size_t before = p.output().size();
  p.send(key);
  p.drain(500ms);
  return p.output().substr(before);
}

// Ends the program from the main menu as a user does.
void leave(PtyProgram& p) {
  p.send("\x1b");
  ASSERT_TRUE(p.wait_for("Exit to DOS? Y/N")) << p.output();
  p.send("Y");
  EXPECT_EQ(p.wait_exit(), 0);
}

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

// Two programs on one directory: a name one of them stores shows in the other's browse
// without a key.
TEST(Program, TwoProgramsOnOneDirectorySeeEachOthersNames) {
  TempDir dir;
  make_names(dir.path(), 3);
  PtyProgram first(QUILLORY_BIN, dir.path());
  open_item(first, "N\r", "NAME00003");
  PtyProgram second(QUILLORY_BIN, dir.path());
  open_item(second, "N\r", "NAME00003");
  second.send("\x1b[2~");  // Ins: the name form
  ASSERT_TRUE(second.wait_for("Update Name")) << second.output();
  second.send("\r\rZEBRA\x13\x1b");  // a last name, Ctrl+S to store, Esc back to the list
  ASSERT_TRUE(second.wait_for("ZEBRA")) << second.output();
  EXPECT_TRUE(first.wait_for("ZEBRA", 5s)) << first.output();
  for (PtyProgram* p : {&first, &second}) {
    p->send("\x1b");  // out of the list
    p->drain(300ms);
    p->send("\x1b");
    ASSERT_TRUE(p->wait_for("Exit to DOS? Y/N"));
    p->send("Y");
    EXPECT_EQ(p->wait_exit(), 0);
  }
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

// A terminal the program cannot draw on is found before anything is drawn: one line says
// why, nothing else reaches the terminal, and the exit status says it failed.
TEST(Program, UnusableTerminalIsRefusedInOneLine) {
  struct Case {
    PtyOptions options;
    const char* reason;
  };
  const Case cases[] = {
      {{.env = {"TERM=dumb"}}, "the terminal type 'dumb' cannot place the cursor"},
      {{.env = {"TERM=no-such-terminal"}}, "the terminal type 'no-such-terminal' is not known"},
      {{.stdin_not_terminal = true}, "standard input is not a terminal"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::make_data_files(dir.path());
    PtyProgram p(QUILLORY_BIN, dir.path(), c.options);
    EXPECT_EQ(p.wait_exit(3s), 1) << c.reason;
    EXPECT_EQ(p.output(), std::string("QUILLORY: ") + c.reason + "\r\n") << c.reason;
  }
}

// While the terminal is too small the screen cannot be seen: keys are ignored (Esc would
// open the exit window, Enter the names), and Ctrl+Q leaves at once.
TEST(Program, KeysWaitWhileTheTerminalIsTooSmall) {
  TempDir dir;
  make_names(dir.path(), 1);
  {
    PtyProgram p(QUILLORY_BIN, dir.path(), 20, 60);
    ASSERT_TRUE(p.wait_for("80 x 25")) << p.output();
    p.send("\x1b");
    p.drain(200ms);  // a lone Esc settles as the key
    p.send("\r");
    p.drain(200ms);
    size_t before = p.output().size();
    p.resize(25, 80);
    ASSERT_TRUE(p.wait_for("(Esc to Quit)")) << p.output();
    p.drain(300ms);
    EXPECT_EQ(p.output().find("Exit to DOS?", before), std::string::npos);
    EXPECT_EQ(p.output().find("NAME00001", before), std::string::npos);  // nor the names
    leave(p);
  }
  PtyProgram p(QUILLORY_BIN, dir.path(), 20, 60);
  ASSERT_TRUE(p.wait_for("80 x 25")) << p.output();
  p.send("\x11");  // Ctrl+Q
  EXPECT_EQ(p.wait_exit(3s), 0);
  EXPECT_NE(p.output().find("\x1b[?1049l"), std::string::npos) << "alternate screen left";
}

TEST(Program, CtrlLRepaintsTheWholeScreen) {
  TempDir dir;
  test::make_data_files(dir.path());
  PtyProgram p(QUILLORY_BIN, dir.path());
  const std::string repaint = answer_on_menu(p, "\x0c");
  EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos) << "screen not cleared";
  for (const char* text : {"QUILLORY (1.31)", "Show all names; add, change, & delete", "Help"})
    EXPECT_NE(repaint.find(text), std::string::npos) << text;
  leave(p);
}

// Most terminals' bells are silent: a refused key also shows, for a moment, and the screen
// then comes back by itself.
TEST(Program, ARefusedKeyShowsAsWellAsBeeps) {
  TempDir dir;
  test::make_data_files(dir.path());
  PtyProgram p(QUILLORY_BIN, dir.path());
  const std::string answer = answer_on_menu(p, "\xcc\x81");  // an accent alone goes into no field
  EXPECT_NE(answer.find('\a'), std::string::npos) << "no bell";
  // The menu has no cursor: the whole screen flashes, and is drawn again after.
  size_t flash = answer.find("QUILLORY (1.31)");
  ASSERT_NE(flash, std::string::npos) << "nothing shown besides the bell";
  EXPECT_NE(answer.find("QUILLORY (1.31)", flash + 1), std::string::npos) << "not put back";
  leave(p);
}

// Most terminals open at 80 x 24: the program asks for 25 rows with the xterm request, and
// goes on when the terminal grows; when it does not, the notice says how to get 25 rows.
TEST(Program, At80x24TheTerminalIsAskedForARow) {
  for (bool grows : {true, false}) {
    TempDir dir;
    test::make_data_files(dir.path());
    PtyProgram p(QUILLORY_BIN, dir.path(), 24, 80);
    ASSERT_TRUE(p.wait_for("\x1b[8;25;80t", 3s)) << grows << p.output();
    if (grows) {
      p.resize(25, 80);
      ASSERT_TRUE(p.wait_for("(Esc to Quit)")) << p.output();
      EXPECT_EQ(p.output().find("needs a terminal"), std::string::npos);
      leave(p);
    } else {
      EXPECT_TRUE(p.wait_for("terminal with 25 rows")) << p.output();
      EXPECT_TRUE(p.wait_for("tmux set status off")) << p.output();
    }
  }
}

// The legends name Shift+Enter and Shift+Esc; a terminal that does not say it reports them
// gets a line on the first screen naming Ctrl+S and Ctrl+Q instead.
TEST(Program, SaysOnceWhenTheTerminalMayNotReportShiftKeys) {
  struct Case {
    std::string answer;  // to the program's questions about the key protocols
    bool hint;
  };
  const Case cases[] = {
      {"", true},  // a terminal that answers nothing
      {"\x1b[?0u\x1b[>4;0m\x1b[?62;22c", true},
      {"\x1b[?1u\x1b[?62;22c", false},      // the kitty keyboard protocol is on
      {"\x1b[>4;1m\x1b[?62;22c", false},    // xterm's modifyOtherKeys is on
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::make_data_files(dir.path());
    PtyProgram p(QUILLORY_BIN, dir.path());
    ASSERT_TRUE(p.wait_for("\x1b[c")) << p.output();
    p.send(c.answer);
    ASSERT_TRUE(p.wait_for("(Esc to Quit)")) << p.output();
    p.drain(300ms);
    const bool shown = p.output().find("may not reach QUILLORY here: use Ctrl+S and Ctrl+Q") !=
                       std::string::npos;
    EXPECT_EQ(shown, c.hint) << testing::PrintToString(c.answer);
    leave(p);
  }
}

// Each screen update reaches the terminal in one write (over ssh, one packet, not fifty).
TEST(Program, OneWriteToTheTerminalPerScreenUpdate) {
  TempDir dir;
  make_names(dir.path(), 60);
  CallLog log;
  PtyProgram p(QUILLORY_BIN, dir.path(), PtyOptions{.env = log.env()});
  open_item(p, "N\r", "NAME00001");
  for (const char* key : {"\x1b[6~", "\x1b[B", "\x1b[5~", "\x0c"}) {
    log.mark();
    size_t before = p.output().size();
    p.send(key);
    p.drain(300ms);
    EXPECT_GT(p.output().size(), before) << testing::PrintToString(key);
    EXPECT_EQ(log.writes(), 1) << testing::PrintToString(key);
  }
}

// A long job looks for Esc before every name, but asks the terminal only every few tens of
// milliseconds: a system call per name would cost more than the name.
TEST(Program, ALongJobLooksAtTheKeyboardByTheClock) {
  TempDir dir;
  make_names(dir.path(), 3000);
  CallLog log;
  PtyProgram p(QUILLORY_BIN, dir.path(), PtyOptions{.env = log.env()});
  open_item(p, "S\r", "Mail Merge");
  log.mark();
  p.send("E\r");
  ASSERT_TRUE(p.wait_for("EXPORT.FIL created")) << p.output();
  EXPECT_EQ(std::ranges::count(test::read_file(dir.path() / "EXPORT.FIL"), '\n'), 3000);
  EXPECT_LT(log.polls(), 100);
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
