#include "dialing/emulated_uart.h"

namespace q::test {

EmulatedUart::Chip* EmulatedUart::chip_at(uint16_t address, uint16_t& r) {
  for (Chip& c : chips)
    if (address >= c.base && address <= c.base + reg::MSR) {
      r = uint16_t(address - c.base);
      return &c;
    }
  return nullptr;
}

uint8_t EmulatedUart::in(uint16_t address) {
  uint16_t r;
  Chip* c = chip_at(address, r);
  if (!c) return 0xFF;
  const bool latch = c->lcr & bit::LCR_DLAB;
  switch (r) {
    case reg::DATA: {
      if (latch) return uint8_t(c->divisor & 0xFF);
      if (c->received.empty()) return 0;
      const uint8_t b = c->received.front();
      c->received.pop_front();
      return b;
    }
    case reg::IER: return latch ? uint8_t(c->divisor >> 8) : c->ier;
    case reg::IIR: return !c->received.empty() && (c->ier & 1) ? 0x04 : 0x01;
    case reg::LCR: return c->lcr;
    case reg::MCR: return c->mcr;
    case reg::LSR: {
      uint8_t lsr = uint8_t((c->received.empty() ? 0 : bit::LSR_DATA) | c->line_errors);
      if (c->transmitter_ready) lsr |= bit::LSR_THRE | bit::LSR_TEMT;
      c->line_errors = 0;
      return lsr;
    }
    default: return c->msr;
  }
}

void EmulatedUart::out(uint16_t address, uint8_t value) {
  writes.push_back({address, value});
  uint16_t r;
  Chip* c = chip_at(address, r);
  if (!c) return;
  const bool latch = c->lcr & bit::LCR_DLAB;
  switch (r) {
    case reg::DATA:
      if (latch) {
        c->divisor = uint16_t((c->divisor & 0xFF00) | value);
      } else {
        c->sent += char(value);
        c->sent_at.push_back(stamp ? stamp() : 0);
      }
      break;
    case reg::IER:
      if (latch) c->divisor = uint16_t((c->divisor & 0x00FF) | value << 8);
      else c->ier = value;
      break;
    case reg::LCR: c->lcr = value; break;
    case reg::MCR: c->mcr = value; break;
    default: break;
  }
}

std::vector<uint8_t> EmulatedUart::writes_to(uint16_t address) const {
  std::vector<uint8_t> v;
  for (const auto& [a, value] : writes)
    if (a == address) v.push_back(value);
  return v;
}

void EmulatedUart::set_irq_mask(uint8_t m) {
  if (!disabled_) ++changes_with_interrupts_on;
  mask = m;
}

Vector EmulatedUart::vector(int n) {
  auto it = vectors.find(n);
  return it == vectors.end() ? Vector{} : it->second;
}

void EmulatedUart::set_vector(int n, Vector v) {
  if (!disabled_) ++changes_with_interrupts_on;
  vectors[n] = std::move(v);
}

void EmulatedUart::disable_interrupts() {
  if (disabled_) ++nested_disables;
  disabled_ = true;
}

void EmulatedUart::enable_interrupts() {
  disabled_ = false;
  std::vector<int> irqs;
  irqs.swap(deferred_);
  for (int irq : irqs) interrupt(irq);
}

void EmulatedUart::interrupt(int irq) {
  if (disabled_) {
    deferred_.push_back(irq);
    return;
  }
  if (mask & (1 << irq)) return;
  Vector handler = vector(irq + 8);
  if (!handler) return;
  disabled_ = true;  // as the processor enters a handler
  handler();
  disabled_ = false;
}

void EmulatedUart::receive(int index, std::string_view bytes) {
  Chip& c = chips[size_t(index)];
  for (char b : bytes) {
    c.received.push_back(uint8_t(b));
    if ((c.ier & bit::IER_RECEIVED) && (c.mcr & bit::MCR_OUT2)) interrupt(c.irq);
  }
}

namespace {
// The emulated PC lent out as a port's hardware; the lender counts what is held.
class Lent : public Uart {
 public:
  Lent(Uart& pc, int& held) : pc_(pc), held_(held) { ++held_; }
  ~Lent() override { --held_; }
  uint8_t in(uint16_t a) override { return pc_.in(a); }
  void out(uint16_t a, uint8_t v) override { pc_.out(a, v); }
  uint8_t irq_mask() override { return pc_.irq_mask(); }
  void set_irq_mask(uint8_t m) override { pc_.set_irq_mask(m); }
  void end_of_interrupt() override { pc_.end_of_interrupt(); }
  Vector vector(int n) override { return pc_.vector(n); }
  void set_vector(int n, Vector v) override { pc_.set_vector(n, std::move(v)); }
  void disable_interrupts() override { pc_.disable_interrupts(); }
  void enable_interrupts() override { pc_.enable_interrupts(); }

 private:
  Uart& pc_;
  int& held_;
};
}  // namespace

std::unique_ptr<Uart> EmulatedPorts::open(int index, std::string& error) {
  indexes.push_back(index);
  if (!refuse.empty()) {
    error = refuse;
    return nullptr;
  }
  ++opened;
  return std::make_unique<Lent>(pc, held);
}

}  // namespace q::test
