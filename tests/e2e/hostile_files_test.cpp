// Damaged, foreign and unreadable data files, and import files of junk: the real program says
// what is wrong in one line (or a status text), ends non-zero when it cannot start, never
// crashes, and never rewrites the user's file. And what text from the user can reach: a device
// name is only ever a file name, a name only ever bytes in the store; new files follow the
// umask but are never writable by everyone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "data/text.h"
#include "platform/print_device.h"
#include "platform/text_file.h"
#include "exchange/exchange.h"
#include "setup/setup.h"
#include "support/harness.h"
#include "support/pty.h"

namespace q {
namespace {

namespace fs = std::filesystem;
using test::PtyProgram;
using test::TempDir;

using test::read_file;

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << bytes;
}

std::string random_bytes(std::mt19937& rng, size_t n) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string s(n, '\0');
  for (char& c : s) c = char(byte(rng));
  return s;
}

// Every entry of a directory with its bytes (a directory by its entries): compared before and
// after a run, it shows anything the program wrote, made or removed.
// SQLite's log and its index, which any reader of a file in WAL makes beside it and which
// hold no data of the file's own, are left out.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.ends_with(".DAT-wal") || name.ends_with(".DAT-shm")) continue;
    m[name] = e.is_directory() ? "<directory of " + std::to_string(snapshot(e.path()).size()) + ">"
                               : read_file(e.path());
  }
  return m;
}

// Data files with a couple of thousand names and a few categories, so that damage lands
// inside real pages of the files.
void make_filled_files(const fs::path& dir) {
  test::make_data_files(dir);
  DataFiles files;
  if (auto failure = open_data(files, dir)) FAIL() << *failure;
  {
    NamesStore::Batch batch(*files.names);
    for (int i = 0; i < 2000; ++i) {
      NameRec n = test::name("NAME" + std::to_string(i), "FIRST");
      n.NAM_CMTS = pad("notes of name " + std::to_string(i), 128);
      ASSERT_TRUE(files.names->add(n)) << files.names->error();
    }
    ASSERT_TRUE(batch.commit()) << files.names->error();
  }
  std::vector<CatRec> cats;
  for (char c = 'A'; c <= 'T'; ++c) cats.push_back({std::string(1, c), pad("Category " + std::string(1, c), 30)});
  ASSERT_TRUE(files.cats->rewrite(cats)) << files.cats->error();
}

using Damage = std::function<void(const fs::path&)>;

Damage truncate_to_two_thirds() {
  return [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) * 2 / 3 + 17); };
}
// Cut inside its last page: SQLite counts a part page as a whole one.
Damage a_few_bytes_short() {
  return [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 100); };
}
Damage random_bytes_in_the_middle() {
  return [](const fs::path& p) {
    std::mt19937 rng(5);
    std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(std::streamoff(fs::file_size(p) / 2));
    f << random_bytes(rng, 4096);
  };
}
Damage zero_length() {
  return [](const fs::path& p) { write_file(p, ""); };
}
Damage of_size(size_t n) {
  return [n](const fs::path& p) { fs::resize_file(p, n); };
}
Damage a_directory() {
  return [](const fs::path& p) {
    fs::remove(p);
    fs::create_directory(p);
  };
}
Damage mode(mode_t m) {
  return [m](const fs::path& p) { ::chmod(p.c_str(), m); };
}

struct StartCase {
  const char* what;
  const char* file;
  Damage damage;
  const char* reason;  // what the program's one line says after the file and the directory
};

// Starts the real program on the damaged files: it must print its one line, naming the file
// by its word and the directory looked in, end with status 1 and leave every file of the
// directory as it was.
void expect_refused_at_start(const StartCase& c) {
  SCOPED_TRACE(std::string(c.file) + " " + c.what);
  TempDir dir;
  make_filled_files(dir.path());
  c.damage(dir.path() / c.file);
  const auto before = snapshot(dir.path());
  std::string out;
  EXPECT_EQ(test::run_captured(QUILLORY_BIN, {}, dir.path(), out), 1);
  const std::string word = fs::path(c.file).stem().string();
  EXPECT_EQ(out, word + " in " + dir.path().string() + ": " + c.reason + "\n");
  EXPECT_EQ(snapshot(dir.path()), before) << "the program changed a file it could not use";
  ::chmod((dir.path() / c.file).c_str(), 0644);  // so the directory can be removed
}

