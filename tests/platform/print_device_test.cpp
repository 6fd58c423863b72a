// The print device: what a device name stands for, files, NUL, a serial line, and the
// system printer through a stand-in `lp` on PATH that records its arguments and input.
#include "platform/print_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/stand_in_lp.h"
#include "support/harness.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::read_file;

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

TEST(PrintTarget, DeviceNamesAndFiles) {
  const fs::path dir = "/data";
  struct Case {
    const char* name;
    DeviceKind kind;
    const char* path;
    const char* shown;
  };
  for (const Case& c : std::vector<Case>{
           {"LPT1", DeviceKind::Printer, "", "LPT1"},
           {"lpt2:", DeviceKind::Printer, "", "LPT2"},
           {"Lpt3", DeviceKind::Printer, "", "LPT3"},
           {"prn:               ", DeviceKind::Printer, "", "PRN"},
           {"NUL", DeviceKind::Nul, "", "NUL"},
           {"com4", DeviceKind::Serial, "/dev/ttyS3", "COM4"},
           {"AUX:", DeviceKind::Serial, "/dev/ttyS0", "AUX"},
           {"LPT4", DeviceKind::File, "/data/LPT4", "LPT4"},
           {"COM5", DeviceKind::File, "/data/COM5", "COM5"},
           {"report.txt          ", DeviceKind::File, "/data/report.txt", "report.txt"},
           {"out/list.prn", DeviceKind::File, "/data/out/list.prn", "out/list.prn"},
           {"/tmp/x.prn", DeviceKind::File, "/tmp/x.prn", "/tmp/x.prn"},
           {"                    ", DeviceKind::File, "", ""},
       }) {
    SCOPED_TRACE(c.name);
    PrintTarget t = print_target(c.name, dir);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.path, fs::path(c.path));
    EXPECT_EQ(t.name, c.shown);
  }
}

TEST(PrintDevice, AFileIsCreatedOrReplacedAndNulTakesEverything) {
  TempDir dir;
  SystemPrintDevices devices;
  const fs::path file = dir.path() / "REPORT.TXT";
  write_file(file, "an older and much longer report");
  std::string error;
  auto d = devices.open(print_target("REPORT.TXT", dir.path()), error);
  ASSERT_TRUE(d) << error;
  EXPECT_EQ(d->write(std::string("A\n\rB\x0c", 5), error), 5u);
  EXPECT_TRUE(d->finish(error)) << error;
  EXPECT_EQ(read_file(file), std::string("A\n\rB\x0c", 5));

  auto nul = devices.open(print_target("nul", dir.path()), error);
  ASSERT_TRUE(nul);
  EXPECT_EQ(nul->write("anything", error), 8u);
  EXPECT_TRUE(nul->finish(error));

  EXPECT_FALSE(devices.open(print_target("no/such/dir/X.TXT", dir.path()), error));
  EXPECT_EQ(error, "no/such/dir/X.TXT: no such directory");
  EXPECT_FALSE(devices.open(print_target("", dir.path()), error));
}

TEST(PrintDevice, AWriteErrorSaysWhy) {
  SystemPrintDevices devices;
  std::string error;
  auto d = devices.open(print_target("/dev/full", "/"), error);
  ASSERT_TRUE(d) << error;
  EXPECT_EQ(d->write("abc", error), 0u);
  EXPECT_EQ(error, "disk full");
}

// The master side of a new pseudo-terminal, its other side ready to open; -1 on failure.
int pty_master() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master >= 0 && (::grantpt(master) != 0 || ::unlockpt(master) != 0)) {
    ::close(master);
    return -1;
  }
  return master;
}

