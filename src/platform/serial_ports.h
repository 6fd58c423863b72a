// The serial ports the dialer reaches: the system's own serial devices in the program, an
// emulated UART in tests. The session holds one (Session::serial); null means the system's.
#pragma once
#include <memory>
#include <string>

#include "platform/uart.h"

namespace q {

class SerialPorts {
 public:
  virtual ~SerialPorts() = default;
  // The hardware of serial port `index` (0 = COM1), with the port's UART at its usual base
  // address and IRQ; or null, with a short reason ("COM1: not found") in `error`.
  virtual std::unique_ptr<Uart> open(int index, std::string& error) = 0;
};

}  // namespace q