TEST(HostileFiles, DamagedOrForeignDataFilesAreRefusedWithOneLine) {
  // The same words as for damage met later, in the middle of a run.
  const char* damaged = "file is damaged";
  const char* foreign_cats =
      "not a QUILLORY categories file - run quillory-init to make new data files";
  const char* short_setup = "file is shorter than 325 bytes";
  const StartCase cases[] = {
      {"truncated", "NAMES.DAT", truncate_to_two_thirds(), damaged},
      {"a few bytes short", "NAMES.DAT", a_few_bytes_short(), damaged},
      {"a directory", "NAMES.DAT", a_directory(), "is a directory"},
      {"truncated", "CATS.DAT", truncate_to_two_thirds(), damaged},
      {"a few bytes short", "CATS.DAT", a_few_bytes_short(), damaged},
      {"random bytes in the middle", "CATS.DAT", random_bytes_in_the_middle(), damaged},
      {"zero-length", "CATS.DAT", zero_length(), foreign_cats},
      {"a directory", "CATS.DAT", a_directory(), "is a directory"},
      {"zero-length", "SETUP.DAT", zero_length(), short_setup},
      {"one byte short", "SETUP.DAT", of_size(kSetupSize - 1), short_setup},
      {"a directory", "SETUP.DAT", a_directory(), "is a directory"},
  };
  for (const StartCase& c : cases) expect_refused_at_start(c);
}

// Permissions do not bind root, so these only run for an ordinary user.
TEST(HostileFiles, UnreadableDataFilesAreRefusedWithOneLine) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads and writes any file";
  const StartCase cases[] = {
      {"unreadable", "NAMES.DAT", mode(0), "permission denied"},
      {"unreadable", "CATS.DAT", mode(0), "permission denied"},
      {"unreadable", "SETUP.DAT", mode(0), "permission denied"},
  };
  for (const StartCase& c : cases) expect_refused_at_start(c);
}

// Makes a file or directory read-only until the object goes: by its mode for an ordinary
// user; for root, whom modes do not bind, by a read-only mount of it onto itself in a mount
// namespace of this process's own. False when neither can be done here.
class ReadOnly {
 public:
  explicit ReadOnly(const fs::path& p) : path_(p) {
    if (::geteuid() != 0) {
      mode_ = fs::status(p).permissions();
      fs::permissions(p, fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write |
                                            fs::perms::others_write) & mode_);
      done_ = true;
      return;
    }
    static const bool own_namespace =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    mounted_ = own_namespace && ::mount(p.c_str(), p.c_str(), nullptr, MS_BIND, nullptr) == 0;
    done_ = mounted_ && ::mount(nullptr, p.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                                nullptr) == 0;
  }
  ~ReadOnly() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    else if (done_) fs::permissions(path_, mode_);
  }
  bool done() const { return done_; }

 private:
  fs::path path_;
  fs::perms mode_{};
  bool mounted_ = false;
  bool done_ = false;
};

// A read-only data directory, or a read-only data file, opens for viewing and printing with a
// "(read-only)" note on the main menu; every attempt to store is refused with the reason, and
// nothing in the directory is written.
TEST(HostileFiles, ReadOnlyDataFilesOpenForViewingOnly) {
  struct Case {
    const char* what;  // "" for the directory itself
    const char* reason;
  };
  for (const Case& c : {Case{"", "the data directory is read-only"},
                        Case{"NAMES.DAT", "NAMES.DAT is read-only"},
                        Case{"SETUP.DAT", "SETUP.DAT is read-only"}}) {
    SCOPED_TRACE(*c.what ? c.what : "the directory");
    TempDir dir;
    make_filled_files(dir.path());
    const auto before = snapshot(dir.path());
    ReadOnly locked(dir.path() / c.what);
    if (!locked.done()) GTEST_SKIP() << "cannot make a file read-only here";
    {
      DataFiles files;
      ASSERT_EQ(open_data(files, dir.path()), std::nullopt);
      EXPECT_EQ(files.read_only, c.reason);
      NameRec r;
      int64_t walked = 0;
      while (files.names->next(r)) ++walked;
      EXPECT_EQ(walked, files.names->count());
      EXPECT_GT(walked, 0);
      files.names->top();
      ASSERT_TRUE(files.names->next(r));
      EXPECT_FALSE(files.names->put(r));
      EXPECT_EQ(files.names->error(), c.reason);
      EXPECT_FALSE(files.names->del());
      EXPECT_EQ(files.names->error(), c.reason);
      EXPECT_FALSE(files.names->add(r));
      EXPECT_EQ(files.names->error(), c.reason);
      {
        NamesStore::Batch b(*files.names);
        EXPECT_FALSE(b.commit());
        EXPECT_EQ(files.names->error(), c.reason);
      }
      EXPECT_FALSE(files.cats->rewrite(files.cattbl));
      EXPECT_EQ(files.cats->error(), c.reason);
      EXPECT_FALSE(files.setup.write(files.set));
      EXPECT_EQ(files.setup.error(), c.reason);
    }
    PtyProgram p(QUILLORY_BIN, dir.path());
    ASSERT_TRUE(p.wait_for("(Esc to Quit)")) << p.output();
    EXPECT_TRUE(p.wait_for("(read-only)")) << p.output();
    p.send("\x1b");
    ASSERT_TRUE(p.wait_for("Exit to DOS? Y/N"));
    p.send("Y");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(snapshot(dir.path()), before) << "a file was written";
  }
}