// COMn in the data directory stands for the port; the bytes reach it untranslated (a
// terminal line would otherwise turn LF into CR LF).
TEST(PrintDevice, SerialLineThroughTheDataDirectorysLink) {
  TempDir dir;
  const int master = pty_master();
  ASSERT_GE(master, 0);
  fs::create_symlink(::ptsname(master), dir.path() / "COM2");
  SystemPrintDevices devices;
  std::string error;
  PrintTarget t = print_target("com2:", dir.path());
  EXPECT_EQ(t.path, dir.path() / "COM2");
  auto d = devices.open(t, error);
  ASSERT_TRUE(d) << error;
  EXPECT_EQ(d->write("A\nB\r", error), 4u);
  std::string got;
  pollfd p{master, POLLIN, 0};
  while (got.size() < 4 && ::poll(&p, 1, 2000) > 0) {
    char buf[16];
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, size_t(n));
  }
  EXPECT_EQ(got, "A\nB\r");
  EXPECT_TRUE(d->finish(error));
  ::close(master);
}

// A terminal as a file device would have the output written over the screen: refused with the
// reason, by the names the screen goes by and by what the device is (a link to a terminal
// under another name), and nothing is written to it. A serial port is a terminal too, but
// it is named as COMn.
TEST(PrintDevice, ATerminalIsRefused) {
  TempDir dir;
  const int master = pty_master();
  ASSERT_GE(master, 0);
  fs::create_symlink(::ptsname(master), dir.path() / "SCREEN.TXT");
  SystemPrintDevices devices;
  for (const char* name : {"/dev/tty", "/dev/stdout", "/dev/stderr", "/dev/fd/2", "/proc/self/fd/1", "SCREEN.TXT"}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(devices.open(print_target(name, dir.path()), error));
    EXPECT_EQ(error, std::string(name) + ": a terminal, not a printer");
  }
  char got[16];  // nothing reached the terminal (its other side was only opened to ask)
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  EXPECT_LE(::read(master, got, sizeof got), 0);
  EXPECT_EQ(terminal_problem(dir.path()), "");
  EXPECT_EQ(terminal_problem("/dev/null"), "");
  ::close(master);
}

using test::StandInLp;

TEST(PrintDeviceLp, TheJobGoesToLpRawOnItsInputWhenItFinishes) {
  StandInLp lp;
  lp.install(0);
  SystemPrintDevices devices;
  std::string error;
  auto d = devices.open(print_target("LPT1:", "/data"), error);
  ASSERT_TRUE(d) << error;
  const std::string bytes("\x1b(s16.66H\r\nline\n\r\x0c\r\r", 18);
  EXPECT_EQ(d->write(bytes.substr(0, 7), error), 7u);
  EXPECT_EQ(d->write(bytes.substr(7), error), 11u);
  EXPECT_FALSE(lp.ran());  // nothing reaches the printer before the job is complete
  EXPECT_TRUE(d->finish(error)) << error;
  EXPECT_EQ(lp.args(), "-o\nraw\n");  // the device name is nowhere on lp's command line
  EXPECT_EQ(lp.input(), bytes);
}

TEST(PrintDeviceLp, AnAbandonedJobNeverReachesLp) {
  StandInLp lp;
  lp.install(0);
  SystemPrintDevices devices;
  std::string error;
  {
    auto d = devices.open(standard_printer(), error);
    ASSERT_TRUE(d);
    d->write("half a job", error);
  }
  EXPECT_FALSE(lp.ran());
}

TEST(PrintDeviceLp, FailuresAreReportedAndTheWholeJobCanBeRetried) {
  StandInLp lp;
  lp.install(1, "lp: The printer or class does not exist.");
  SystemPrintDevices devices;
  std::string error;
  auto d = devices.open(standard_printer(), error);
  ASSERT_TRUE(d);
  d->write("page", error);
  EXPECT_FALSE(d->finish(error));
  EXPECT_EQ(error, "lp: The printer or class does not exist.");

  lp.install(3);  // fails without a word
  EXPECT_FALSE(d->finish(error));
  EXPECT_EQ(error, "lp failed, exit status 3");

  lp.remove();
  lp.only_stand_in();
  EXPECT_FALSE(d->finish(error));
  EXPECT_EQ(error, "lp: not found");

  lp.install(0);  // put right: the retry sends the whole job again
  EXPECT_TRUE(d->finish(error)) << error;
  EXPECT_EQ(lp.input(), "page");
}

}  // namespace
}  // namespace q
