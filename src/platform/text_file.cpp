// Text files through a 64 KiB buffer: one system call per buffer, not per line.
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace q {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

bool TextFile::create(const std::filesystem::path& file) {
  error_.clear();
  buf_.clear();
  fd_ = create_file(file, Existing::Replace);
  if (!fd_) {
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
  fd_ = Fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd_) {
    error_ = errno_text(errno);
    return false;
  }
  // A directory opens for reading too; say what it is rather than fail on the first read.
  struct stat st;
  int err = ::fstat(fd_.get(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (err != 0) {
    error_ = errno_text(err);
    fd_.reset();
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
  const bool whole = write_all(fd_.get(), buf_) == buf_.size();
  if (!whole) error_ = errno_text(errno);
  buf_.clear();
  return whole;
}

std::string_view TextFile::read() {
  if (!fd_ || !error_.empty()) return {};
  for (;;) {
    ssize_t n = ::read(fd_.get(), buf_.data(), buf_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = errno_text(errno);
      return {};
    }
    return std::string_view(buf_.data(), size_t(n));
  }
}

bool TextFile::close() {
  if (!fd_) return error_.empty();
  if (writing_ && error_.empty()) flush();
  if (!fd_.close() && error_.empty()) error_ = errno_text(errno);
  return error_.empty();
}

}  // namespace q