// Only the first 325 bytes are the setup record: a longer file starts, and storing setup
// rewrites those bytes and leaves the rest alone.
TEST(HostileFiles, ASetupFileLongerThanTheRecordKeepsItsTail) {
  TempDir dir;
  test::make_data_files(dir.path());
  const fs::path setup = dir.path() / "SETUP.DAT";
  write_file(setup, read_file(setup) + "Z");
  PtyProgram p(QUILLORY_BIN, dir.path());
  ASSERT_TRUE(p.wait_for("(Esc to Quit)")) << p.output();
  p.send("S\r");
  ASSERT_TRUE(p.wait_for("Mail Merge")) << p.output();
  p.send("\r");
  ASSERT_TRUE(p.wait_for("Device Name (LPT1, COM1, etc.):")) << p.output();
  const std::string device = "LONGER.SETUP.FILE.OK";  // the whole field
  p.send(device + "\x13" + "\x1b" + "\x1b");
  ASSERT_TRUE(p.wait_for("Exit to DOS? Y/N")) << p.output();
  p.send("Y");
  EXPECT_EQ(p.wait_exit(), 0);
  SetupRec expected = default_setup();
  expected.SET_DVNM = device;
  EXPECT_EQ(read_file(setup), setup_to_bytes(expected) + "Z");
}

// An import file of junk is read, never written: whatever it holds, the import ends with a
// status line (binary junk is refused as no text), stores whole names only, and leaves the
// file as it was.
TEST(HostileFiles, AnImportFileOfJunkIsOnlyRead) {
  std::mt19937 rng(3);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"random bytes", random_bytes(rng, 64 * 1024)},
      {"one line of a megabyte", std::string(1 << 20, 'x') + "," + random_bytes(rng, 1000)},
      {"zero bytes and commas", std::string(5000, '\0') + ",,,\n" + std::string(5000, ',')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Rig r;
    const fs::path file = r.dir.path() / "IMPORT.FIL";
    write_file(file, c.bytes);
    IMPORT(*r.s);
    const std::string status = clip(r.s->MEM_STATUS);
    EXPECT_TRUE(status == "Import completed" || status == "IMPORT.FIL is not text" ||
                (status.starts_with("Skipped ") && status.ends_with(" blank Last names")))
        << status;
    EXPECT_EQ(read_file(file), c.bytes) << "IMPORT.FIL was written to";
    int64_t walked = 0;
    NameRec n;
    r.files->names->top();
    while (r.files->names->next(n)) {
      ++walked;
      EXPECT_FALSE(blank(n.NAM_LAST));
    }
    EXPECT_EQ(walked, r.files->names->count());
  }
}

// Damage that start-up cannot see (it reads no more than it needs) is met while the names
// are read: the browse reports it in the fatal-error window instead of showing the names up
// to the damage as all there are, and nothing is written to the file.
TEST(HostileFiles, NamesDamagedInTheMiddleAreReportedWhenReadAndLeftAlone) {
  TempDir dir;
  make_filled_files(dir.path());
  random_bytes_in_the_middle()(dir.path() / "NAMES.DAT");
  {
    DataFiles files;
    ASSERT_FALSE(open_data(files, dir.path()).has_value()) << "start-up already refuses it";
    NameRec r;
    while (files.names->next(r)) {}
    ASSERT_NE(files.names->error(), "") << "the damage is not on the way through the names";
  }
  const auto before = snapshot(dir.path());
  PtyProgram p(QUILLORY_BIN, dir.path());
  ASSERT_TRUE(p.wait_for("(Esc to Quit)")) << p.output();
  std::string page_downs;
  for (int i = 0; i < 2000 / 17 + 2; ++i) page_downs += "\x1b[6~";
  p.send("N\r" + page_downs);
  EXPECT_TRUE(p.wait_for("'file is damaged'")) << p.output().substr(p.output().size() - 2000);
  EXPECT_TRUE(p.wait_for("Press Esc to quit program, Enter to continue"));
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait_exit(), 128 + SIGTERM);
  EXPECT_EQ(snapshot(dir.path()), before) << "the damaged file was written to";
}

