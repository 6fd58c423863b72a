// SETUP.DAT and quillory-init.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "data/records.h"
#include "data/text.h"
#include "store/store.h"
#include "store/setup_file.h"
#include "store/sqlite_names_store.h"
#include "store/sqlite_cats_store.h"

namespace fs = std::filesystem;

namespace {

// Owns a fresh directory for one test and removes it with all it holds at the end of the scope.
// Pass it by reference: a copy's destructor would remove the same directory.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string t = (fs::temp_directory_path() / "quillory-setup-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in place, so it needs t's own writable
    // buffer.
    char* p = ::mkdtemp(t.data());
    if (!p) std::abort();
    path = p;
  }
  ~TempDir() {
    // With an error code remove_all reports instead of throwing, and a throw out of a destructor
    // would end the whole test program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path operator/(const fs::path& f) const { return path / f; }
};

// The file's bytes exactly as stored. A file that can't be opened gives an empty string, so a
// missing file and an empty one look alike here.
std::string read_all(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

// Replaces the whole content. The stream closes on return, so the bytes are on file before the
// caller's next step.
void write_all(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

// A setup record with every field set to something recognisable.
q::SetupRec sample() {
  q::SetupRec s;
  s.SET_CAT = "B";
  s.SET_TITL = q::pad("Christmas Card List", 30);
  s.SET_MMSALN = "Y";
  s.SET_SALN = q::pad("Dear Friend", 20);
  s.SET_SALNALL = "N";
  s.SET_SEQ = 2;
  s.SET_LABL = 7;
  s.SET_MARG = 40;
  s.SET_HGHT = 24;
  s.SET_PRTYPE = 2;
  s.SET_PORT = 3;
  s.SET_SPEED = 2400;
  s.SET_TONE = "P";
  s.SET_PRIOR = "Y";
  // The 21 reserved bytes get 0xE0 to 0xF4, all different, so a shifted or swapped byte shows.
  for (size_t i = 0; i < s.reserved.size(); ++i) s.reserved[i] = uint8_t(0xE0 + i);
  s.SET_BKLMARG = 5;
  s.SET_BKPMARG = 3;
  s.SET_BKCOMP = "Y";
  s.SET_BKBACK = "N";
  s.SET_BKBIND = "C";
  s.SET_BKNEWPG = "Y";
  s.SET_BKLPI = 8;
  s.SET_BKLINES = 66;
  s.SET_BKPHONE = "Y";
  s.SET_BKADDR = "N";
  s.SET_BKNOTES = "Y";
  s.SET_VIEW = 1;
  s.SET_TXWD = 54;
  s.SET_DVNM = q::pad("LPT1", 20);
  s.SET_RTAD = "Y";
  s.SET_RTIND = 46;
  for (int i = 0; i < 5; ++i) s.SET_RTLINE[i] = q::pad("Return line " + std::to_string(i + 1), 33);
  // The doubled backslashes put the eight characters \027\048 into the field, as text and not as
  // control bytes.
  s.SET_CODE8LPI = q::pad("\\027\\048", 20);
  s.SET_CODECOMP = q::pad("\\015", 20);
  return s;
}

}  // namespace

// Pins the byte layout by numbers written out here, since a round trip alone would still pass if
// writer and reader shared the same wrong offset. Each field starts where the one before ends:
// SET_TITL at 1 with 30 bytes puts SET_MMSALN at 31.
TEST(SetupLayout, OffsetsMatchTheTable) {
  std::string b = q::setup_to_bytes(sample());
  ASSERT_EQ(b.size(), 325u);
  EXPECT_EQ(b.substr(0, 1), "B");                                  // SET_CAT
  EXPECT_EQ(b.substr(1, 30), q::pad("Christmas Card List", 30));  // SET_TITL
  EXPECT_EQ(b.substr(31, 1), "Y");                                 // SET_MMSALN
  EXPECT_EQ(b.substr(32, 20), q::pad("Dear Friend", 20));          // SET_SALN
  EXPECT_EQ(b.substr(52, 1), "N");                                 // SET_SALNALL
  EXPECT_EQ(uint8_t(b[53]), 2);                                    // SET_SEQ
  EXPECT_EQ(uint8_t(b[54]), 7);                                    // SET_LABL
  EXPECT_EQ(uint8_t(b[57]), 2);                                    // SET_PRTYPE
  EXPECT_EQ(uint8_t(b[58]), 3);                                    // SET_PORT, little-endian
  EXPECT_EQ(uint8_t(b[59]), 0);
  // 2400 is 0x0960, so the low byte 0x60 stands first and 0x09 after it.
  EXPECT_EQ(uint8_t(b[60]), 2400 & 0xff);                          // SET_SPEED
  EXPECT_EQ(uint8_t(b[61]), 2400 >> 8);
  EXPECT_EQ(b.substr(62, 1), "P");                                 // SET_TONE
  EXPECT_EQ(b.substr(63, 1), "Y");                                 // SET_PRIOR
  for (int i = 0; i < 21; ++i) EXPECT_EQ(uint8_t(b[64 + i]), 0xE0 + i);  // reserved
  EXPECT_EQ(uint8_t(b[85]), 5);                                    // SET_BKLMARG
  EXPECT_EQ(b.substr(89, 1), "C");                                 // SET_BKBIND
  EXPECT_EQ(uint8_t(b[91]), 8);                                    // SET_BKLPI
  EXPECT_EQ(uint8_t(b[92]), 66);                                   // SET_BKLINES
  EXPECT_EQ(uint8_t(b[96]), 1);                                    // SET_VIEW
  EXPECT_EQ(uint8_t(b[97]), 54);                                   // SET_TXWD
  EXPECT_EQ(b.substr(98, 20), q::pad("LPT1", 20));                 // SET_DVNM
  EXPECT_EQ(b.substr(118, 1), "Y");                                // SET_RTAD
  EXPECT_EQ(uint8_t(b[119]), 46);                                  // SET_RTIND
  EXPECT_EQ(b.substr(120, 33), q::pad("Return line 1", 33));       // SET_RTLINE
  // The five lines of 33 bytes run on from 120: the last starts at 252 and ends at 284, just
  // before SET_CODE8LPI.
  EXPECT_EQ(b.substr(120 + 4 * 33, 33), q::pad("Return line 5", 33));
  EXPECT_EQ(b.substr(285, 20), q::pad("\\027\\048", 20));          // SET_CODE8LPI
  EXPECT_EQ(b.substr(305, 20), q::pad("\\015", 20));               // SET_CODECOMP
}

TEST(SetupLayout, NegativeShortsAndByteRoundTrip) {
  // Any 325 bytes come back byte for byte, reserved bytes included.
  std::string bytes(325, '\0');
  // 37 is odd, so the pattern goes through all 256 byte values before it repeats, and 325 bytes
  // hold each at least once. Values that make no sense in a field must survive too.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 37 + 11) & 0xff);
  EXPECT_EQ(q::setup_to_bytes(q::setup_from_bytes(bytes)), bytes);
  q::SetupRec s = q::setup_from_bytes(bytes);
  // As a 16-bit two's complement number -2 is 0xFFFE, stored as FE FF. Reading it back as -2 and
  // not 65534 shows that the sign is kept.
  s.SET_SPEED = -2;
  std::string b = q::setup_to_bytes(s);
  EXPECT_EQ(uint8_t(b[60]), 0xFE);
  EXPECT_EQ(uint8_t(b[61]), 0xFF);
  EXPECT_EQ(q::setup_from_bytes(b).SET_SPEED, -2);
}

TEST(SetupFile, CreateReadWriteRoundTrip) {
  TempDir dir;
  fs::path f = dir / "SETUP.DAT";
  std::string err;
  ASSERT_TRUE(q::SetupFile::create(f, q::default_setup(), err)) << err;
  // A second create must fail and leave the first file alone; the size and the read below are of
  // that first file.
  EXPECT_FALSE(q::SetupFile::create(f, q::default_setup(), err));
  EXPECT_EQ(err, "already exists");
  EXPECT_EQ(fs::file_size(f), 325u);
  q::SetupFile sf;
  ASSERT_TRUE(sf.open(f)) << sf.error();
  q::SetupRec s;
  ASSERT_TRUE(sf.read(s)) << sf.error();
  EXPECT_EQ(s, q::default_setup());
  EXPECT_EQ(q::clip(s.SET_DVNM), "PRINTER.TXT");
  ASSERT_TRUE(sf.write(sample())) << sf.error();
  // s still holds the defaults from the read above, so it can equal the sample only if this read
  // fetched what was written.
  ASSERT_TRUE(sf.read(s));
  EXPECT_EQ(s, sample());
  EXPECT_EQ(read_all(f), q::setup_to_bytes(sample()));
}

TEST(SetupFile, UnchangedRecordWrittenBackIsIdentical) {
  TempDir dir;
  fs::path f = dir / "SETUP.DAT";
  std::string bytes(325, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 91 + 7) & 0xff);
  std::string tail = "tail bytes beyond the record\r\n";
  write_all(f, bytes + tail);
  q::SetupFile sf;
  ASSERT_TRUE(sf.open(f));
  q::SetupRec s;
  ASSERT_TRUE(sf.read(s));
  // The record goes through the fields and back, so a byte that a field trimmed or tidied on the
  // way would show in the comparison below.
  ASSERT_TRUE(sf.write(s));
  EXPECT_EQ(read_all(f), bytes + tail);
  // A changed record rewrites only the first 325 bytes.
  s.SET_CAT = "Z";
  ASSERT_TRUE(sf.write(s));
  std::string now = read_all(f);
  // 325 bytes and the 30 of the tail make 355: a write neither cuts the file to the record's
  // length nor adds to it.
  ASSERT_EQ(now.size(), 325 + tail.size());
  EXPECT_EQ(now[0], 'Z');
  EXPECT_EQ(now.substr(1, 324), bytes.substr(1, 324));
  EXPECT_EQ(now.substr(325), tail);
}

