// The system's print devices: a file, a serial line, the printer through lp, and NUL.
#include "platform/print_device.h"

#include <fcntl.h>
#include <sys/stat.h>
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

// Why a file could not be opened for output: errno in words, except that a directory on its
// path that isn't there is named as such ("no such directory", not "not found").
std::string open_problem(const fs::path& file, int err) {
  if (err == ENOENT || err == ENOTDIR) {
    std::error_code ec;
    const fs::path dir = file.parent_path();
    if (!dir.empty() && !fs::is_directory(dir, ec)) return "no such directory";
  }
  return errno_text(err);
}

// The names the program's own screen goes by, wherever they lead at the moment.
bool names_the_screen(const fs::path& file) {
  const std::string p = file.lexically_normal().string();
  for (const char* name : {"/dev/console", "/dev/stdin", "/dev/stdout", "/dev/stderr"})
    if (p == name) return true;
  for (const char* dir : {"/dev/fd/", "/proc/self/fd/", "/dev/pts/"})
    if (p.starts_with(dir)) return true;
  return p.starts_with("/dev/tty");  // tty1, ttyS0, ttyUSB0: terminals all
}

// A character device that answers as a terminal: opened only to ask, never written.
bool is_terminal_device(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  Fd fd(::open(file.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  return fd && ::isatty(fd.get());
}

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

// A PDF document under a temporary name in the directory of its file, given the file's name
// once it is complete and on disk. Until then the file of that name, if any, is untouched;
// left unfinished, the temporary file is removed.
class NewFileDevice : public FdDevice {
 public:
  NewFileDevice(Fd fd, fs::path temporary, fs::path file)
      : FdDevice(std::move(fd)), temporary_(std::move(temporary)), file_(std::move(file)) {}
  ~NewFileDevice() override {
    if (!named_) ::unlink(temporary_.c_str());
  }
  bool finish(std::string& error) override {
    if (named_) return true;
    if (fd_ && (::fsync(fd_.get()) != 0 || !fd_.close())) {
      close_error_ = errno_text(errno);
      fd_.reset();
    }
    // What a failed write-out lost can't be written again: asking again gives the same answer.
    error = close_error_;
    if (!error.empty()) return false;
    if (::rename(temporary_.c_str(), file_.c_str()) != 0) {
      error = errno_text(errno);
      return false;
    }
    named_ = true;
    return true;
  }

 private:
  fs::path temporary_, file_;
  std::string close_error_;
  bool named_ = false;
};

// A new file beside `file` whose name no other file has: ".NAME.pid-n".
Fd temporary_beside(const fs::path& file, fs::path& temporary) {
  for (int n = 0;; ++n) {
    temporary = file.parent_path() / ("." + file.filename().string() + "." +
                                      std::to_string(::getpid()) + "-" + std::to_string(n));
    Fd fd = create_file(temporary, Existing::Refuse);
    if (fd || errno != EEXIST) return fd;
  }
}

// Starts lp with the spool file as its standard input, its standard output (the request id)
// going nowhere and its messages into `messages`: `lp -o raw` for the printer's own bytes,
// plain `lp` for a PDF, which CUPS converts for whatever the queue is. Returns the process,
// or -1 with the reason in `error` when lp could not be started (not installed, say).
pid_t start_lp(int spool, bool pdf, int messages, std::string& error) {
  Fd devnull(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  int report[2];  // the child writes errno here when lp can't be run; success closes it
  if (!devnull || ::pipe2(report, O_CLOEXEC) != 0) {
    error = "lp: " + errno_text(errno);
    return -1;
  }
  Fd report_in(report[0]), report_out(report[1]);
  ::lseek(spool, 0, SEEK_SET);
  char lp[] = "lp", opt[] = "-o", raw[] = "raw";
  char* raw_argv[] = {lp, opt, raw, nullptr};
  char* pdf_argv[] = {lp, nullptr};
  char** argv = pdf ? pdf_argv : raw_argv;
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
bool run_lp(int spool, bool pdf, std::string& error) {
  Fd messages = anonymous_file(error);
  if (!messages) return false;
  const pid_t pid = start_lp(spool, pdf, messages.get(), error);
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
  LpDevice(Fd spool, bool pdf) : FdDevice(std::move(spool)), pdf_(pdf) {}
  bool finish(std::string& error) override { return run_lp(fd_.get(), pdf_, error); }

 private:
  bool pdf_;
};

// A PDF for a file name: written under a temporary name, unless the name is a device (such
// as /dev/full) or some other thing that is written as it stands. A link is followed, so the
// finished document replaces the file it leads to, not the link.
std::unique_ptr<PrintDevice> open_pdf_file(const PrintTarget& t, std::string& error) {
  std::error_code ec;
  const fs::file_status st = fs::status(t.path, ec);
  if (fs::is_directory(st)) {
    error = t.name + ": " + errno_text(EISDIR);
    return nullptr;
  }
  const fs::path file = fs::exists(st) ? fs::canonical(t.path, ec) : t.path;
  if (fs::exists(st) && !fs::is_regular_file(st)) {
    Fd fd = create_file(file, Existing::Replace);
    if (!fd) error = t.name + ": " + open_problem(file, errno);
    return fd ? std::make_unique<FileDevice>(std::move(fd)) : nullptr;
  }
  fs::path temporary;
  Fd fd = temporary_beside(file, temporary);
  if (!fd) {
    error = t.name + ": " + open_problem(file, errno);
    return nullptr;
  }
  return std::make_unique<NewFileDevice>(std::move(fd), std::move(temporary), file);
}

std::unique_ptr<PrintDevice> open_file(const PrintTarget& t, std::string& error) {
  if (t.path.empty()) {
    error = "no device name";
    return nullptr;
  }
  if (std::string why = terminal_problem(t.path); !why.empty()) {
    error = t.name + ": " + why;
    return nullptr;
  }
  if (t.pdf) return open_pdf_file(t, error);
  Fd fd = create_file(t.path, Existing::Replace);
  if (!fd) {
    error = t.name + ": " + open_problem(t.path, errno);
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

bool names_console(std::string_view device_name) {
  return device_word(trimmed(device_name)) == "CON";
}

std::string terminal_problem(const fs::path& file) {
  if (names_the_screen(file) || is_terminal_device(file)) return "a terminal, not a printer";
  return "";
}

std::unique_ptr<PrintDevice> SystemPrintDevices::open(const PrintTarget& t, std::string& error) {
  switch (t.kind) {
    case DeviceKind::File: return open_file(t, error);
    case DeviceKind::Serial: return open_serial(t, error);
    case DeviceKind::Nul: return std::make_unique<NulDevice>();
    case DeviceKind::Printer: {
      Fd spool = anonymous_file(error);
      if (!spool) return nullptr;
      return std::make_unique<LpDevice>(std::move(spool), t.pdf);
    }
  }
  return nullptr;
}

}  // namespace q
