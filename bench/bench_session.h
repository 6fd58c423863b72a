// A session for benchmarks over a cached data directory (bench_data_dir): nobody types, and
// the files are opened without start-up's directory lock, since benchmarks only read the
// cached names and several may use the same files.
#pragma once
#include <filesystem>
#include <memory>

#include "data/session.h"
#include "platform/clock.h"
#include "store/data_files.h"
#include "platform/help.h"
#include "platform/keyboard.h"
#include "platform/posix.h"
#include "platform/print_device.h"
#include "platform/screen.h"
#include "platform/serial_linux.h"

namespace q::bench {

// Nobody types during a benchmark: the Esc check before each name finds no key, at the
// cost the terminal's check has (the clock every time, a poll of a quiet input when due).
class NoKeys : public Keyboard {
 public:
  NoKeys();
  Key get() override;
  bool key_waiting() override;

 private:
  PollPace pace_;
  Fd quiet_, writer_;  // a pipe nobody writes to, standing in for the terminal
};

struct BenchSession {
  // The data files of `data`; text files (export, merge, import) go to `work`.
  BenchSession(const std::filesystem::path& data, const std::filesystem::path& work);
  DataFiles files;
  Screen scr;
  NoKeys kb;
  SystemClock clock;
  Help help;
  SystemPrintDevices print;
  LinuxSerialPorts serial;
  std::unique_ptr<Session> s;
};

}  // namespace q::bench
