// errno texts, the owning descriptor, whole writes, new files and the directory lock.
#include "platform/posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace q {

std::string errno_text(int err) {
  switch (err) {
    case 0: return "";
    case ENOENT: return "not found";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOSPC: return "disk full";
    case EROFS: return "read-only file system";
    case EISDIR: return "is a directory";
    default: {
      std::string s = std::strerror(err);
      for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
      return s;
    }
  }
}

std::string regular_file_problem(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return errno_text(errno);
  if (S_ISDIR(st.st_mode)) return errno_text(EISDIR);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  return "";
}

void Fd::reset(int fd) noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool Fd::close() noexcept { return fd_ < 0 || ::close(release()) == 0; }

namespace {

// The one loop of whole writes: `put` writes from an offset into `bytes` and returns what
// write(2) returns.
template <class Put>
size_t write_whole(std::string_view bytes, Put put) noexcept {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = put(done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;  // a file that takes nothing more is full
      break;
    }
    done += size_t(n);
  }
  return done;
}

}  // namespace

size_t write_all(int fd, std::string_view bytes) noexcept {
  return write_whole(bytes, [&](size_t done) {
    return ::write(fd, bytes.data() + done, bytes.size() - done);
  });
}

size_t write_all_at(int fd, std::string_view bytes, off_t offset) noexcept {
  return write_whole(bytes, [&](size_t done) {
    return ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + off_t(done));
  });
}

Fd create_file(const std::filesystem::path& file, Existing existing) {
  const int how = existing == Existing::Refuse ? O_EXCL : O_TRUNC;
  return Fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | how, 0664));
}

namespace {

// An exclusive lock on what `fd` has open, without waiting; the error names who holds it.
bool lock_now(Fd fd, std::vector<Fd>& held, const std::string& holder, std::string& error) {
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? "another QUILLORY is already running on " + holder
                                 : errno_text(errno);
    return false;
  }
  held.push_back(std::move(fd));
  return true;
}

}  // namespace

bool DirLock::take(const std::filesystem::path& dir, std::string& error) {
  fds_.clear();
  Fd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) {
    error = errno_text(errno);
    return false;
  }
  return lock_now(std::move(fd), fds_, "this data directory", error);
}

bool DirLock::take_file(const std::filesystem::path& file, std::string& error) {
  if (!regular_file_problem(file).empty()) return true;
  Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return true;  // an unreadable file is refused when it is opened
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(file, ec);
  return lock_now(std::move(fd), fds_, (ec ? file : real).string(), error);
}

}  // namespace q
