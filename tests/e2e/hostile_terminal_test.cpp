// Random keyboard input to the real program on every main-menu item: it must never crash or
// hang, and the data files must open cleanly afterwards.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "support/harness.h"
#include "support/pty.h"

namespace q {
namespace {

using namespace std::chrono_literals;
using test::PtyProgram;
using test::TempDir;

// Keys a person (or a cat on the keyboard) might send, and plain noise.
std::string random_input(std::mt19937& rng, size_t pieces) {
  static const std::vector<std::string> keys = {
      "\r", "\x1b", "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[5~", "\x1b[6~", "\x1b[5;5~",
      "\x1b[6;5~", "\x1b[2~", "\x1b[3~", "\x1b[H", "\x1b[F", "\t", "\x1b[Z", "\x7f", "\x13",
      "\x11", "\x1bOP", "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~",
      "\x1b[13;2u", "\x1b[27;2;13~", "a", "Z", " ", "5", "\xc3\xa9", "\xe2\x82\xac"};
  std::string out;
  std::uniform_int_distribution<size_t> pick(0, keys.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255), kind(0, 9);
  for (size_t i = 0; i < pieces; ++i) {
    if (kind(rng) == 0) out += char(byte(rng));
    else out += keys[pick(rng)];
  }
  return out;
}

bool still_running(PtyProgram& p) { return kill(p.pid(), 0) == 0; }

TEST(HostileTerminal, RandomKeysOnEveryMenuItemNeitherCrashNorHang) {
  const char* items = "NCPVISH";  // first letters of the seven items
  for (int i = 0; items[i]; ++i) {
    TempDir dir;
    test::make_data_files(dir.path());
    PtyProgram p(QUILLORY_BIN, dir.path());
    ASSERT_TRUE(p.wait_for("(Esc to Quit)"));
    p.send(std::string(1, items[i]) + "\r");
    std::mt19937 rng(1000 + i);
    auto end = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < end && still_running(p)) {
      p.send(random_input(rng, 20));
      p.wait_for("\x01never\x01", 30ms);  // drain the output while time passes
    }
    if (still_running(p)) {
      // Alive and waiting for keys: a resize must be answered with a redraw.
      size_t before = p.output().size();
      p.resize(30, 100);
      p.wait_for("\x01never\x01", 1500ms);
      EXPECT_GT(p.output().size(), before) << "no redraw after random keys on item " << items[i];
      p.signal(SIGTERM);
    }
    int status = p.wait_exit(5s);
    EXPECT_NE(status, -1) << "did not end, item " << items[i];
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
      EXPECT_NE(status, 128 + sig) << "crashed on item " << items[i];
    EXPECT_NE(status, 2) << "internal error on item " << items[i] << ": " << p.output().substr(p.output().size() > 300 ? p.output().size() - 300 : 0);
    DataFiles files;
    EXPECT_FALSE(open_data(files, dir.path()).has_value()) << "data files damaged, item " << items[i];
  }
}

}  // namespace
}  // namespace q
