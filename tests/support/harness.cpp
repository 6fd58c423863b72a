/*
 * Runs a session without a terminal: keys come from a queue, the clock moves on when the program
 * sleeps, and the data lives in a temporary folder. Rig ties these together and opens the session
 * once its stores and setup file exist. A test queues keys and checks, then lets the program run;
 * each request for a key takes steps from the front, and a request on an empty queue throws.
 */
#include "support/harness.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "data/cattbl.h"
#include "data/text.h"
#include "data/unicode.h"
#include "platform/cp437.h"
#include "store/sqlite_names_store.h"
#include "store/sqlite_cats_store.h"

namespace q::test {

namespace fs = std::filesystem;

ScriptedKeyboard& ScriptedKeyboard::press(K k, int times) {
  for (int i = 0; i < times; ++i) steps_.push_back({key(k)});
  return *this;
}
ScriptedKeyboard& ScriptedKeyboard::press(Key k) {
  steps_.push_back({k});
  return *this;
}
ScriptedKeyboard& ScriptedKeyboard::type(std::string_view text) {
  // next_char moves i on, so the loop has no step of its own. A byte that is not UTF-8 goes
  // through the code page: a lone 0x82 types é.
  for (size_t i = 0; i < text.size();) {
    const char32_t c = next_char(text, i);
    steps_.push_back({chr(is_raw_byte(c) ? cp437_to_unicode(uint8_t(c & 0xFF)) : c)});
  }
  return *this;
}
ScriptedKeyboard& ScriptedKeyboard::ahead(K k) { return ahead(key(k)); }
ScriptedKeyboard& ScriptedKeyboard::ahead(Key k) {
  steps_.push_back({k, true});
  return *this;
}
ScriptedKeyboard& ScriptedKeyboard::check(std::function<void()> f) {
  // The empty Key only fills the slot; a step with a function set is run and never delivered as a
  // key.
  steps_.push_back({Key{}, false, std::move(f)});
  return *this;
}

void ScriptedKeyboard::run_checks() {
  while (!steps_.empty() && steps_.front().check) {
    // Moved out and popped before the call, so a check that asks for a key or queues more steps
    // does not meet itself at the front again.
    auto f = std::move(steps_.front().check);
    steps_.pop_front();
    f();
  }
}

// With a check and then Enter queued, changed is asked, the check runs, and changed is asked
// again. If it now says yes, nullopt goes back and Enter stays queued for the next call.
std::optional<Key> ScriptedKeyboard::get_watching(const std::function<bool()>& changed) {
  for (;;) {
    if (changed && changed()) return std::nullopt;
    if (steps_.empty() || !steps_.front().check) return get();
    auto f = std::move(steps_.front().check);
    steps_.pop_front();
    f();
  }
}

Key ScriptedKeyboard::get() {
  run_checks();
  if (steps_.empty()) throw std::runtime_error("the key script ran out: the program waited for another key");
  Key k = steps_.front().key;
  steps_.pop_front();
  return k;
}

// Looks at the front step alone and takes nothing, so a key typed ahead stays hidden while a check
// or an ordinary key is before it.
bool ScriptedKeyboard::key_waiting() { return !steps_.empty() && steps_.front().ahead; }

// Carries upwards from hundredths to minutes: 75 slept at 17:30:59.50 gives 125 hundredths, so 25
// stay and the second becomes 60, which gives 17:31:00.25.
void FixedClock::sleep_hundredths(int n) {
  slept += n;
  t.hundredths += n;
  t.second += t.hundredths / 100;
  t.hundredths %= 100;
  t.minute += t.second / 60;
  t.second %= 60;
}

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "quillory-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

Env::Env(const char* name, const char* value) : name_(name) {
  // Copied before setenv, which may invalidate the pointer getenv returned. The name is kept as a
  // bare pointer, so it must outlive this object.
  if (const char* old = std::getenv(name)) old_ = old;
  ::setenv(name, value, 1);
}

Env::~Env() {
  // A variable that was set but empty is put back as empty; one that was not set is removed.
  if (old_) ::setenv(name_, old_->c_str(), 1);
  else ::unsetenv(name_);
}

// Always makes SQLite files; Rig uses make_stores instead, to have a choice of engine.
void make_data_files(const fs::path& dir, const SetupRec& set) {
  std::string err;
  if (!SqliteNamesStore::create(dir / "NAMES.DAT", err)) throw std::runtime_error(err);
  if (!SqliteCatsStore::create(dir / "CATS.DAT", err)) throw std::runtime_error(err);
  if (!SetupFile::create(dir / "SETUP.DAT", set, err)) throw std::runtime_error(err);
}

Rig::Rig(const SetupRec& set, Engine engine) {
  std::string err;
  make_stores(engine, dir.path(), database);
  if (!SetupFile::create(dir.path() / "SETUP.DAT", set, err)) throw std::runtime_error(err);
  files = std::make_unique<DataFiles>();
  // A value here is the message of a failure; no value means the files are open.
  if (auto failure = open_data(*files, dir.path())) throw std::runtime_error(*failure);
  help.add("MENU", "The main menu.");
  s = open_session(*files, {scr, kb, clock, help, print, serial}, dir.path());
}

std::string Rig::dump() const {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) out += scr.text(r) + "\n";
  return out;
}

void Rig::add_name(const NameRec& n) {
  if (!files->names->add(n)) throw std::runtime_error(files->names->error());
}

// Changes the session's table and the store together. The table is sorted before the rewrite, so
// both receive the same order.
void Rig::add_category(char code, const std::string& desc) {
  CatRec c{std::string(1, code), pad(desc, 30)};
  s->CATTBL.push_back(c);
  sort_cattbl(s->CATTBL);
  if (!files->cats->rewrite(s->CATTBL)) throw std::runtime_error(files->cats->error());
}

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

// Pads the two names to their field widths here, where laramie leaves its fields as given and
// calls normalise() last, once all are set.
NameRec name(std::string_view last, std::string_view first) {
  NameRec r;
  r.NAM_LAST = pad(last, 33);
  r.NAM_FRST = pad(first, 20);
  return r;
}

NameRec laramie(std::string_view first, std::string_view last, std::string_view addr,
                std::string_view zip, std::string_view phone, std::string_view cats,
                int32_t updated) {
  NameRec r;
  r.NAM_FRST = first;
  r.NAM_LAST = last;
  r.NAM_ADDR1 = addr;
  r.NAM_CITY = "Laramie";
  r.NAM_ST = "WY";
  r.NAM_ZIP = zip;
  r.NAM_HMPH = phone;
  r.NAM_CATS = cats;
  r.NAM_UPDT = updated;
  r.normalise();
  return r;
}

// The leading zeros make text order follow number order up to 99999; 100000 takes six digits and
// sorts before 99999. The buffer holds 31 characters, and a longer result is cut.
std::string numbered(const char* prefix, int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%05d", prefix, i);
  return buf;
}

}  // namespace q::test
