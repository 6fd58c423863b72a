// The serial ports of a Linux system, played as 8250 hardware for the serial module: the
// register writes become line settings, modem-control lines and breaks on the serial
// device, and a receiver thread plays the receive interrupt.
#pragma once
#include <filesystem>

#include "platform/serial_ports.h"

namespace q {

// COMn is the file or symlink named COMn in the data directory when one stands there (a
// USB modem: ln -s /dev/ttyACM0 COM1), else /dev/ttyS(n-1).
std::filesystem::path serial_device(const std::filesystem::path& data_dir, int index);

class LinuxSerialPorts : public SerialPorts {
 public:
  explicit LinuxSerialPorts(std::filesystem::path data_dir) : dir_(std::move(data_dir)) {}
  // Fails plainly for a device that is missing, can't be opened or is not a serial line.
  std::unique_ptr<Uart> open(int index, std::string& error) override;

 private:
  std::filesystem::path dir_;
};

}  // namespace q
