// The PC hardware under the serial module, as the module sees it: the 8250 UART registers at
// their I/O addresses, the interrupt controller, the interrupt vectors and the processor's
// interrupt flag. The Linux backend plays this hardware over a serial device; tests play it
// with an emulated UART.
#pragma once
#include <cstdint>
#include <functional>

namespace q {

// Offsets of the 8250 registers from a port's base address.
namespace reg {
constexpr uint16_t DATA = 0;  // receive / transmit; divisor low while the latch is open
constexpr uint16_t IER = 1;   // interrupt enable; divisor high while the latch is open
constexpr uint16_t IIR = 2;   // interrupt identification
constexpr uint16_t LCR = 3;   // line control
constexpr uint16_t MCR = 4;   // modem control
constexpr uint16_t LSR = 5;   // line status
constexpr uint16_t MSR = 6;   // modem status
}  // namespace reg

// Bits of the registers.
namespace bit {
// Line control: the word length is its two low bits (data bits - 5); one stop bit unless
// LCR_TWO_STOP; parity none, odd (LCR_PARITY) or even (LCR_PARITY | LCR_EVEN), held at one
// value by LCR_STICK.
constexpr uint8_t LCR_WORD_LENGTH = 0x03, LCR_TWO_STOP = 0x04, LCR_PARITY = 0x08,
                  LCR_EVEN = 0x10, LCR_STICK = 0x20;
constexpr uint8_t LCR_BREAK = 0x40, LCR_DLAB = 0x80;
constexpr uint8_t MCR_DTR = 0x01, MCR_RTS = 0x02, MCR_OUT2 = 0x08;
constexpr uint8_t LSR_DATA = 0x01, LSR_ERRORS = 0x0E, LSR_THRE = 0x20, LSR_TEMT = 0x40;
constexpr uint8_t MSR_CTS = 0x10, MSR_DSR = 0x20, MSR_RI = 0x40, MSR_DCD = 0x80;
constexpr uint8_t IER_RECEIVED = 0x01;
}  // namespace bit

// An interrupt handler; an empty one stands for "nothing installed".
using Vector = std::function<void()>;

class Uart {
 public:
  virtual ~Uart() = default;

  // I/O port access.
  virtual uint8_t in(uint16_t address) = 0;
  virtual void out(uint16_t address, uint8_t value) = 0;

  // The interrupt controller: its mask register (bit n set: IRQ n masked) and the
  // end-of-interrupt command.
  virtual uint8_t irq_mask() = 0;
  virtual void set_irq_mask(uint8_t mask) = 0;
  virtual void end_of_interrupt() = 0;

  // The interrupt vectors. Callers change them only with interrupts disabled.
  virtual Vector vector(int n) = 0;
  virtual void set_vector(int n, Vector v) = 0;

  // The processor's interrupt flag. While interrupts are disabled no handler runs, and no
  // handler call is under way; handlers themselves run with interrupts disabled.
  virtual void disable_interrupts() = 0;
  virtual void enable_interrupts() = 0;
};

// Interrupts disabled for the life of the guard.
class InterruptsOff {
 public:
  explicit InterruptsOff(Uart& hw) : hw_(hw) { hw_.disable_interrupts(); }
  ~InterruptsOff() { hw_.enable_interrupts(); }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  Uart& hw_;
};

}  // namespace q
