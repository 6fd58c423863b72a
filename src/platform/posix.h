// The small POSIX base the rest of the platform layer stands on: errno in a user's words, a
// file descriptor that closes itself, a write that goes on until every byte is out, the
// creation of a new file, and whether a directory is on a network file system.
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

// Replaces a small file whole: the bytes go to a new file of a name of its own beside it,
// synced, which is then renamed over `file` (keeping the mode of the file it replaces). Two
// programs saving at once never leave a torn file: each reader sees one whole version.
// False, with errno, on failure; the new file is then removed.
bool replace_file(const std::filesystem::path& file, std::string_view bytes);

// A data directory shared by the people of one Unix group is setgid (quillory-init --shared
// makes it so): every file made in it takes the directory's group, and for this directory
// the program makes its files group-readable and writable whatever the umask, so that the
// next person of the group can write them too. Does nothing for any other directory.
void share_new_files_with_group(const std::filesystem::path& dir);

// The network file system a directory is on ("NFS", "SMB", "sshfs", ...); empty for a local
// one, or when that cannot be told.
std::string network_file_system(const std::filesystem::path& dir);
// The same from what statfs(2) says (f_type) and, for a FUSE mount, the type its line of
// /proc/self/mountinfo gives ("fuse.sshfs").
std::string network_file_system(long fs_magic, std::string_view fuse_type);
// The file system type of the mount that holds `dir` (its canonical path), from the text of
// /proc/self/mountinfo: the type of the longest mount point that is a prefix of it.
std::string mount_type(std::string_view mountinfo, const std::string& dir);

}  // namespace q
