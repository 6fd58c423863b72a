#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/setup_file.h"

namespace q {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

TextFile::~TextFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool TextFile::create(const std::filesystem::path& file) {
  error_.clear();
  buf_.clear();
  // The umask decides a new file's mode, but it is never writable by everyone.
  fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
  if (fd_ < 0) {
    error_ = errno_text(errno);
    return false;
  }
  buf_.reserve(kBufferSize);
  writing_ = true;
  return true;
}

bool TextFile::open(const std::filesystem::path& file) {
  error_.clear();
  buf_.clear();
  fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno_text(errno);
    return false;
  }
  // A directory opens for reading too; say what it is rather than fail on the first read.
  struct stat st;
  int err = ::fstat(fd_, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (err != 0) {
    error_ = errno_text(err);
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  buf_.resize(kBufferSize);
  writing_ = false;
  return true;
}

bool TextFile::write_line(std::string_view line) {
  if (!error_.empty()) return false;
  buf_.append(line);
  buf_.append("\r\n");
  return buf_.size() < kBufferSize || flush();
}

bool TextFile::flush() {
  size_t done = 0;
  while (done < buf_.size()) {
    ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = errno_text(n < 0 ? errno : ENOSPC);
      buf_.clear();
      return false;
    }
    done += size_t(n);
  }
  buf_.clear();
  return true;
}

std::string_view TextFile::read() {
  if (fd_ < 0 || !error_.empty()) return {};
  for (;;) {
    ssize_t n = ::read(fd_, buf_.data(), buf_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = errno_text(errno);
      return {};
    }
    return std::string_view(buf_.data(), size_t(n));
  }
}

bool TextFile::close() {
  if (fd_ < 0) return error_.empty();
  if (writing_ && error_.empty()) flush();
  if (::close(fd_) != 0 && error_.empty()) error_ = errno_text(errno);
  fd_ = -1;
  return error_.empty();
}

}  // namespace q
