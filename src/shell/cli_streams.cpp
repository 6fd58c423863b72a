#include "shell/cli_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix.h"

namespace q {

namespace fs = std::filesystem;

namespace {

// Writes all of the bytes; false with errno set.
bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

}  // namespace

TempCopy::~TempCopy() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove(path_, ignored);
}

bool TempCopy::make(std::string& error) {
  std::error_code ec;
  std::string name = (fs::temp_directory_path(ec) / "quillory-XXXXXX").string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = "temporary file " + name + " " + errno_text(errno);
    return false;
  }
  ::close(fd);
  path_ = name;
  return true;
}

bool TempCopy::fill_from(const std::string& file, std::string& error, bool& interrupted) {
  if (!make(error)) return false;
  const bool stdin_ = file == "-";
  const int in = stdin_ ? 0 : ::open(file.c_str(), O_RDONLY);
  if (in < 0) {
    error = file + " " + errno_text(errno);
    return false;
  }
  const int out = ::open(path_.c_str(), O_WRONLY | O_TRUNC);
  bool ok = out >= 0;
  char buf[65536];
  while (ok) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) {
      // Ctrl+C arrives as a signal that interrupts the wait for the pipe.
      interrupted = true;
      break;
    }
    if (n < 0) {
      error = (stdin_ ? "standard input" : file) + " " + errno_text(errno);
      ok = false;
    } else if (!write_all(out, buf, size_t(n))) {
      error = path_.string() + " " + errno_text(errno);
      ok = false;
    }
  }
  if (out >= 0 && ::close(out) != 0 && ok) {
    error = path_.string() + " " + errno_text(errno);
    ok = false;
  }
  if (!stdin_) ::close(in);
  return ok && !interrupted;
}

bool TempCopy::copy_to_stdout(std::string& error) const {
  const int in = ::open(path_.c_str(), O_RDONLY);
  if (in < 0) {
    error = path_.string() + " " + errno_text(errno);
    return false;
  }
  char buf[65536];
  bool ok = true;
  for (ssize_t n; ok && (n = ::read(in, buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0 && write_all(1, buf, size_t(n));
    if (!ok) error = "standard output " + errno_text(errno);
  }
  ::close(in);
  return ok;
}

bool read_through_copy(const std::string& file) {
  if (file == "-") return true;
  struct stat st;
  return ::stat(file.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

}  // namespace q