TEST(SetupFile, ShortFile) {
  TempDir dir;
  fs::path f = dir / "SETUP.DAT";
  write_all(f, std::string(324, ' '));
  q::SetupFile sf;
  // One byte too few doesn't stop the open; the length is judged when the record is read.
  ASSERT_TRUE(sf.open(f));
  // Filled beforehand so that the comparison after the failed read can show that s was left
  // untouched, with no half-read record in it.
  q::SetupRec s = sample();
  EXPECT_FALSE(sf.read(s));
  EXPECT_EQ(sf.error(), "file is shorter than 325 bytes");
  EXPECT_EQ(s, sample());
  // The file is emptied while sf stays open, so the length has to be looked at afresh on each
  // read.
  write_all(f, "");
  EXPECT_FALSE(sf.read(s));
  EXPECT_EQ(sf.error(), "file is shorter than 325 bytes");
}

TEST(SetupFile, OpenErrors) {
  TempDir dir;
  q::SetupFile sf;
  EXPECT_FALSE(sf.open(dir / "SETUP.DAT"));
  EXPECT_EQ(sf.error(), "not found");
  EXPECT_FALSE(fs::exists(dir / "SETUP.DAT"));  // never created
  fs::create_directory(dir / "D");
  EXPECT_FALSE(sf.open(dir / "D"));
  EXPECT_EQ(sf.error(), "is a directory");
  q::SetupRec s;
  // After a failed open, reading and writing return false as well, so a caller that missed the
  // first failure still gets an answer it can test.
  EXPECT_FALSE(sf.read(s));
  EXPECT_FALSE(sf.write(s));
}