TEST(HostileFiles, APrintJobStoppedByDamageSaysSo) {
  TempDir dir;
  make_filled_files(dir.path());
  random_bytes_in_the_middle()(dir.path() / "NAMES.DAT");
  PtyProgram p(QUILLORY_BIN, dir.path());
  ASSERT_TRUE(p.wait_for("(Esc to Quit)")) << p.output();
  p.send("P\r");  // the print menu, then its first item: Name & Phones
  ASSERT_TRUE(p.wait_for("Full Page Reports:")) << p.output();
  p.send("\r");
  EXPECT_TRUE(p.wait_for("NAMES file is damaged")) << p.output().substr(p.output().size() - 2000);
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait_exit(), 128 + SIGTERM);
}

// ---- user text and new files ------------------------------------------------------------------

// The process's umask for a scope.
class Umask {
 public:
  explicit Umask(mode_t m) : old_(::umask(m)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

// Permission bits in octal, as ls and chmod write them.
std::string octal(mode_t m) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03o", unsigned(m & 07777));
  return buf;
}
std::string mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return octal(st.st_mode);
}

// The data directory and its files from quillory-init, a text file the program writes there
// (EXPORT.FIL) and print output to a file: the umask decides, but nobody else may write.
TEST(HostileNames, NewFilesFollowTheUmaskButAreNeverWritableByAll) {
  struct Case {
    mode_t umask;
    const char *file, *dir;
  };
  for (const Case& c : {Case{022, "644", "755"}, Case{002, "664", "775"}, Case{077, "600", "700"},
                        Case{000, "664", "775"}}) {
    SCOPED_TRACE("umask " + octal(c.umask));
    TempDir tmp;
    const fs::path dir = tmp.path() / "data";
    {
      Umask u(c.umask);
      std::string out;
      ASSERT_EQ(test::run_captured(QUILLORY_INIT_BIN, {dir.string()}, tmp.path(), out), 0) << out;
      TextFile text;
      ASSERT_TRUE(text.create(dir / "EXPORT.FIL") && text.close()) << text.error();
      SystemPrintDevices devices;
      std::string error;
      auto printer = devices.open(print_target("PRINTER.TXT", dir), error);
      ASSERT_TRUE(printer && printer->finish(error)) << error;
    }
    EXPECT_EQ(mode_of(dir), c.dir);
    for (const char* f : {"NAMES.DAT", "CATS.DAT", "SETUP.DAT", "EXPORT.FIL", "PRINTER.TXT"})
      EXPECT_EQ(mode_of(dir / f), c.file) << f;
  }
}

// The device name of setup is a file name, shell characters and all: the output goes to a file
// of exactly that name in the data directory and nothing is run. (The printer's lp is started
// without a shell and without the device name.)
TEST(HostileNames, ADeviceNameIsAFileNameNeverACommand) {
  TempDir dir;
  for (const std::string name : {"A;touch RAN", "$(touch RAN)", "`touch RAN`", "B|touch RAN",
                                 "C&&touch RAN", "D>RAN", "E'\"*?<\\"}) {
    SCOPED_TRACE(name);
    const PrintTarget t = print_target(name, dir.path());
    EXPECT_EQ(t.kind, DeviceKind::File);
    SystemPrintDevices devices;
    std::string error;
    auto d = devices.open(t, error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->write("job", error), 3u);
    EXPECT_TRUE(d->finish(error)) << error;
    EXPECT_EQ(read_file(dir.path() / name), "job");
  }
  EXPECT_FALSE(fs::exists(dir.path() / "RAN"));
  EXPECT_FALSE(fs::exists("RAN"));
}

// Quotes, semicolons, SQL and NUL bytes in a name are stored and read back byte for byte and
// touch nothing else in the file.
TEST(HostileNames, NameTextIsBytesNeverSql) {
  test::Rig r;
  NameRec n = test::name("O'Brien'); DROP TABLE names;--", "\"; DELETE FROM names");
  const char raw[] = "a\0b %s %n ' \" \\ ;";
  n.NAM_CMTS = pad(std::string(raw, sizeof raw - 1), 128);  // the NUL stays in
  n.NAM_CATS = pad("';--", 8);
  r.add_name(n);
  r.add_name(test::name("SMITH"));
  NamesStore& names = *r.files->names;
  EXPECT_EQ(names.count(), 2);
  NameRec back;
  names.top();
  ASSERT_TRUE(names.next(back));
  n.NAM_UPDT = back.NAM_UPDT;
  EXPECT_EQ(back, n);
  ASSERT_TRUE(names.next(back));
  EXPECT_EQ(clip(back.NAM_LAST), "SMITH");
}

}  // namespace
}  // namespace q
