#include "platform/print_device.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "data/text.h"
#include "dialing/serial_linux.h"
#include "platform/setup_file.h"

namespace q {

namespace fs = std::filesystem;

namespace {

std::string trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : clip(s.substr(b));
}

// "lpt1:" and "LPT1" are the same device; a colon is part of a file name only elsewhere.
std::string device_word(const std::string& name) {
  std::string w = upper(name);
  if (w.size() > 1 && w.back() == ':') w.pop_back();
  return w;
}

size_t write_all(int fd, std::string_view bytes, std::string& error) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno_text(errno) : "the device takes no more output";
      break;
    }
    done += size_t(n);
  }
  return done;
}

// A file or a serial line: written as the job goes, closed at the end.
class FdDevice : public PrintDevice {
 public:
  explicit FdDevice(int fd) : fd_(fd) {}
  ~FdDevice() override {
    if (fd_ >= 0) ::close(fd_);
  }
  size_t write(std::string_view bytes, std::string& error) override {
    return write_all(fd_, bytes, error);
  }
  bool finish(std::string& error) override {
    if (fd_ >= 0) {
      int fd = fd_;
      fd_ = -1;
      if (::close(fd) != 0) close_error_ = errno_text(errno);
    }
    // A close that failed can't be repeated; asking again gives the same answer.
    error = close_error_;
    return close_error_.empty();
  }

 private:
  int fd_;
  std::string close_error_;
};

class NulDevice : public PrintDevice {
 public:
  size_t write(std::string_view bytes, std::string&) override { return bytes.size(); }
  bool finish(std::string&) override { return true; }
};

// A temporary file that is gone from the directory as soon as it exists.
int anonymous_file(std::string& error) {
  std::string tmpl = (fs::temp_directory_path() / "quillory-print-XXXXXX").string();
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "no temporary file: " + errno_text(errno);
    return -1;
  }
  ::unlink(tmpl.c_str());
  return fd;
}

// The first line lp wrote to its standard error, if any.
std::string first_line(int fd) {
  char buf[200];
  ssize_t n = ::pread(fd, buf, sizeof buf, 0);
  if (n <= 0) return "";
  std::string s(buf, size_t(n));
  s = s.substr(0, s.find('\n'));
  return trimmed(s);
}

// Runs `lp -o raw` with the spool file as its standard input; its standard output (the
// request id) goes nowhere, its messages into a temporary file for the fault text.
bool run_lp(int spool, std::string& error) {
  int messages = anonymous_file(error);
  if (messages < 0) return false;
  int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  int report[2];  // the child writes errno here when lp could not be started
  if (devnull < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
    error = "lp: " + errno_text(errno);
    if (devnull >= 0) ::close(devnull);
    ::close(messages);
    return false;
  }
  ::lseek(spool, 0, SEEK_SET);
  char lp[] = "lp", opt[] = "-o", raw[] = "raw";
  char* argv[] = {lp, opt, raw, nullptr};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(spool, 0);
    ::dup2(devnull, 1);
    ::dup2(messages, 2);
    ::execvp("lp", argv);
    int e = errno;
    (void)!::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(report[1]);
  ::close(devnull);
  int exec_errno = 0;
  ssize_t got = 0;
  if (pid > 0) {
    do got = ::read(report[0], &exec_errno, sizeof exec_errno);
    while (got < 0 && errno == EINTR);
  }
  ::close(report[0]);
  int status = 0;
  bool ok = false;
  if (pid < 0) {
    error = "lp: " + errno_text(errno);
  } else {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (got == sizeof exec_errno) error = "lp: " + errno_text(exec_errno);
    else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ok = true;
    else if (std::string said = first_line(messages); !said.empty()) error = said;
    else if (WIFEXITED(status)) error = "lp failed, exit status " + std::to_string(WEXITSTATUS(status));
    else error = "lp ended by signal " + std::to_string(WTERMSIG(status));
  }
  ::close(messages);
  return ok;
}

// The system printer: the job collects in a spool file and goes to lp when it finishes.
class LpDevice : public PrintDevice {
 public:
  explicit LpDevice(int spool) : spool_(spool) {}
  ~LpDevice() override { ::close(spool_); }
  size_t write(std::string_view bytes, std::string& error) override {
    return write_all(spool_, bytes, error);
  }
  bool finish(std::string& error) override { return run_lp(spool_, error); }

 private:
  int spool_;
};

std::unique_ptr<PrintDevice> open_file(const PrintTarget& t, std::string& error) {
  if (t.path.empty()) {
    error = "no device name";
    return nullptr;
  }
  int fd = ::open(t.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    error = t.name + ": " + errno_text(errno);
    return nullptr;
  }
  return std::make_unique<FdDevice>(fd);
}

// A serial line must not wait for a carrier to open, and its bytes must go out untranslated
// (no LF to CR LF).
std::unique_ptr<PrintDevice> open_serial(const PrintTarget& t, std::string& error) {
  int fd = ::open(t.path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    error = t.name + ": " + errno_text(errno);
    return nullptr;
  }
  termios tio;
  if (::tcgetattr(fd, &tio) == 0) {
    tio.c_oflag &= ~tcflag_t(OPOST);
    tio.c_cflag |= CLOCAL;
    ::tcsetattr(fd, TCSANOW, &tio);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<FdDevice>(fd);
}

}  // namespace

PrintTarget print_target(std::string_view device_name, const fs::path& data_dir) {
  const std::string name = trimmed(device_name);
  const std::string word = device_word(name);
  if (word == "LPT1" || word == "LPT2" || word == "LPT3" || word == "PRN")
    return {DeviceKind::Printer, {}, word};
  if (word == "NUL") return {DeviceKind::Nul, {}, word};
  if (word == "AUX") return {DeviceKind::Serial, serial_device(data_dir, 0), word};
  if (word.size() == 4 && word.starts_with("COM") && word[3] >= '1' && word[3] <= '4')
    return {DeviceKind::Serial, serial_device(data_dir, word[3] - '1'), word};
  if (name.empty()) return {DeviceKind::File, {}, name};
  fs::path p(name);
  return {DeviceKind::File, p.is_absolute() ? p : data_dir / p, name};
}

PrintTarget standard_printer() { return {DeviceKind::Printer, {}, "PRN"}; }

std::unique_ptr<PrintDevice> SystemPrintDevices::open(const PrintTarget& t, std::string& error) {
  switch (t.kind) {
    case DeviceKind::File: return open_file(t, error);
    case DeviceKind::Serial: return open_serial(t, error);
    case DeviceKind::Nul: return std::make_unique<NulDevice>();
    case DeviceKind::Printer: {
      int spool = anonymous_file(error);
      if (spool < 0) return nullptr;
      return std::make_unique<LpDevice>(spool);
    }
  }
  return nullptr;
}

}  // namespace q