TEST(SetupFile, NoPermission) {
  // Permission bits don't hold root back, so the opens below would succeed and the test would fail
  // for no fault of the code.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads and writes every file";
  TempDir dir;
  fs::path f = dir / "SETUP.DAT";
  write_all(f, std::string(325, ' '));
  q::SetupFile sf;
  ::chmod(f.c_str(), 0);
  EXPECT_FALSE(sf.open(f));
  EXPECT_EQ(sf.error(), "permission denied");
  ::chmod(f.c_str(), 0444);
  // Reading is allowed now but writing isn't. The open refuses at once, with its own message,
  // rather than leaving the user to find out at the first save.
  EXPECT_FALSE(sf.open(f));
  EXPECT_EQ(sf.error(), "permission denied (read-only)");
}

// ---- quillory-init -------------------------------------------------------------------------

namespace {

// How one run ended: its exit status, or -1 if it couldn't be started or was ended by a signal,
// and what it printed on both streams together.
struct InitRun {
  int status;
  std::string out;
};

// Runs quillory-init with stdout and stderr captured, from `cwd`.
InitRun run_init(const std::string& args, const fs::path& cwd, const char* umask_oct = "022") {
  // The shell started by popen does the cd and the umask, so the test's own directory and umask
  // stay as they are. The args go in unquoted for the shell to split, and a caller must quote a
  // path itself.
  std::string cmd = "cd '" + cwd.string() + "' && umask " + umask_oct + " && '" QUILLORY_INIT_BIN "' " +
                    args + " 2>&1";
  InitRun r{-1, ""};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // The loop above reads to the end of the output first, as a child facing a full pipe would wait
  // and never exit. pclose then gives a wait status, which has to be unpacked to get the exit
  // code.
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Permission bits with setuid, setgid and sticky, but without the file type. The struct starts
// zeroed, so a file that isn't there gives 0 and fails a comparison with any real mode.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

}  // namespace

TEST(QuilloryInit, MakesUsableEmptyFiles) {
  TempDir dir;
  // The directory isn't there yet: the run has to make it, and takes the name from where it was
  // started.
  InitRun r = run_init("data", dir.path);
  ASSERT_EQ(r.status, 0) << r.out;
  fs::path d = dir / "data";
  EXPECT_NE(r.out.find("NAMES.DAT"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CATS.DAT"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SETUP.DAT"), std::string::npos) << r.out;
  q::SqliteNamesStore n;
  ASSERT_TRUE(n.open(d / "NAMES.DAT")) << n.error();
  EXPECT_EQ(n.count(), 0);
  q::SqliteCatsStore c;
  ASSERT_TRUE(c.open(d / "CATS.DAT")) << c.error();
  std::vector<q::CatRec> cats;
  ASSERT_TRUE(c.load(cats));
  EXPECT_TRUE(cats.empty());
  q::SetupFile sf;
  ASSERT_TRUE(sf.open(d / "SETUP.DAT"));
  q::SetupRec s;
  ASSERT_TRUE(sf.read(s));
  EXPECT_EQ(s, q::default_setup());
  EXPECT_EQ(q::clip(s.SET_DVNM), "PRINTER.TXT");
  EXPECT_EQ(fs::file_size(d / "SETUP.DAT"), 325u);
  // 0644 is what the umask 022 leaves of 0666.
  for (const char* f : {"NAMES.DAT", "CATS.DAT", "SETUP.DAT"}) EXPECT_EQ(mode_of(d / f), 0644u) << f;
}

TEST(QuilloryInit, DefaultsToCurrentDirectoryAndFollowsUmask) {
  TempDir dir;
  InitRun r = run_init("", dir.path, "077");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* f : {"NAMES.DAT", "CATS.DAT", "SETUP.DAT"}) {
    EXPECT_TRUE(fs::is_regular_file(dir / f)) << f;
    EXPECT_EQ(mode_of(dir / f), 0600u) << f;
  }
}

