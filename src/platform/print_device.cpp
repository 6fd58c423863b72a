// The system's print devices: a file, a serial line, the printer through lp, and NUL.
#include "platform/print_device.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "data/text.h"
#include "platform/posix.h"
#include "platform/serial_linux.h"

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

// Output written to a descriptor as the job goes; each kind says what finishing it means.
class FdDevice : public PrintDevice {
 public:
  explicit FdDevice(Fd fd) : fd_(std::move(fd)) {}
  size_t write(std::string_view bytes, std::string& error) override {
    const size_t done = write_all(fd_.get(), bytes);
    if (done < bytes.size()) error = errno_text(errno);
    return done;
  }

 protected:
  Fd fd_;
};

// A file or a serial line: closed at the end.
class FileDevice : public FdDevice {
 public:
  using FdDevice::FdDevice;
  bool finish(std::string& error) override {
    if (fd_ && !fd_.close()) close_error_ = errno_text(errno);
    // A close that failed can't be repeated; asking again gives the same answer.
    error = close_error_;
    return close_error_.empty();
  }

 private:
  std::string close_error_;
};

class NulDevice : public PrintDevice {
 public:
  size_t write(std::string_view bytes, std::string&) override { return bytes.size(); }
  bool finish(std::string&) override { return true; }
};

// A temporary file that is gone from the directory as soon as it exists.
Fd anonymous_file(std::string& error) {
  std::string tmpl = (fs::temp_directory_path() / "quillory-print-XXXXXX").string();
  Fd fd(::mkostemp(tmpl.data(), O_CLOEXEC));
  if (!fd) {
    error = "no temporary file: " + errno_text(errno);
    return fd;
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
  Fd devnull(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  int report[2];  // the child writes errno here when lp can't be run; success closes it
  if (!devnull || ::pipe2(report, O_CLOEXEC) != 0) {
    error = "lp: " + errno_text(errno);
    return -1;
  }
  Fd report_in(report[0]), report_out(report[1]);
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
    ::dup2(devnull.get(), 1);
    ::dup2(messages, 2);
    ::execvp("lp", argv);
    const int e = errno;
    (void)!::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  report_out.reset();
  int exec_errno = 0;
  ssize_t got;
  do got = ::read(report_in.get(), &exec_errno, sizeof exec_errno);
  while (got < 0 && errno == EINTR);
  if (got != sizeof exec_errno) return pid;
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
  error = "lp: " + errno_text(exec_errno);
  return -1;
}

// Hands the spooled job to lp and waits for it: only an exit status of 0 counts as sent.
bool run_lp(int spool, std::string& error) {
  Fd messages = anonymous_file(error);
  if (!messages) return false;
  const pid_t pid = start_lp(spool, messages.get(), error);
  if (pid < 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (std::string said = first_line(messages.get()); !said.empty()) error = said;
  else if (WIFEXITED(status)) error = "lp failed, exit status " + std::to_string(WEXITSTATUS(status));
  else error = "lp ended by signal " + std::to_string(WTERMSIG(status));
  return false;
}

// The system printer: the job collects in a spool file and goes to lp when it finishes.
class LpDevice : public FdDevice {
 public:
  using FdDevice::FdDevice;
  bool finish(std::string& error) override { return run_lp(fd_.get(), error); }
};

std::unique_ptr<PrintDevice> open_file(const PrintTarget& t, std::string& error) {
  if (t.path.empty()) {
    error = "no device name";
    return nullptr;
  }
  Fd fd = create_file(t.path, Existing::Replace);
  if (!fd) {
    error = t.name + ": " + errno_text(errno);
    return nullptr;
  }
  return std::make_unique<FileDevice>(std::move(fd));
}

// A serial line must not wait for a carrier to open, and its bytes must go out untranslated
// (no LF to CR LF).
std::unique_ptr<PrintDevice> open_serial(const PrintTarget& t, std::string& error) {
  Fd fd(::open(t.path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_TRUNC | O_CLOEXEC));
  if (!fd) {
    error = t.name + ": " + errno_text(errno);
    return nullptr;
  }
  termios tio;
  if (::tcgetattr(fd.get(), &tio) == 0) {
    tio.c_oflag &= ~tcflag_t(OPOST);
    tio.c_cflag |= CLOCAL;
    ::tcsetattr(fd.get(), TCSANOW, &tio);
  }
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<FileDevice>(std::move(fd));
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
      Fd spool = anonymous_file(error);
      if (!spool) return nullptr;
      return std::make_unique<LpDevice>(std::move(spool));
    }
  }
  return nullptr;
}

}  // namespace q
