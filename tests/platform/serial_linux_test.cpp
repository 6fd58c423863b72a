#include "platform/serial_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "data/text.h"
#include "dialing/autodial.h"
#include "dialing/comm1.h"
#include "support/harness.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using test::Rig;

// A pseudo-terminal playing the modem: the program talks to its slave (linked as COMn in
// the data directory), the test reads and writes its master. The test keeps a slave open
// too, so the modem's side stays readable after the program lets the port go.
struct PtyModem {
  int master = -1, slave = -1;
  std::string slave_path;

  PtyModem() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave_path = ptsname(master);
    slave = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PtyModem() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  bool ok() const { return master >= 0 && slave >= 0; }
  void link_as(const fs::path& dir, const std::string& name) const {
    fs::create_symlink(slave_path, dir / name);
  }

  // What the program sent, once `n` bytes came or two seconds passed.
  std::string read(size_t n) const {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[256];
      const ssize_t k = ::read(master, buf, std::min(sizeof buf, n - got.size()));
      if (k <= 0) break;
      got.append(buf, size_t(k));
    }
    return got;
  }
  void answer(std::string_view bytes) const {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // Fills the modem's input until it takes no more: a modem that never reads. The line is
  // made raw first, as the program will make it, since leaving canonical mode frees room.
  void stop_reading() const {
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    const int flags = fcntl(slave, F_GETFL);
    fcntl(slave, F_SETFL, flags | O_NONBLOCK);
    // The kernel moves queued bytes on to the master's side in the background, which frees
    // room again: fill until a fill after a pause takes nothing.
    for (int round = 0; round < 100 && fill() > 0; ++round) poll(nullptr, 0, 20);
    fcntl(slave, F_SETFL, flags);
  }
  size_t fill() const {
    const std::string block(4096, 'x');
    size_t total = 0;
    for (ssize_t n; (n = ::write(slave, block.data(), block.size())) > 0;) total += size_t(n);
    return total;
  }
  // Descriptors of this process open on the slave (the test's own counts).
  int open_on_slave() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      if (fs::read_symlink(e.path(), ec) == slave_path) ++n;
    }
    return n;
  }
};

SetupRec modem_setup() {
  SetupRec set = default_setup();
  set.SET_PORT = 1;
  set.SET_SPEED = 2400;
  set.SET_TONE = "T";
  return set;
}

std::string message_row(const Rig& r) {
  return r.at(centred_top(12) + 8, centred_left(37) + 5, 25);
}

TEST(SerialDevice, ComnInTheDataDirectoryElseTheSystemPort) {
  test::TempDir dir;
  EXPECT_EQ(serial_device(dir.path(), 1), fs::path("/dev/ttyS1"));
  fs::create_symlink("/nowhere/ttyACM0", dir.path() / "COM2");  // dangling still counts
  EXPECT_EQ(serial_device(dir.path(), 1), dir.path() / "COM2");
  EXPECT_EQ(serial_device(dir.path(), 0), fs::path("/dev/ttyS0"));
}

TEST(SerialDevice, APortThatIsNoSerialLineIsReportedAndReleased) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string message;
  };
  const Case cases[] = {
      {"dangling link", [](const fs::path& p) { fs::create_symlink("/nowhere/ttyACM0", p); },
       "COM1: not found"},
      {"plain file", [](const fs::path& p) { FILE* f = fopen(p.c_str(), "w"); fclose(f); },
       "COM1: not a serial line"},
      {"not a tty", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
       "COM1: not a serial line"},
      {"directory", [](const fs::path& p) { fs::create_directory(p); }, "COM1: cannot open"},
  };
  for (const Case& c : cases) {
    Rig r(modem_setup());
    c.make(r.dir.path() / "COM1");
    r.s->nam = test::name("Smith", "John");
    r.kb.type("h")
        .check([&] { EXPECT_EQ(message_row(r), pad(c.message, 25)) << c.what; })
        .press(K::Enter);
    AUTODIAL(*r.s);
    EXPECT_TRUE(r.kb.finished());
  }
}

