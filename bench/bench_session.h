// A session for benchmarks over a cached data directory (bench_data_dir): nobody types, and
// the files are opened without start-up's directory lock, since benchmarks only read the
// cached names and several may use the same files.
#pragma once
#include <filesystem>
#include <memory>
#include <vector>

#include "data/session.h"
#include "platform/cats_store.h"
#include "platform/clock.h"
#include "platform/help.h"
#include "platform/keyboard.h"
#include "platform/names_store.h"
#include "platform/screen.h"
#include "platform/setup_file.h"

namespace q::bench {

// Nobody types during a benchmark: the Esc check before each name finds no key.
class NoKeys : public Keyboard {
 public:
  Key get() override;
  bool key_waiting() override { return false; }
};

struct BenchSession {
  // The data files of `data`; text files (export, merge, import) go to `work`.
  BenchSession(const std::filesystem::path& data, const std::filesystem::path& work);
  NamesStore names;
  CatsStore cats;
  SetupFile setup;
  std::vector<CatRec> cattbl;
  Screen scr;
  NoKeys kb;
  SystemClock clock;
  Help help;
  std::unique_ptr<Session> s;
};

}  // namespace q::bench
