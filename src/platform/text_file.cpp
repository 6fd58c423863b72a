#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace q {

namespace {

// Why an open descriptor is no file to read a text from; 0 when it is a regular file.
int not_a_text_file(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return S_ISREG(st.st_mode) ? 0 : -1;
}

}  // namespace

bool TextFile::create(const std::filesystem::path& file) {
  error_.clear();
  buf_.clear();
  fd_ = create_file(file, Existing::Replace);
  if (!fd_) {
    error_ = errno_text(errno);
    return false;
  }
  buf_.reserve(kBufferSize + kBufferSize / 8);  // a buffer's worth and the line that fills it
  writing_ = true;
  return true;
}

bool TextFile::open(const std::filesystem::path& file) {
  error_.clear();
  buf_.clear();
  // Without O_NONBLOCK the open of a pipe would wait for a writer.
  fd_ = Fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  const int problem = !fd_ ? errno : not_a_text_file(fd_.get());
  if (problem != 0) {
    error_ = problem > 0 ? errno_text(problem) : "not a regular file";
    fd_.reset();
    return false;
  }
  ::fcntl(fd_.get(), F_SETFL, ::fcntl(fd_.get(), F_GETFL) & ~O_NONBLOCK);
  buf_.resize(kBufferSize);
  writing_ = false;
  return true;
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

bool TextFile::rewind() {
  if (!fd_ || !error_.empty()) return false;
  if (::lseek(fd_.get(), 0, SEEK_SET) == 0) return true;
  error_ = errno_text(errno);
  return false;
}

bool TextFile::close() {
  if (!fd_) return error_.empty();
  if (writing_ && error_.empty()) flush();
  if (!fd_.close() && error_.empty()) error_ = errno_text(errno);
  return error_.empty();
}

}  // namespace q
