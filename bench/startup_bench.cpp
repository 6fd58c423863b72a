// Start-up to the main menu: open the three data files, load the categories and the setup
// record, draw the menu, and wait for the first key. Beside it, the bare SQLite open of the
// same names file and a read of the first row, the least any start must do.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>

#include "generator.h"
#include "data/session.h"
#include "platform/clock.h"
#include "platform/help.h"
#include "platform/keyboard.h"
#include "store/data_files.h"
#include "platform/print_device.h"
#include "platform/screen.h"
#include "platform/serial_linux.h"
#include "shell/start.h"

namespace {

struct MenuShown {};

// A keyboard whose first wait ends the run: the menu is on the screen by then.
class StopAtFirstKey : public q::Keyboard {
 public:
  q::Key get() override { throw MenuShown{}; }
  bool key_waiting() override { return false; }
};

void BM_StartToMainMenu(benchmark::State& st) {
  const auto& dir = q::bench::bench_data_dir(st.range(0));
  for (auto _ : st) {
    q::DataFiles d;
    if (auto failure = q::open_data(d, dir)) {
      st.SkipWithError(failure->c_str());
      return;
    }
    q::Screen scr;
    StopAtFirstKey kb;
    q::SystemClock clock;
    q::Help help;
    q::SystemPrintDevices print;
    q::LinuxSerialPorts serial(dir);
    auto s = q::open_session(d, {scr, kb, clock, help, print, serial}, dir);
    try {
      q::NAMES(*s);
    } catch (const MenuShown&) {
    }
  }
}
BENCHMARK(BM_StartToMainMenu)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SqliteOpenAndFirstRow(benchmark::State& st) {
  const auto& dir = q::bench::bench_data_dir(st.range(0));
  std::string file = (dir / "NAMES.DAT").string();
  for (auto _ : st) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      throw std::runtime_error("open failed");
    sqlite3_exec(db, "SELECT * FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
}
BENCHMARK(BM_SqliteOpenAndFirstRow)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
