// SETUP.DAT read afresh and rewritten whole.
#include "store/setup_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/cp437.h"

namespace q {

namespace {

std::string short_text() {
  return "file is shorter than " + std::to_string(kSetupSize) + " bytes";
}

}  // namespace

bool SetupFile::open(const std::filesystem::path& file, const std::string& read_only) {
  // A failed open leaves path_ empty, since it is set only as the last step, so read() and write()
  // then refuse instead of using an earlier file.
  error_.clear();
  path_.clear();
  read_only_ = read_only;
  error_ = regular_file_problem(file);
  if (!error_.empty()) return false;
  Fd fd(::open(file.c_str(), (read_only_.empty() ? O_RDWR : O_RDONLY) | O_CLOEXEC));  // never O_CREAT
  if (!fd) {
    // Kept at once, because access() below may overwrite errno.
    int e = errno;
    if (e == EACCES && ::access(file.c_str(), R_OK) == 0)
      error_ = "permission denied (read-only)";
    else
      error_ = errno_text(e);
    return false;
  }
  path_ = file;
  return true;
}

bool SetupFile::read_whole(std::string& bytes) {
  if (path_.empty()) {
    error_ = "SETUP.DAT is not open";
    return false;
  }
  Fd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    error_ = errno_text(errno);
    return false;
  }
  bytes.clear();
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    // A signal came before any byte was read: the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = errno_text(errno);
      return false;
    }
    // Only zero means the end of the file; a read shorter than the buffer just goes round again.
    if (n == 0) return true;
    bytes.append(buf, size_t(n));
  }
}

bool SetupFile::read(SetupRec& out) {
  error_.clear();
  std::string bytes;
  if (!read_whole(bytes)) return false;
  // `out` is not touched until the size is known to be enough; a longer file is accepted and its
  // tail ignored here.
  if (bytes.size() < kSetupSize) {
    error_ = short_text();
    return false;
  }
  out = setup_from_bytes(std::string_view(bytes).substr(0, kSetupSize));
  each_setup_text(out, [&](std::string& text) {
    if (&text == &out.SET_CAT) return;  // a code stays the byte names carry
    std::string utf8;
    append_cp437_text(utf8, text);  // control bytes (printer codes) stay as they are
    text = std::move(utf8);
  });
  return true;
}

// The record is taken by value, so turning its text into code page 437 leaves the caller's UTF-8
// copy alone.
std::string SetupFile::image(SetupRec rec) {
  each_setup_text(rec, [&](std::string& text) {
    if (&text != &rec.SET_CAT) text = to_cp437(text);
  });
  return setup_to_bytes(rec);
}

bool SetupFile::write(const SetupRec& in) {
  error_.clear();
  if (path_.empty()) {
    error_ = "SETUP.DAT is not open";
    return false;
  }
  if (!read_only_.empty()) {
    error_ = read_only_;
    return false;
  }
  const std::string record = image(in);
  // A record of another length would shift the bytes kept after it.
  if (record.size() != kSetupSize) {
    error_ = "setup record is not " + std::to_string(kSetupSize) + " bytes";
    return false;
  }
  std::string bytes;
  if (!read_whole(bytes)) return false;
  // A file of 400 bytes keeps its last 75; one of 100 bytes is replaced entirely and grows to 325,
  // so write() accepts a short file that read() refuses.
  bytes.replace(0, std::min(bytes.size(), kSetupSize), record);
  if (!replace_file(path_, bytes)) {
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
  std::string bytes = image(rec);
  if (write_all(fd.get(), bytes) != bytes.size() || ::fsync(fd.get()) != 0) {
    // The text is made before the close and the unlink, which may change errno. The partial file
    // is removed, or a second create() would stop at "already exists".
    error = errno_text(errno);
    fd.reset();
    ::unlink(file.c_str());
    return false;
  }
  return true;
}

}  // namespace q
