#include "dialing/comm1.h"

#include <algorithm>

namespace q {

namespace {

// Modem control while armed: DTR, OUT2 to let the interrupt through, and RTS on (full
// duplex, or half duplex while it sends) or off.
constexpr uint8_t kRtsOn = bit::MCR_DTR | bit::MCR_RTS | bit::MCR_OUT2;
constexpr uint8_t kRtsOff = bit::MCR_DTR | bit::MCR_OUT2;
constexpr uint8_t kTransmitterEmpty = bit::LSR_THRE | bit::LSR_TEMT;
// The modem status lines without their change bits.
constexpr uint8_t kModemLines = bit::MSR_CTS | bit::MSR_DSR | bit::MSR_RI | bit::MSR_DCD;

// A port's data flags, and its status bits (the line errors of LSR_ERRORS lie between).
constexpr uint8_t kDataWaiting = 0x01, kFlagLost = 0x02;
constexpr uint8_t kTimedOut = 0x01, kStatusLost = 0x10;
// The flags BUFFERSTATUS reports.
constexpr uint32_t kReportTimedOut = 1, kReportWaiting = 2, kReportLost = 4, kReportHalfFull = 8;

struct SpeedDivisor {
  uint16_t speed, divisor;
};
// Divisors for the UART's 1.8432 MHz clock.
constexpr SpeedDivisor kSpeeds[] = {
    {38400, 3},  {19200, 6},  {9600, 12}, {7200, 16}, {4800, 24},  {3600, 32},
    {2400, 48},  {2000, 58},  {1800, 64}, {1200, 96}, {600, 192},  {300, 384},
    {150, 768},  {110, 1047}, {75, 1536}, {50, 2304}};

std::optional<uint16_t> divisor_for(uint16_t speed) {
  for (const SpeedDivisor& s : kSpeeds)
    if (s.speed == speed) return s.divisor;
  return std::nullopt;
}

// 18.2 ticks a second, rounded to the nearest tick; at most 59 seconds.
uint16_t seconds_to_ticks(uint16_t seconds) {
  seconds = std::min<uint16_t>(seconds, 59);
  return uint16_t(seconds * 18 + seconds / 5 + (seconds % 5 >= 3 ? 1 : 0));
}

bool ends_with(std::string_view sent, std::string_view terminator) {
  return !terminator.empty() && sent.size() >= terminator.size() &&
         sent.substr(sent.size() - terminator.size()) == terminator;
}

}  // namespace

Comm1::Comm1(Uart& hw, Ticks& ticks)
    : hw_(hw), ticks_(ticks),
      ports_{Port{0x3F8, 4}, Port{0x2F8, 3}, Port{0x3E8, 4}, Port{0x2E8, 3}} {}

Comm1::~Comm1() {
  // Latest first, so that ports sharing an IRQ put its vector back as they found it.
  while (!installed_.empty()) DISARMCOM(installed_.back());
  for (int i = 0; i < 4; ++i) DISARMPORT(i);
}

Comm1::Port* Comm1::port_at(int port) {
  return uint16_t(port) > 3 ? nullptr : &ports_[uint16_t(port)];
}

bool Comm1::has_speed(int speed) { return divisor_for(uint16_t(speed)).has_value(); }

void Comm1::ARMCOM(int port, std::string& buffer) {
  ARMPORT(port);
  ARMVECT(port, buffer);
}

void Comm1::ARMPORT(int port) {
  Port* p = port_at(port);
  if (!p || p->armed) return;
  out(*p, reg::LCR, in(*p, reg::LCR) & ~bit::LCR_DLAB);
  out(*p, reg::MCR, p->duplex ? kRtsOn : kRtsOff);
  out(*p, reg::IER, bit::IER_RECEIVED);
  in(*p, reg::DATA);  // a stale byte would otherwise hold the receive interrupt off
}

void Comm1::ARMVECT(int port, std::string& buffer) {
  Port* p = port_at(port);
  if (!p || p->saved) return;
  InterruptsOff off(hw_);
  p->armed = true;
  p->ring = buffer.data();
  p->len = buffer.size();
  p->read = p->write = 0;
  p->flags = p->status = 0;
  hw_.set_irq_mask(uint8_t(hw_.irq_mask() & ~(1 << p->irq)));
  p->saved = hw_.vector(p->irq + 8);
  hw_.set_vector(p->irq + 8, [this] { receive_interrupt(); });
  installed_.push_back(port);
}

void Comm1::DISARMCOM(int port) {
  DISARMVECT(port);
  DISARMPORT(port);
}

void Comm1::DISARMVECT(int port) {
  Port* p = port_at(port);
  if (!p || !p->saved) return;
  InterruptsOff off(hw_);
  hw_.set_irq_mask(uint8_t(hw_.irq_mask() | (1 << p->irq)));
  hw_.set_vector(p->irq + 8, *p->saved);
  p->saved.reset();
  std::erase(installed_, port);
}

void Comm1::DISARMPORT(int port) {
  Port* p = port_at(port);
  if (!p || !p->armed) return;
  InterruptsOff off(hw_);
  p->armed = false;
  out(*p, reg::IER, 0);
  out(*p, reg::MCR, 0);  // DTR drops: the modem releases the line
  out(*p, reg::LSR, kTransmitterEmpty);
  out(*p, reg::MSR, in(*p, reg::MSR) & kModemLines);
}

void Comm1::SETIRQ(int com1, int com2, int com3, int com4) {
  InterruptsOff off(hw_);  // the handler reads the port table
  const int irqs[] = {com1, com2, com3, com4};
  for (int i = 0; i < 4; ++i)
    if (uint16_t(irqs[i]) >= 2 && uint16_t(irqs[i]) <= 7) ports_[size_t(i)].irq = irqs[i];
}

void Comm1::SETPORT(int com1, int com2, int com3, int com4) {
  InterruptsOff off(hw_);
  const int bases[] = {com1, com2, com3, com4};
  for (int i = 0; i < 4; ++i)
    if (uint16_t(bases[i]) != 0) ports_[size_t(i)].base = uint16_t(bases[i]);
}

void Comm1::SETCOM(int speed, int parity, int stop_bits, int data_bits, int timeout, int port) {
  Port* p = port_at(port);
  if (!p) return;
  p->timeout = p->time_unit ? seconds_to_ticks(uint16_t(timeout)) : uint16_t(timeout);
  // From here a bad argument stops the set-up; the divisor latch stays open until ARMPORT.
  out(*p, reg::LCR, bit::LCR_DLAB);
  std::optional<uint16_t> divisor = divisor_for(uint16_t(speed));
  if (!divisor) return;
  out(*p, reg::DATA, uint8_t(*divisor & 0xFF));
  out(*p, reg::IER, uint8_t(*divisor >> 8));
  const uint16_t data = uint16_t(data_bits), stop = uint16_t(stop_bits), par = uint16_t(parity);
  if (data != 7 && data != 8) return;
  uint8_t format = uint8_t(data - 5);
  if (stop > 2) return;
  if (stop == 2) format |= bit::LCR_TWO_STOP;
  if (par > 2) return;
  if (par == 1) format |= bit::LCR_PARITY | bit::LCR_EVEN;
  if (par == 2) format |= bit::LCR_PARITY;  // odd
  out(*p, reg::LCR, format);
}

void Comm1::USECOM(int port) {
  if (port_at(port)) current_ = port;
}

void Comm1::CLEARCOM(int port) {
  Port* p = port_at(port);
  if (!p) return;
  InterruptsOff off(hw_);
  p->read = p->write = 0;
  p->flags = p->status = 0;
}

// Runs with interrupts disabled: the hardware calls it so.
void Comm1::receive_interrupt() {
  for (Port& p : ports_) {
    if (!p.armed) continue;
    in(p, reg::IIR);
    uint8_t lsr = in(p, reg::LSR);
    if (!(lsr & bit::LSR_DATA)) continue;
    p.status |= lsr & bit::LSR_ERRORS;
    store_received(p, in(p, reg::DATA));
  }
  hw_.end_of_interrupt();
}

void Comm1::store_received(Port& p, uint8_t byte) {
  // Full and empty both have read == write; the data flag tells them apart. A buffer of no
  // length is always full.
  if (p.len == 0 || (p.write == p.read && (p.flags & kDataWaiting))) {
    p.flags |= kFlagLost;
    p.status |= kStatusLost;
    return;
  }
  p.flags = kDataWaiting;
  p.ring[p.write] = char(byte);
  if (++p.write == p.len) p.write = 0;
}

bool Comm1::data_waiting(Port& p) {
  InterruptsOff off(hw_);
  return p.flags & kDataWaiting;
}

void Comm1::wait_for_data(Port& p) {
  const uint32_t start = ticks_.count();
  while (!data_waiting(p)) {
    if (ticks_.count() - start >= p.timeout) {
      InterruptsOff off(hw_);
      p.status |= kTimedOut;
      return;
    }
    ticks_.pause();
  }
}

// The next received byte of the current port. A byte already waiting is taken at once;
// after a wait, a time-out (this one or an earlier one nobody cleared) ends the operation.
bool Comm1::take(char& c) {
  Port& p = ports_[size_t(current_)];
  if (!data_waiting(p)) {
    wait_for_data(p);
    InterruptsOff off(hw_);
    if (p.status & kTimedOut) return false;
  }
  InterruptsOff off(hw_);
  c = p.ring[p.read];
  if (++p.read == p.len) p.read = 0;
  if (p.read == p.write) p.flags = 0;
  return true;
}

void Comm1::RECVBLOCK(std::string& buffer, int count) {
  const size_t n = std::min<size_t>(uint16_t(count), buffer.size());
  for (size_t i = 0; i < n; ++i)
    if (!take(buffer[i])) return;
}

void Comm1::RECVLINE(std::string& buffer, std::string_view terminator) {
  for (size_t i = 0; i < buffer.size(); ++i) {
    if (!take(buffer[i])) return;
    if (ends_with(std::string_view(buffer).substr(0, i + 1), terminator)) return;
  }
}

bool Comm1::wait_until(const std::function<bool()>& ready) {
  const uint32_t start = ticks_.count();
  while (!ready()) {
    if (ticks_.count() - start >= kSendLimit) {
      stalled_ = true;
      return false;
    }
    ticks_.pause();
  }
  return true;
}

// Sends data on the current port, stopping after the terminator when there is one. A
// device that does not take a byte within kSendLimit ends the send (see send_stalled).
void Comm1::send(std::string_view data, std::string_view terminator) {
  stalled_ = false;
  const Port& p = ports_[size_t(current_)];
  const bool half = p.duplex == 0;
  if (half) out(p, reg::MCR, kRtsOn);
  for (size_t i = 0; i < data.size(); ++i) {
    if (half && !wait_until([&] { return (in(p, reg::MSR) & bit::MSR_CTS) != 0; })) break;
    out(p, reg::DATA, uint8_t(data[i]));
    if (ends_with(data.substr(0, i + 1), terminator)) break;
    if (!wait_until([&] { return (in(p, reg::LSR) & kTransmitterEmpty) == kTransmitterEmpty; }))
      break;
  }
  if (half) out(p, reg::MCR, kRtsOff);
}

void Comm1::SENDBLOCK(std::string_view data, int count) {
  const size_t n = std::min<size_t>(uint16_t(count), data.size());
  if (n > 0) send(data.substr(0, n), {});
}

void Comm1::SENDLINE(std::string_view line, std::string_view terminator) {
  if (!line.empty()) send(line, terminator);
}

uint32_t Comm1::COMCHKSUM(std::string_view data) {
  uint8_t sum = 0;
  for (char c : data) sum = uint8_t(sum + uint8_t(c));
  return sum;
}

uint32_t Comm1::BUFFERSTATUS(int port) {
  Port* p = port_at(port);
  if (!p) return 0;
  InterruptsOff off(hw_);
  uint32_t flags = p->status & kTimedOut ? kReportTimedOut : 0;
  uint32_t waiting = 0;
  if (p->flags & kDataWaiting) {
    flags |= kReportWaiting;
    waiting = p->write > p->read ? uint32_t(p->write - p->read)
                                 : uint32_t(p->write + (p->len - p->read));
    if (waiting >= p->len / 2) flags |= kReportHalfFull;
  }
  if ((p->status & kStatusLost) || (p->flags & kFlagLost)) flags |= kReportLost;
  p->status = 0;
  return waiting * 65536 + flags;
}

uint32_t Comm1::LINESTATUS(int port) {
  Port* p = port_at(port);
  return p ? in(*p, reg::LSR) : 0;
}

uint32_t Comm1::MODEMSTATUS(int port) {
  Port* p = port_at(port);
  return p ? in(*p, reg::MSR) : 0;
}

// The cursor shape belongs to the terminal here, which the screen layer owns.
void Comm1::INIT_TERM() {}

void Comm1::wait_ticks(uint32_t n) {
  const uint32_t start = ticks_.count();
  while (ticks_.count() - start < n) ticks_.pause();
}

void Comm1::ALERT_TERM(int port, int ticks) {
  Port* p = port_at(port);
  if (!p) return;
  const uint8_t lcr = in(*p, reg::LCR);
  out(*p, reg::LCR, lcr | bit::LCR_BREAK);
  wait_ticks(uint16_t(ticks));
  out(*p, reg::LCR, lcr & ~bit::LCR_BREAK);
}

void Comm1::SETDUPLEX(int port, int value) {
  if (Port* p = port_at(port)) p->duplex = uint16_t(value);
}

void Comm1::SETCOMTIME(int port, int value) {
  if (Port* p = port_at(port)) p->time_unit = uint16_t(value);
}

}  // namespace q
