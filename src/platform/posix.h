// The small POSIX base the rest of the platform layer stands on: errno in a user's words, a
// file descriptor that closes itself, a write that goes on until every byte is out, the
// creation of a new file, and the lock that keeps a second program off a data directory.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace q {

// errno as a user reads it: "not found", "permission denied", ...
std::string errno_text(int err);

// Why `file` is no file to open for data ("not found", "is a directory", "not a regular
// file"); empty when it is a regular file.
std::string regular_file_problem(const std::filesystem::path& file);

// A file descriptor, closed when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor held, without a word about how that went, and holds `fd`.
  void reset(int fd = -1) noexcept;
  // Closes now; false, with errno, when the close reported an error (the descriptor is gone
  // either way, so a failed close is never repeated). True when nothing was held.
  bool close() noexcept;

 private:
  int fd_ = -1;
};

// Writes all of `bytes`, going on after partial and interrupted writes. Returns how many
// bytes went out; when that is fewer, errno says why (ENOSPC when a write took nothing).
// Safe in a signal handler.
size_t write_all(int fd, std::string_view bytes) noexcept;
// The same at an offset of a file, leaving the file position alone.
size_t write_all_at(int fd, std::string_view bytes, off_t offset) noexcept;

enum class Existing { Refuse, Replace };

// Creates a file for writing: Refuse fails (EEXIST) when the name is taken, Replace empties
// a file of that name. The umask decides the mode, but a new file is never writable by
// everyone. An invalid Fd, with errno, on failure.
Fd create_file(const std::filesystem::path& file, Existing existing);

// One running program per data directory: an advisory lock on the directory itself and on
// each of its data files, held while this object lives. A file is locked whatever path it is
// reached by, so two directories that share a data file through a link cannot both be used.
class DirLock {
 public:
  bool take(const std::filesystem::path& dir, std::string& error);
  // Locks a data file of the directory as well; one that is missing or no regular file is
  // left to whoever opens it, to report.
  bool take_file(const std::filesystem::path& file, std::string& error);

 private:
  // Closing a descriptor releases its lock; these stay open until the data files are closed.
  std::vector<Fd> fds_;
};

}  // namespace q