TEST(QuilloryInit, RefusesToOverwriteAny) {
  for (const char* existing : {"NAMES.DAT", "CATS.DAT", "SETUP.DAT"}) {
    TempDir dir;
    // Each file in turn is the one in the way. With just SETUP.DAT there, the refusal must still
    // leave no NAMES.DAT or CATS.DAT behind, though they are free to be made.
    write_all(dir / existing, "precious");
    InitRun r = run_init("'" + dir.path.string() + "'", dir.path);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(existing), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("already exists"), std::string::npos) << r.out;
    EXPECT_EQ(read_all(dir / existing), "precious");
    // Nothing else was made.
    int files = 0;
    // The cast keeps the compiler from warning of an unused e; the count is what matters.
    for (auto& e : fs::directory_iterator(dir.path)) (void)e, ++files;
    EXPECT_EQ(files, 1) << existing;
  }
  // A second run over a complete set refuses too and leaves the files alone.
  TempDir dir;
  ASSERT_EQ(run_init("", dir.path).status, 0);
  std::string names = read_all(dir / "NAMES.DAT");
  InitRun again = run_init("", dir.path);
  EXPECT_NE(again.status, 0);
  EXPECT_EQ(read_all(dir / "NAMES.DAT"), names);
}

// --shared: the directory setgid and group-writable, the files group-writable, whatever the
// umask; nothing for others beyond what the umask gives.
TEST(QuilloryInit, SharedMakesTheDirectoryAndFilesTheGroups) {
  TempDir dir;
  // The umask 077 would take every group bit away, so the modes below can come only from --shared.
  InitRun r = run_init("--shared data", dir.path, "077");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Shared directory data with its group"), std::string::npos) << r.out;
  // The setgid bit gives files made here later the directory's group, whichever group their maker
  // runs under.
  EXPECT_EQ(mode_of(dir / "data"), mode_t(S_ISGID | 0770));
  for (const char* f : {"NAMES.DAT", "CATS.DAT", "SETUP.DAT"})
    EXPECT_EQ(mode_of(dir / "data" / f), mode_t(0660)) << f;
}

