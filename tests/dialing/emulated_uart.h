// An emulated PC for the serial module: four 8250s at the usual addresses, the interrupt
// controller and the vectors. It records every register write, takes received bytes,
// line errors and modem status from the test, and raises the receive interrupt as the
// chip would.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialing/comm1.h"
#include "platform/serial_ports.h"
#include "platform/uart.h"

namespace q::test {

class EmulatedUart : public Uart {
 public:
  struct Chip {
    uint16_t base;
    int irq;
    uint8_t lcr = 0, ier = 0, mcr = 0, msr = 0xB0;
    uint16_t divisor = 0;
    uint8_t line_errors = 0;       // reported once by the next line-status read
    std::deque<uint8_t> received;  // not yet read from the receive register
    bool transmitter_ready = true;
    std::string sent;
    std::vector<int64_t> sent_at;  // the stamp of each sent byte
  };

  std::array<Chip, 4> chips{Chip{0x3F8, 4}, Chip{0x2F8, 3}, Chip{0x3E8, 4}, Chip{0x2E8, 3}};
  std::vector<std::pair<uint16_t, uint8_t>> writes;  // every out(), in order
  uint8_t mask = 0xFF;
  std::map<int, Vector> vectors;
  int end_of_interrupts = 0;
  int changes_with_interrupts_on = 0;  // mask or vector changed without disabling
  int nested_disables = 0;             // interrupts disabled while already disabled
  std::function<int64_t()> stamp;      // tags sent bytes (a clock), when set

  // Bytes arriving at chip `index`; each raises its interrupt when the chip lets it.
  void receive(int index, std::string_view bytes);
  // Runs the handler at vector irq + 8 when the controller lets the IRQ through; with
  // interrupts disabled, once they are enabled again.
  void interrupt(int irq);
  // The writes to one register address, in order.
  std::vector<uint8_t> writes_to(uint16_t address) const;

  uint8_t in(uint16_t address) override;
  void out(uint16_t address, uint8_t value) override;
  uint8_t irq_mask() override { return mask; }
  void set_irq_mask(uint8_t m) override;
  void end_of_interrupt() override { ++end_of_interrupts; }
  Vector vector(int n) override;
  void set_vector(int n, Vector v) override;
  void disable_interrupts() override;
  void enable_interrupts() override;

 private:
  Chip* chip_at(uint16_t address, uint16_t& r);
  bool disabled_ = false;
  std::vector<int> deferred_;  // IRQs raised while interrupts were disabled
};

// A timer tick that moves only when the module pauses, one tick a pause; `on_pause` lets a
// test make things happen at a given tick.
struct FakeTicks : Ticks {
  uint32_t now = 1000;
  std::function<void(uint32_t)> on_pause;
  uint32_t count() override { return now; }
  void pause() override {
    ++now;
    if (on_pause) on_pause(now);
  }
};

// Serial ports that hand out the one emulated PC, counting how many are held open.
class EmulatedPorts : public SerialPorts {
 public:
  EmulatedUart pc;
  int opened = 0;
  int held = 0;
  std::vector<int> indexes;  // asked for, in order
  std::string refuse;        // when set, open fails with this text

  std::unique_ptr<Uart> open(int index, std::string& error) override;
};

}  // namespace q::test
