// The POSIX base: errno texts, whole writes, the owning descriptor, new files and network
// file systems.
#include "platform/posix.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/harness.h"

namespace q {
namespace {

namespace fs = std::filesystem;

// The file systems a data directory may not be on: SQLite's log needs memory shared by all
// its programs, which only a local disk gives.
TEST(NetworkFileSystem, KnownByItsMagic) {
  struct Case {
    long magic;
    const char* fuse_type;
    const char* name;
  };
  // The magic number decides alone, except for 0x65735546, which the FUSE rows share: there the
  // type string tells sshfs from the local bindfs. An empty name means the directory is
  // acceptable. The casts keep the two largest constants valid in braces where long has 32 bits.
  for (const Case c : {Case{0x6969, "", "NFS"}, Case{0x517B, "", "SMB"},
                       Case{long(0xFF534D42), "", "CIFS"}, Case{long(0xFE534D42), "", "SMB"},
                       Case{0x01021997, "", "9p"}, Case{0x65735546, "fuse.sshfs", "sshfs"},
                       Case{0x65735546, "fuse.bindfs", ""}, Case{0xEF53, "", ""},
                       Case{0x01021994, "", ""}, Case{0x9123683E, "", ""}}) {
    SCOPED_TRACE(c.magic);
    EXPECT_EQ(network_file_system(c.magic, c.fuse_type), c.name);
  }
}

TEST(NetworkFileSystem, TheMountHoldingADirectoryIsTheLongestPrefix) {
  // In this format the mount point is the fifth field and the type follows the lone dash. The
  // optional field before the dash, shared:1, stands in the first line only, so the dash has to be
  // searched for. A space in a path is written as \040.
  const std::string info =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 0:44 / /home/ann/net rw,nosuid - fuse.sshfs ann@server: rw\n"
      "41 22 0:45 / /home/ann/net\\040list rw - fuse.bindfs /srv rw\n"
      "42 22 0:46 / /home/ann/network rw - nfs4 server:/x rw\n";
  EXPECT_EQ(mount_type(info, "/home/ann/net"), "fuse.sshfs");
  EXPECT_EQ(mount_type(info, "/home/ann/net/list"), "fuse.sshfs");
  EXPECT_EQ(mount_type(info, "/home/ann/net list/a"), "fuse.bindfs");
  // The prefix must end at a path separator: /home/ann/net begins this path as text but doesn't
  // hold it, so the root's ext4 is the answer.
  EXPECT_EQ(mount_type(info, "/home/ann/netlist"), "ext4");
  EXPECT_EQ(mount_type(info, "/home/ann/network"), "nfs4");
  EXPECT_EQ(mount_type("", "/x"), "");
}

// Holds only where the temporary directory itself is on a local disk.
TEST(NetworkFileSystem, ALocalDirectoryIsNone) {
  test::TempDir dir;
  EXPECT_EQ(network_file_system(dir.path()), "");
}

TEST(ErrnoText, Words) {
  EXPECT_EQ(errno_text(ENOENT), "not found");
  EXPECT_EQ(errno_text(EACCES), "permission denied");
  EXPECT_EQ(errno_text(EPERM), "permission denied");
  EXPECT_EQ(errno_text(ENOSPC), "disk full");
  EXPECT_EQ(errno_text(EROFS), "read-only file system");
  EXPECT_EQ(errno_text(EISDIR), "is a directory");
  EXPECT_EQ(errno_text(ENOTDIR), "not a directory");
  EXPECT_EQ(errno_text(EIO), "input/output error");
}

// An empty string means a regular file stands there; otherwise the text is the reason.
TEST(RegularFileProblem, SaysWhatStandsThere) {
  test::TempDir dir;
  std::ofstream(dir.path() / "FILE") << "x";
  EXPECT_EQ(regular_file_problem(dir.path() / "FILE"), "");
  EXPECT_EQ(regular_file_problem(dir.path() / "NONE"), "not found");
  EXPECT_EQ(regular_file_problem(dir.path()), "is a directory");
  EXPECT_EQ(regular_file_problem("/dev/null"), "not a regular file");
}

// A pipe takes at most its capacity at a time, so a bigger write goes out in parts.
TEST(WriteAll, GoesOnAfterPartialWrites) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  Fd in(p[0]), out(p[1]);
  std::string bytes;
  // 13 and 256 have no common factor, so the pattern runs through all 256 byte values, NUL
  // included, before it repeats.
  for (int i = 0; i < 1 << 20; ++i) bytes += char(i * 13);
  std::string got;
  // The reader must run during the write: with nobody emptying the pipe, write_all would block for
  // good once it is full.
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(in.get(), buf, sizeof buf)) > 0) got.append(buf, size_t(n));
  });
  EXPECT_EQ(write_all(out.get(), bytes), bytes.size());
  // Closing the write end gives the reader its end of file. It has to come before join(), or both
  // threads would wait forever.
  out.reset();
  reader.join();
  EXPECT_EQ(got, bytes);
}

TEST(WriteAll, SaysHowFarItGotAndWhy) {
  // This device refuses each write with ENOSPC, so a full disk can be had without filling one.
  Fd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full);
  errno = 0;
  EXPECT_EQ(write_all(full.get(), "refused"), 0u);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(write_all(-1, "nowhere"), 0u);
  EXPECT_EQ(errno, EBADF);
}

TEST(WriteAll, AtAnOffsetLeavesThePositionAlone) {
  test::TempDir dir;
  const fs::path p = dir.path() / "F";
  std::ofstream(p) << "0123456789";
  Fd fd(::open(p.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(fd);
  ASSERT_EQ(::lseek(fd.get(), 2, SEEK_SET), 2);
  // Bytes 5 to 7 are replaced, while the position stays at the 2 set above.
  EXPECT_EQ(write_all_at(fd.get(), "abc", 5), 3u);
  EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), 2);
  EXPECT_EQ(test::read_file(p), "01234abc89");
}

// Asking for the descriptor's flags fails when the number is closed. The answer is about the
// number, so nothing may open another file in between.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(Fd, ClosesOnceWhereverItIsMoved) {
  Fd a(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int raw = a.get();
  ASSERT_TRUE(is_open(raw));
  Fd b(std::move(a));
  EXPECT_FALSE(a);
  {
    Fd c;
    // Ownership passes to c, whose destructor closes the descriptor at the end of the block.
    c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));
  Fd none;
  EXPECT_TRUE(none.close());  // nothing held, nothing to report
}

TEST(CreateFile, RefusesOrReplacesAndIsNeverWritableByEveryone) {
  test::TempDir dir;
  const fs::path p = dir.path() / "NEW";
  // With no mask, the file shows the very mode create_file asks for. The mask belongs to the whole
  // process, so it is put back before an assertion can leave the test.
  const mode_t old = ::umask(0);
  Fd made = create_file(p, Existing::Refuse);
  ::umask(old);
  ASSERT_TRUE(made);
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  ASSERT_EQ(write_all(made.get(), "precious"), 8u);
  made.reset();

  errno = 0;
  EXPECT_FALSE(create_file(p, Existing::Refuse));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(test::read_file(p), "precious");
  // The temporary Fd closes at once; the file it leaves is empty.
  EXPECT_TRUE(create_file(p, Existing::Replace));
  EXPECT_EQ(test::read_file(p), "");
}

}  // namespace
}  // namespace q
