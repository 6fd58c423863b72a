// The headless test rig: a memory screen, a scripted keyboard, a fixed clock and a
// temporary data directory made like quillory-init makes one.
#pragma once
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/session.h"
#include "platform/clock.h"
#include "platform/help.h"
#include "platform/keyboard.h"
#include "store/data_files.h"
#include "store/sqlite_cats_store.h"
#include "store/sqlite_names_store.h"
#include "support/engines.h"
#include "platform/print_device.h"
#include "platform/screen.h"
#include "platform/serial_linux.h"

namespace q::test {

// Keys as a person types them. A key is delivered when the program waits for one; the
// "key waiting?" poll sees only keys marked as typed ahead (during a long run). A step may
// instead be a check, run on the screen as it is when the program next waits for a key.
class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard& press(K k, int times = 1);
  ScriptedKeyboard& press(Key k);
  // Each character of UTF-8 text; a byte that is not UTF-8 types its code page 437 glyph.
  ScriptedKeyboard& type(std::string_view text);
  ScriptedKeyboard& ahead(K k);
  ScriptedKeyboard& ahead(Key k);
  ScriptedKeyboard& check(std::function<void()> f);

  Key get() override;  // throws when the script has run out: the test fails, never hangs
  // Asks `changed` before each check and each key: a check that writes through another
  // store is seen before the next check or key, as a person would see it.
  std::optional<Key> get_watching(const std::function<bool()>& changed) override;
  bool key_waiting() override;
  bool reports_shift_keys() const override { return shift_keys; }
  bool finished() const { return steps_.empty(); }

  bool shift_keys = true;  // the terminal announced a protocol that reports Shift+Enter

 private:
  struct Step {
    Key key;
    bool ahead = false;
    std::function<void()> check;
  };
  void run_checks();
  std::deque<Step> steps_;
};

class FixedClock : public Clock {
 public:
  Now t{2026, 12, 13, 17, 30, 0, 0};
  Now now() override { return t; }
  void sleep_hundredths(int n) override;
  long slept = 0;  // hundredths
};

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
 private:
  std::filesystem::path path_;
};

// An environment variable set for the life of a test.
class Env {
 public:
  Env(const char* name, const char* value);
  ~Env();
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Makes empty data files in dir (as quillory-init does), with the given setup record.
void make_data_files(const std::filesystem::path& dir, const SetupRec& set = default_setup());

// A session over a fresh data directory, its names and categories on the engine.
struct Rig {
  explicit Rig(const SetupRec& set = default_setup(), Engine engine = Engine::Sqlite);
  explicit Rig(Engine engine) : Rig(default_setup(), engine) {}
  TempDir dir;
  std::unique_ptr<PgDatabase> database;  // the PostgreSQL engine's, outliving the stores
  std::unique_ptr<DataFiles> files;
  Screen scr;
  ScriptedKeyboard kb;
  FixedClock clock;
  Help help;
  SystemPrintDevices print;
  LinuxSerialPorts serial{dir.path()};
  std::unique_ptr<Session> s;

  std::string row(int r) const { return scr.text(r); }
  std::string at(int r, int c, int width) const { return scr.text(r, c, width); }
  std::string dump() const;  // the 25 rows, for failure messages
  void add_name(const NameRec& n);
  void add_category(char code, const std::string& desc);
};

// The bytes of a file (a print job's output, a text file), empty when there is none.
std::string read_file(const std::filesystem::path& p);

// A name with the given last and first name (others blank).
NameRec name(std::string_view last, std::string_view first = "");

// A name at an address in Laramie, WY, with a home phone, category codes and update date:
// the households the duplicate finder's tests compare.
NameRec laramie(std::string_view first, std::string_view last, std::string_view addr,
                std::string_view zip, std::string_view phone, std::string_view cats,
                int32_t updated);

// The prefix and the number in five digits ("NAME00042"): names that sort in number order.
std::string numbered(const char* prefix, int i);

}  // namespace q::test
