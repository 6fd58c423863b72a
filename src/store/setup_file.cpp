// SETUP.DAT read and rewritten in place.
#include "store/setup_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace q {

namespace {

std::string short_text() {
  return "file is shorter than " + std::to_string(kSetupSize) + " bytes";
}

}  // namespace

bool SetupFile::open(const std::filesystem::path& file, const std::string& read_only) {
  error_.clear();
  fd_.reset();
  read_only_ = read_only;
  error_ = regular_file_problem(file);
  if (!error_.empty()) return false;
  Fd fd(::open(file.c_str(), (read_only_.empty() ? O_RDWR : O_RDONLY) | O_CLOEXEC));  // never O_CREAT
  if (!fd) {
    int e = errno;
    if (e == EACCES && ::access(file.c_str(), R_OK) == 0)
      error_ = "permission denied (read-only)";
    else
      error_ = errno_text(e);
    return false;
  }
  fd_ = std::move(fd);
  return true;
}

bool SetupFile::read(SetupRec& out) {
  error_.clear();
  if (!fd_) {
    error_ = "SETUP.DAT is not open";
    return false;
  }
  char buf[kSetupSize];
  size_t got = 0;
  while (got < kSetupSize) {
    ssize_t n = ::pread(fd_.get(), buf + got, kSetupSize - got, off_t(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno_text(errno);
      return false;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  if (got < kSetupSize) {
    error_ = short_text();
    return false;
  }
  out = setup_from_bytes(std::string_view(buf, kSetupSize));
  return true;
}

bool SetupFile::write(const SetupRec& in) {
  error_.clear();
  if (!fd_) {
    error_ = "SETUP.DAT is not open";
    return false;
  }
  if (!read_only_.empty()) {
    error_ = read_only_;
    return false;
  }
  std::string bytes = setup_to_bytes(in);
  if (bytes.size() != kSetupSize) {
    error_ = "setup record is not " + std::to_string(kSetupSize) + " bytes";
    return false;
  }
  if (write_all_at(fd_.get(), bytes, 0) != bytes.size() || ::fdatasync(fd_.get()) != 0) {
    error_ = errno_text(errno);
    return false;
  }
  return true;
}

bool SetupFile::create(const std::filesystem::path& file, const SetupRec& rec, std::string& error) {
  Fd fd = create_file(file, Existing::Refuse);
  if (!fd) {
    error = errno == EEXIST ? "already exists" : errno_text(errno);
    return false;
  }
  std::string bytes = setup_to_bytes(rec);
  if (write_all(fd.get(), bytes) != bytes.size() || ::fsync(fd.get()) != 0) {
    error = errno_text(errno);
    fd.reset();
    ::unlink(file.c_str());
    return false;
  }
  return true;
}

}  // namespace q
