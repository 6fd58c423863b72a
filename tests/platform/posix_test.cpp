// The POSIX base: errno texts, whole writes, the owning descriptor, new files and the
// data-directory lock.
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

#include "store/data_files.h"
#include "support/harness.h"

namespace q {
namespace {

namespace fs = std::filesystem;

TEST(DirLock, SecondTakeRefused) {
  test::TempDir dir;
  std::string err;
  {
    DirLock a;
    ASSERT_TRUE(a.take(dir.path(), err)) << err;
    DirLock b;
    EXPECT_FALSE(b.take(dir.path(), err));
    EXPECT_EQ(err, "another QUILLORY is already running on this data directory");
  }
  // Released when the holder goes.
  DirLock c;
  EXPECT_TRUE(c.take(dir.path(), err)) << err;
  DirLock d;
  EXPECT_FALSE(d.take(dir.path() / "missing", err));
  EXPECT_EQ(err, "not found");
}

// A data file reached from a second directory through a link is the same file: the second
// directory cannot be opened while the first is, whichever file is shared and however.
TEST(DirLock, ADataFileSharedThroughALinkIsLockedToo) {
  struct Case {
    const char* file;
    bool symbolic;
  };
  for (const Case c : {Case{"NAMES.DAT", true}, Case{"CATS.DAT", true}, Case{"SETUP.DAT", true},
                       Case{"NAMES.DAT", false}, Case{"SETUP.DAT", false}}) {
    SCOPED_TRACE(std::string(c.file) + (c.symbolic ? " symbolic link" : " hard link"));
    test::TempDir first, second;
    test::make_data_files(first.path());
    test::make_data_files(second.path());
    fs::remove(second.path() / c.file);
    if (c.symbolic)
      fs::create_symlink(first.path() / c.file, second.path() / c.file);
    else
      fs::create_hard_link(first.path() / c.file, second.path() / c.file);
    DataFiles running;
    ASSERT_EQ(open_data(running, first.path()), std::nullopt);
    DataFiles again;
    EXPECT_EQ(open_data(again, second.path()),
              "QUILLORY: another QUILLORY is already running on " +
                  (c.symbolic ? fs::canonical(first.path() / c.file)
                              : fs::canonical(second.path() / c.file))
                      .string() + "\n");
  }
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
  for (int i = 0; i < 1 << 20; ++i) bytes += char(i * 13);
  std::string got;
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(in.get(), buf, sizeof buf)) > 0) got.append(buf, size_t(n));
  });
  EXPECT_EQ(write_all(out.get(), bytes), bytes.size());
  out.reset();
  reader.join();
  EXPECT_EQ(got, bytes);
}

TEST(WriteAll, SaysHowFarItGotAndWhy) {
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
  EXPECT_EQ(write_all_at(fd.get(), "abc", 5), 3u);
  EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), 2);
  EXPECT_EQ(test::read_file(p), "01234abc89");
}

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(Fd, ClosesOnceWhereverItIsMoved) {
  Fd a(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int raw = a.get();
  ASSERT_TRUE(is_open(raw));
  Fd b(std::move(a));
  EXPECT_FALSE(a);
  {
    Fd c;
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
  EXPECT_TRUE(create_file(p, Existing::Replace));
  EXPECT_EQ(test::read_file(p), "");
}

}  // namespace
}  // namespace q
