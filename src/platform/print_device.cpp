#include "platform/print_device.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "data/text.h"
#include "platform/serial_linux.h"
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

// A descriptor closed when it goes out of scope.
struct OwnedFd {
  int fd = -1;
  explicit OwnedFd(int fd) : fd(fd) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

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
  size_t write(std::string_view bytes, std::string& error) override {
    return write_all(fd_.fd, bytes, error);
  }
  bool finish(std::string& error) override {
    if (fd_.fd >= 0) {
      const int fd = std::exchange(fd_.fd, -1);
      if (::close(fd) != 0) close_error_ = errno_text(errno);
    }
    // A close that failed can't be repeated; asking again gives the same answer.
    error = close_error_;
    return close_error_.empty();
  }

 private:
  OwnedFd fd_;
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

// Starts `lp -o raw` with the spool file as its standard input, its standard output (the
// request id) going nowhere and its messages into `messages`. Returns the process, or -1
// with the reason in `error` when lp could not be started (not installed, say).
pid_t start_lp(int spool, int messages, std::string& error) {
  OwnedFd devnull(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  int report[2];  // the child writes errno here when lp can't be run; success closes it
  if (devnull.fd < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
    error = "lp: " + errno_text(errno);
    return -1;
  }
  OwnedFd report_in(report[0]), report_out(report[1]);
  ::lseek(spool, 0, SEEK_SET);
  char lp[] = "lp", opt[] = "-o", raw[] = "raw";
  char* argv[] = {lp, opt, raw, nullptr};
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = "lp: " + errno_text(errno);
    return -1;
  }
  if (pid == 0) {
    ::dup2(spool, 0);
    ::dup2(devnull.fd, 1);
    ::dup2(messages, 2);
    ::execvp("lp", argv);
    const int e = errno;
    (void)!::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  report_out.reset();
  int exec_errno = 0;
  ssize_t got;
  do got = ::read(report_in.fd, &exec_errno, sizeof exec_errno);
  while (got < 0 && errno == EINTR);
  if (got != sizeof exec_errno) return pid;
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
  error = "lp: " + errno_text(exec_errno);
  return -1;
}

// Hands the spooled job to lp and waits for it: only an exit status of 0 counts as sent.
bool run_lp(int spool, std::string& error) {
  OwnedFd messages(anonymous_file(error));
  if (messages.fd < 0) return false;
  const pid_t pid = start_lp(spool, messages.fd, error);
  if (pid < 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (std::string said = first_line(messages.fd); !said.empty()) error = said;
  else if (WIFEXITED(status)) error = "lp failed, exit status " + std::to_string(WEXITSTATUS(status));
  else error = "lp ended by signal " + std::to_string(WTERMSIG(status));
  return false;
}

// The system printer: the job collects in a spool file and goes to lp when it finishes.
class LpDevice : public PrintDevice {
 public:
  explicit LpDevice(int spool) : spool_(spool) {}
  size_t write(std::string_view bytes, std::string& error) override {
    return write_all(spool_.fd, bytes, error);
  }
  bool finish(std::string& error) override { return run_lp(spool_.fd, error); }

 private:
  OwnedFd spool_;
};

std::unique_ptr<PrintDevice> open_file(const PrintTarget& t, std::string& error) {
  if (t.path.empty()) {
    error = "no device name";
    return nullptr;
  }
  // The umask decides a new file's mode, but it is never writable by everyone.
  int fd = ::open(t.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0664);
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
