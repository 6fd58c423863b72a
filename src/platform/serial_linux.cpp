// The Linux serial backend: an 8250 played over a serial device, its receive interrupt
// played by a receiver thread.
#include "platform/serial_linux.h"

// termios2 (any line speed) comes from the kernel's header, which cannot share a unit with
// <termios.h>; this file uses the ioctls directly.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/posix.h"

namespace q {

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kBases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int kIrqs[] = {4, 3, 4, 3};
constexpr unsigned kUartClock = 115200;  // 1.8432 MHz / 16: speed = kUartClock / divisor

struct SpeedCode {
  unsigned speed;
  unsigned code;
};
constexpr SpeedCode kSpeedCodes[] = {
    {50, B50},     {75, B75},     {110, B110},   {150, B150},   {300, B300},
    {600, B600},   {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800},
    {9600, B9600}, {19200, B19200}, {38400, B38400}};

// Standard speeds keep their usual code so that every tool reads them back as set.
void set_speed(termios2& t, unsigned speed) {
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  for (const SpeedCode& s : kSpeedCodes)
    if (s.speed == speed) {
      t.c_cflag |= s.code;
      return;
    }
  t.c_cflag |= BOTHER;
  t.c_ispeed = t.c_ospeed = speed;
}

void make_raw(termios2& t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // No waiting for carrier or for CTS in the driver: the module does its own waiting.
  // Closing drops DTR, so a modem never stays off-hook behind us.
  t.c_cflag &= ~CRTSCTS;
  t.c_cflag |= CREAD | CLOCAL | HUPCL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

// Line control register value for a termios character format.
uint8_t line_control_of(const termios2& t) {
  uint8_t lcr = uint8_t((t.c_cflag & CSIZE) >> 4);  // CS5..CS8 -> 0..3
  if (t.c_cflag & CSTOPB) lcr |= bit::LCR_TWO_STOP;
  if (t.c_cflag & PARENB)
    lcr |= (t.c_cflag & PARODD) ? bit::LCR_PARITY : bit::LCR_PARITY | bit::LCR_EVEN;
  return lcr;
}

void set_format(termios2& t, uint8_t lcr) {
  t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  t.c_cflag |= unsigned(lcr & bit::LCR_WORD_LENGTH) << 4;
  if (lcr & bit::LCR_TWO_STOP) t.c_cflag |= CSTOPB;
  if (lcr & bit::LCR_PARITY) {
    t.c_cflag |= PARENB;
    if (!(lcr & bit::LCR_EVEN)) t.c_cflag |= PARODD;
    if (lcr & bit::LCR_STICK) t.c_cflag |= CMSPAR;
    t.c_iflag |= INPCK;
  } else {
    t.c_iflag &= ~INPCK;
  }
}

unsigned speed_of(const termios2& t) {
  if ((t.c_cflag & CBAUD) == BOTHER) return t.c_ospeed;
  for (const SpeedCode& s : kSpeedCodes)
    if ((t.c_cflag & CBAUD) == s.code) return s.speed;
  return t.c_ospeed;
}

std::string open_failure(int err) {
  switch (err) {
    case ENOENT: case ENXIO: case ENODEV: case EIO: return "not found";
    case EACCES: case EPERM: return "permission denied";
    case EBUSY: return "in use";
    default: return "cannot open";
  }
}

// One 8250 at its port's base address, played over an open serial device. Addresses of
// other ports read as an empty bus. Register state is guarded by io_; cpu_ is the
// processor's interrupt flag, held by the receiver thread while it runs a handler.
class LinuxUart : public Uart {
 public:
  LinuxUart(Fd fd, const termios2& original, uint16_t base, int irq);
  ~LinuxUart() override;

  uint8_t in(uint16_t address) override;
  void out(uint16_t address, uint8_t value) override;
  uint8_t irq_mask() override;
  void set_irq_mask(uint8_t mask) override;
  void end_of_interrupt() override {}
  Vector vector(int n) override;
  void set_vector(int n, Vector v) override;
  void disable_interrupts() override { cpu_.lock(); }
  void enable_interrupts() override { cpu_.unlock(); }

 private:
  bool divisor_latch() const { return lcr_ & bit::LCR_DLAB; }
  void set_line_control(uint8_t v);
  void apply_line_settings();
  void set_modem_control(uint8_t v);
  uint8_t line_status();
  uint8_t modem_status();
  void flush_transmit();

  void receive_loop();
  bool wait(bool for_data, int timeout_ms);
  void deliver(uint8_t byte);
  Vector pending_interrupt();

  const Fd fd_;
  const termios2 original_;
  termios2 settings_;
  const uint16_t base_;
  const int irq_;

  std::mutex io_;
  uint8_t lcr_ = 0, ier_ = 0, mcr_ = 0, msr_lines_ = 0;
  uint16_t divisor_ = 0;
  std::optional<uint8_t> received_;  // the receive register, while it holds a byte
  std::string transmit_;             // written bytes the device has not yet taken
  uint8_t mask_ = 0xFF;
  std::map<int, Vector> vectors_;

  std::mutex cpu_;
  Fd wake_in_, wake_out_;  // a byte on this pipe stops the receiver
  std::thread receiver_;
};

LinuxUart::LinuxUart(Fd fd, const termios2& original, uint16_t base, int irq)
    : fd_(std::move(fd)), original_(original), settings_(original), base_(base), irq_(irq) {
  make_raw(settings_);
  ioctl(fd_.get(), TCSETS2, &settings_);
  const unsigned speed = speed_of(settings_);
  divisor_ = uint16_t(speed ? kUartClock / speed : 0);
  lcr_ = line_control_of(settings_);
  if (int wake[2]; pipe2(wake, O_CLOEXEC) == 0) {
    wake_in_.reset(wake[0]);
    wake_out_.reset(wake[1]);
  }
  receiver_ = std::thread([this] { receive_loop(); });
}

LinuxUart::~LinuxUart() {
  if (wake_out_) write_all(wake_out_.get(), std::string_view("", 1));
  receiver_.join();
  ioctl(fd_.get(), TCSETS2, &original_);
}

uint8_t LinuxUart::in(uint16_t address) {
  if (address < base_ || address > base_ + reg::MSR) return 0xFF;
  std::lock_guard lock(io_);
  switch (address - base_) {
    case reg::DATA: {
      if (divisor_latch()) return uint8_t(divisor_ & 0xFF);
      const uint8_t byte = received_.value_or(0);
      received_.reset();
      return byte;
    }
    case reg::IER: return divisor_latch() ? uint8_t(divisor_ >> 8) : ier_;
    case reg::IIR: return received_ && (ier_ & bit::IER_RECEIVED) ? 0x04 : 0x01;
    case reg::LCR: return lcr_;
    case reg::MCR: return mcr_;
    case reg::LSR: return line_status();
    default: return modem_status();
  }
}

void LinuxUart::out(uint16_t address, uint8_t value) {
  if (address < base_ || address > base_ + reg::MSR) return;
  std::lock_guard lock(io_);
  switch (address - base_) {
    case reg::DATA:
      if (divisor_latch()) {
        divisor_ = uint16_t((divisor_ & 0xFF00) | value);
      } else {
        transmit_ += char(value);
        flush_transmit();
      }
      break;
    case reg::IER:
      if (divisor_latch()) divisor_ = uint16_t((divisor_ & 0x00FF) | value << 8);
      else ier_ = value & 0x0F;
      break;
    case reg::LCR: set_line_control(value); break;
    case reg::MCR: set_modem_control(value); break;
    default: break;  // the status registers take no settings here
  }
}

void LinuxUart::set_line_control(uint8_t v) {
  const bool was_break = lcr_ & bit::LCR_BREAK;
  lcr_ = v;
  if (bool(v & bit::LCR_BREAK) != was_break) ioctl(fd_.get(), v & bit::LCR_BREAK ? TIOCSBRK : TIOCCBRK);
  if (!divisor_latch()) apply_line_settings();
}

void LinuxUart::apply_line_settings() {
  if (divisor_ == 0) return;  // no speed a line can run at
  set_speed(settings_, kUartClock / divisor_);
  set_format(settings_, lcr_);
  ioctl(fd_.get(), TCSETS2, &settings_);
}

// Lines a pseudo-terminal or a bare adapter lacks make these calls fail; that is harmless.
void LinuxUart::set_modem_control(uint8_t v) {
  mcr_ = v;
  int on = 0, off = 0;
  (v & bit::MCR_DTR ? on : off) |= TIOCM_DTR;
  (v & bit::MCR_RTS ? on : off) |= TIOCM_RTS;
  if (on) ioctl(fd_.get(), TIOCMBIS, &on);
  if (off) ioctl(fd_.get(), TIOCMBIC, &off);
}

// What the device does not take now stays behind: the transmitter stays busy.
void LinuxUart::flush_transmit() { transmit_.erase(0, write_all(fd_.get(), transmit_)); }

// The transmitter counts as empty once the device took every byte and its output queue
// has drained, so that a send is on the line when it returns, as the module expects.
uint8_t LinuxUart::line_status() {
  flush_transmit();
  uint8_t lsr = received_ ? bit::LSR_DATA : 0;
  if (transmit_.empty()) {
    lsr |= bit::LSR_THRE;
    int queued = 0;
    if (ioctl(fd_.get(), TIOCOUTQ, &queued) != 0 || queued == 0) lsr |= bit::LSR_TEMT;
  }
  return lsr;
}

// A line without modem-control signals (a pseudo-terminal) counts as ready: CTS and DSR on.
uint8_t LinuxUart::modem_status() {
  int lines = 0;
  uint8_t now = bit::MSR_CTS | bit::MSR_DSR;
  if (ioctl(fd_.get(), TIOCMGET, &lines) == 0) {
    now = 0;
    if (lines & TIOCM_CTS) now |= bit::MSR_CTS;
    if (lines & TIOCM_DSR) now |= bit::MSR_DSR;
    if (lines & TIOCM_RI) now |= bit::MSR_RI;
    if (lines & TIOCM_CD) now |= bit::MSR_DCD;
  }
  const uint8_t changed = now ^ msr_lines_;
  uint8_t deltas = uint8_t((changed >> 4) & 0x0B);  // CTS, DSR, DCD changed
  if ((msr_lines_ & bit::MSR_RI) && !(now & bit::MSR_RI)) deltas |= 0x04;  // ring ended
  msr_lines_ = now;
  return now | deltas;
}

uint8_t LinuxUart::irq_mask() {
  std::lock_guard lock(io_);
  return mask_;
}

void LinuxUart::set_irq_mask(uint8_t mask) {
  std::lock_guard lock(io_);
  mask_ = mask;
}

Vector LinuxUart::vector(int n) {
  std::lock_guard lock(io_);
  auto it = vectors_.find(n);
  return it == vectors_.end() ? Vector{} : it->second;
}

void LinuxUart::set_vector(int n, Vector v) {
  std::lock_guard lock(io_);
  vectors_[n] = std::move(v);
}

// Waits for the device to be readable (or, without for_data, only for the stop signal);
// false when the receiver is to stop.
bool LinuxUart::wait(bool for_data, int timeout_ms) {
  pollfd fds[2] = {{wake_in_.get(), POLLIN, 0}, {fd_.get(), POLLIN, 0}};
  int r;
  while ((r = poll(fds, for_data ? 2 : 1, timeout_ms)) < 0 && errno == EINTR) {}
  return r >= 0 && !(fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
}

void LinuxUart::receive_loop() {
  if (!wake_in_) return;
  bool device_alive = true;
  for (;;) {
    if (!wait(device_alive, -1)) return;
    uint8_t byte;
    const ssize_t n = ::read(fd_.get(), &byte, 1);
    if (n == 1) deliver(byte);
    else if (n == 0 || (errno != EAGAIN && errno != EINTR)) device_alive = false;  // hung up
  }
}

// The byte waits in the receive register until a handler (or a read of the register)
// takes it. While the receive interrupt is off, look again every 20 ms.
void LinuxUart::deliver(uint8_t byte) {
  {
    std::lock_guard lock(io_);
    received_ = byte;
  }
  for (;;) {
    {
      std::lock_guard cpu(cpu_);
      if (Vector handler = pending_interrupt()) handler();
    }
    {
      std::lock_guard lock(io_);
      if (!received_) return;
    }
    if (!wait(false, 20)) return;
  }
}

// The handler to run now: the UART raises its IRQ (a byte, receive interrupts enabled, OUT2
// on), the controller lets it through, and a vector is installed.
Vector LinuxUart::pending_interrupt() {
  std::lock_guard lock(io_);
  if (!received_ || !(ier_ & bit::IER_RECEIVED) || !(mcr_ & bit::MCR_OUT2)) return {};
  if (mask_ & (1 << irq_)) return {};
  auto it = vectors_.find(irq_ + 8);
  return it == vectors_.end() ? Vector{} : it->second;
}

}  // namespace

fs::path serial_device(const fs::path& data_dir, int index) {
  const fs::path own = data_dir / ("COM" + std::to_string(index + 1));
  std::error_code ec;
  if (fs::exists(fs::symlink_status(own, ec))) return own;
  return "/dev/ttyS" + std::to_string(index);
}

std::unique_ptr<Uart> LinuxSerialPorts::open(int index, std::string& error) {
  const std::string name = "COM" + std::to_string(index + 1);
  if (index < 0 || index > 3) {
    error = name + ": not found";
    return nullptr;
  }
  const fs::path device = serial_device(dir_, index);
  Fd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    error = name + ": " + open_failure(errno);
    return nullptr;
  }
  termios2 t;
  if (ioctl(fd.get(), TCGETS2, &t) != 0) {
    error = name + ": not a serial line";
    return nullptr;
  }
  return std::make_unique<LinuxUart>(std::move(fd), t, kBases[index], kIrqs[index]);
}

}  // namespace q