TEST(SerialDevice, DialsAModemOnAPseudoTerminal) {
  PtyModem modem;
  ASSERT_TRUE(modem.ok());
  Rig r(modem_setup());
  modem.link_as(r.dir.path(), "COM1");
  r.s->nam = test::name("Smith", "John");
  r.s->nam.NAM_HMPH = pad("555-1234", 15);
  r.kb.type("h")
      .check([&] {
        EXPECT_EQ(modem.read(25), "ATE0 V1 X1\rATDT555-1234;\r");
        EXPECT_EQ(message_row(r), "Home or Work Phone (H/W)?");
        termios t{};
        ASSERT_EQ(tcgetattr(modem.slave, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
        EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
        EXPECT_FALSE(t.c_oflag & OPOST) << "bytes go out as they are";
        EXPECT_EQ(modem.open_on_slave(), 2) << "the program holds the port";
        modem.answer("OK\r\n");  // collects unread in the dialer's buffer
      })
      .press(K::Enter);
  AUTODIAL(*r.s);
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(modem.read(8), "+++ATH0\r");
  EXPECT_GE(r.clock.slept, 200) << "two one-second waits, on the rig's clock";
  EXPECT_EQ(modem.open_on_slave(), 1) << "the port is released";
}

TEST(SerialDevice, AModemThatNeverReadsEndsTheDialWithAMessage) {
  PtyModem modem;
  ASSERT_TRUE(modem.ok());
  modem.stop_reading();
  Rig r(modem_setup());
  modem.link_as(r.dir.path(), "COM1");
  r.s->nam = test::name("Smith", "John");
  r.kb.type("h")
      .check([&] { EXPECT_EQ(message_row(r), pad("COM1: send timed out", 25)); })
      .press(K::Enter);
  AUTODIAL(*r.s);
  EXPECT_TRUE(r.kb.finished());
  EXPECT_EQ(modem.open_on_slave(), 1) << "the port is released";
}

// The timer tick from the steady clock, for receiving from the real device; the waits are
// bounded by the module's time-outs.
struct SteadyTicks : Ticks {
  uint32_t count() override {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return uint32_t(ms * 182 / 10000);
  }
  void pause() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

TEST(SerialDevice, TheReceiverThreadFillsTheRingBufferWithTheLossRule) {
  PtyModem modem;
  ASSERT_TRUE(modem.ok());
  test::TempDir dir;
  modem.link_as(dir.path(), "COM1");
  LinuxSerialPorts ports(dir.path());
  std::string error;
  std::unique_ptr<Uart> uart = ports.open(0, error);
  ASSERT_TRUE(uart) << error;
  SteadyTicks ticks;
  std::string ring(30, ' ');
  {
    Comm1 comm(*uart, ticks);
    comm.SETCOM(9600, 0, 1, 8, 5, 0);
    comm.ARMCOM(0, ring);
    comm.USECOM(0);

    modem.answer("OK\r\n");
    std::string line(10, ' ');
    comm.RECVLINE(line, "\n");
    EXPECT_EQ(line, "OK\r\n      ");

    const std::string flood = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";  // 40 bytes
    modem.answer(flood);
    uint32_t status = 0;
    const uint32_t start = ticks.count();
    while (!((status = comm.BUFFERSTATUS(0)) & 4) && ticks.count() - start < 91) ticks.pause();
    EXPECT_EQ(status, 30u * 65536 + 2 + 4 + 8);
    std::string got(30, ' ');
    comm.RECVBLOCK(got, 30);
    EXPECT_EQ(got, flood.substr(0, 30));
    comm.SENDLINE("ATH0\r", "\r");
    EXPECT_FALSE(comm.send_stalled());
  }
  EXPECT_EQ(modem.read(5), "ATH0\r");
}

}  // namespace
}  // namespace q
