// SETUP.DAT read and rewritten in place; the data-directory lock; errno in a user's words.
#include "platform/setup_file.h"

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

namespace {

std::string short_text() {
  return "SETUP.DAT is shorter than " + std::to_string(SETUP_SIZE) + " bytes";
}

}  // namespace

SetupFile::~SetupFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool SetupFile::open(const std::filesystem::path& file) {
  error_.clear();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    error_ = errno_text(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error_ = errno_text(EISDIR);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error_ = "not a regular file";
    return false;
  }
  int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);  // never O_CREAT
  if (fd < 0) {
    int e = errno;
    if (e == EACCES && ::access(file.c_str(), R_OK) == 0)
      error_ = "permission denied (read-only)";
    else
      error_ = errno_text(e);
    return false;
  }
  fd_ = fd;
  return true;
}

bool SetupFile::read(SetupRec& out) {
  error_.clear();
  if (fd_ < 0) {
    error_ = "SETUP.DAT is not open";
    return false;
  }
  char buf[SETUP_SIZE];
  size_t got = 0;
  while (got < SETUP_SIZE) {
    ssize_t n = ::pread(fd_, buf + got, SETUP_SIZE - got, off_t(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno_text(errno);
      return false;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  if (got < SETUP_SIZE) {
    error_ = short_text();
    return false;
  }
  out = setup_from_bytes(std::string_view(buf, SETUP_SIZE));
  return true;
}

namespace {

// Writes all of bytes at offset 0; errno is left on failure.
bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

}  // namespace

bool SetupFile::write(const SetupRec& in) {
  error_.clear();
  if (fd_ < 0) {
    error_ = "SETUP.DAT is not open";
    return false;
  }
  std::string bytes = setup_to_bytes(in);
  if (bytes.size() != SETUP_SIZE) {
    error_ = "setup record is not " + std::to_string(SETUP_SIZE) + " bytes";
    return false;
  }
  if (!write_all(fd_, bytes) || ::fdatasync(fd_) != 0) {
    error_ = errno_text(errno);
    return false;
  }
  return true;
}

bool SetupFile::create(const std::filesystem::path& file, const SetupRec& rec, std::string& error) {
  // The umask decides the mode, but the file is never writable by everyone.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
  if (fd < 0) {
    error = errno == EEXIST ? "already exists" : errno_text(errno);
    return false;
  }
  std::string bytes = setup_to_bytes(rec);
  bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
  int e = errno;
  ::close(fd);
  if (!ok) {
    error = errno_text(e);
    ::unlink(file.c_str());
    return false;
  }
  return true;
}

DirLock::~DirLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

bool DirLock::take(const std::filesystem::path& dir, std::string& error) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = errno_text(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    error = e == EWOULDBLOCK ? "another QUILLORY is already running on this data directory"
                             : errno_text(e);
    return false;
  }
  fd_ = fd;
  return true;
}

}  // namespace q