namespace {

// Runs a shell command line as another user of a group, with a umask that shares nothing.
int run_as(uid_t uid, gid_t gid, const std::string& command) {
  // Clearing the extra groups leaves gid as the one group that can grant access. The command
  // stands inside single quotes, so it must hold none itself.
  const std::string cmd = "setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(gid) +
                          " --clear-groups sh -c 'umask 077; " + command + "' >/dev/null 2>&1";
  const int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

// Two people of one group take turns on a shared directory, each with umask 077: the second
// writes where the first left the log files and a renamed setup file.
TEST(QuilloryInit, TwoUsersOfOneGroupShareTheDirectory) {
  if (::geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0)
    GTEST_SKIP() << "needs root and setpriv to act as two users";
  constexpr gid_t kGroup = 41234;
  TempDir dir;
  // mkdtemp makes the directory for its owner alone, and the two users have to pass through it to
  // reach data.
  fs::permissions(dir.path, fs::perms::all, fs::perm_options::replace);
  ASSERT_EQ(run_init("--shared data", dir.path).status, 0);
  const fs::path data = dir / "data";
  // The files were made by root, so directory and files are handed to the group here; setgid acts
  // on new files and doesn't change those already there.
  ASSERT_EQ(::chown(data.c_str(), 0, kGroup), 0);
  for (const char* f : {"NAMES.DAT", "CATS.DAT", "SETUP.DAT"})
    ASSERT_EQ(::chown((data / f).c_str(), 0, kGroup), 0);
  write_all(data / "A.FIL", ",,Adams\r\n");
  write_all(data / "B.FIL", ",,Baker\r\n");
  fs::permissions(data / "A.FIL", fs::perms::all, fs::perm_options::replace);
  fs::permissions(data / "B.FIL", fs::perms::all, fs::perm_options::replace);
  const std::string bin = QUILLORY_BIN;
  const std::string in_data = "cd " + data.string() + " && " + bin;
  EXPECT_EQ(run_as(41235, kGroup, in_data + " import A.FIL"), 0);
  // The second import needs to write what the first user's run left behind. Each input holds one
  // line, so the count of 2 below shows that both were stored.
  EXPECT_EQ(run_as(41236, kGroup, in_data + " import B.FIL"), 0);
  q::SqliteNamesStore names;
  ASSERT_TRUE(names.open(data / "NAMES.DAT")) << names.error();
  EXPECT_EQ(names.count(), 2);
  // Someone outside the group may not even read the list.
  EXPECT_NE(run_as(41237, 41238, in_data + " export OUT.CSV"), 0);
}
