// COMM1, the serial-port module: drives up to four 8250 UARTs (COM1..COM4, index 0..3).
// It receives under interrupt into a ring buffer the caller supplies, sends by polling the
// transmitter, times receives out, and reports buffer, line and modem status.
//
// Numbers are 16-bit values: a port index, taken unsigned, above 3 makes an operation do
// nothing (so -1 is refused too). Text arguments carry their declared length.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uart.h"

namespace q {

// The timer tick the module measures its waits in (18.2 ticks a second), and a short pause
// its polling loops take between looks so that they never spin.
class Ticks {
 public:
  virtual ~Ticks() = default;
  virtual uint32_t count() = 0;
  virtual void pause() = 0;
};

class Comm1 {
 public:
  Comm1(Uart& hw, Ticks& ticks);
  // Disarms every port still armed, so that no handler of a gone module stays installed.
  ~Comm1();
  Comm1(const Comm1&) = delete;
  Comm1& operator=(const Comm1&) = delete;

  // The caller's buffer must stay in place until the port is disarmed.
  void ARMCOM(int port, std::string& buffer);
  void ARMVECT(int port, std::string& buffer);
  void ARMPORT(int port);
  void DISARMCOM(int port);
  void DISARMVECT(int port);
  void DISARMPORT(int port);
  void SETIRQ(int com1, int com2, int com3, int com4);
  void SETPORT(int com1, int com2, int com3, int com4);
  void SETCOM(int speed, int parity, int stop_bits, int data_bits, int timeout, int port);
  void USECOM(int port);
  void CLEARCOM(int port);
  void RECVBLOCK(std::string& buffer, int count);
  void RECVLINE(std::string& buffer, std::string_view terminator);
  void SENDBLOCK(std::string_view data, int count);
  void SENDLINE(std::string_view line, std::string_view terminator);
  static uint32_t COMCHKSUM(std::string_view data);
  uint32_t BUFFERSTATUS(int port);
  uint32_t LINESTATUS(int port);
  uint32_t MODEMSTATUS(int port);
  void INIT_TERM();
  void ALERT_TERM(int port, int ticks);
  void SETDUPLEX(int port, int value);
  void SETCOMTIME(int port, int value);

  // Whether the last send gave up because the transmitter never emptied (or, in half
  // duplex, CTS never came) within kSendLimit ticks: a device that does not take data.
  bool send_stalled() const { return stalled_; }
  static constexpr uint32_t kSendLimit = 36;  // about two seconds
  // Whether SETCOM takes this speed.
  static bool has_speed(int speed);

 private:
  struct Port {
    uint16_t base;
    int irq;
    bool armed = false;
    std::optional<Vector> saved;  // the vector our handler replaced, while installed
    uint16_t duplex = 1;          // non-zero: full duplex
    uint16_t time_unit = 1;       // non-zero: SETCOM's time-out is in seconds
    uint16_t timeout = 18;        // ticks
    char* ring = nullptr;
    size_t len = 0, read = 0, write = 0;
    uint8_t flags = 0;   // data waiting, a byte lost (comm1.cpp names the bits)
    uint8_t status = 0;  // timed out, line errors, a byte lost
  };

  Port* port_at(int port);
  uint8_t in(const Port& p, uint16_t r) { return hw_.in(uint16_t(p.base + r)); }
  void out(const Port& p, uint16_t r, uint8_t v) { hw_.out(uint16_t(p.base + r), v); }

  void receive_interrupt();
  void store_received(Port& p, uint8_t byte);
  bool data_waiting(Port& p);
  bool take(char& c);
  void wait_for_data(Port& p);
  void send(std::string_view data, std::string_view terminator);
  bool wait_until(const std::function<bool()>& ready);
  void wait_ticks(uint32_t n);

  Uart& hw_;
  Ticks& ticks_;
  std::array<Port, 4> ports_;
  int current_ = 0;
  std::vector<int> installed_;  // ports whose handler is installed, in the order armed
  bool stalled_ = false;
};

}  // namespace q
