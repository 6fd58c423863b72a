/*
 * Gathers appended bytes in memory and writes them to the temporary file once 64 KiB have
 * collected, or sooner when read() wants a range not yet on file. open() must succeed before the
 * other calls.
 */
#include "platform/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace q {

namespace {

constexpr size_t kWritePiece = 1 << 16;

}  // namespace

bool ScratchFile::open(std::string& error) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/quillory-XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "TEMP DIR " + errno_text(errno);
    return false;
  }
  ::unlink(pattern.c_str());  // nobody else needs its name, and it goes with the program
  fd_.reset(fd);
  pending_.clear();
  written_ = 0;
  return true;
}

bool ScratchFile::append(std::string_view bytes, std::string& error) {
  pending_ += bytes;
  return pending_.size() < kWritePiece || write_pending(error);
}

bool ScratchFile::write_pending(std::string& error) {
  // Both members change only after a full write, so a failed piece stays pending and a later call
  // writes it at the same offset.
  if (write_all_at(fd_.get(), pending_, written_) != pending_.size()) {
    error = "TEMP FILE " + errno_text(errno);
    return false;
  }
  written_ += off_t(pending_.size());
  pending_.clear();
  return true;
}

bool ScratchFile::read(off_t offset, size_t n, std::string& out, std::string& error) {
  // With 65536 bytes on file, reading 10 from 65530 ends at 65540, so the pending bytes go out
  // first.
  if (offset + off_t(n) > written_ && !write_pending(error)) return false;
  out.resize(n);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd_.get(), out.data() + got, n - got, offset + off_t(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      error = "TEMP FILE " + (r == 0 ? std::string("cut short") : errno_text(errno));
      return false;
    }
    got += size_t(r);
  }
  return true;
}

}  // namespace q
