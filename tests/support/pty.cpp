/*
 * Runs programs for end-to-end tests, either on a pseudo-terminal or with stdout caught in a pipe,
 * and counts the calls they log. What the program prints gathers in one growing string, and only
 * while a caller reads or waits, so a test alternates sending keys with waiting. The call log is a
 * temporary file: its environment entries must go into the program's options before the start, and
 * a mark then divides earlier calls from those counted.
 */
#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace q::test {

namespace {
void child_env() {
  setenv("TERM", "xterm-256color", 1);
  setenv("LANG", "C.UTF-8", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("TZ", "UTC", 1);
}
}  // namespace

PtyProgram::PtyProgram(const std::string& program, const std::filesystem::path& dir, int rows,
                       int cols)
    : PtyProgram(program, dir, PtyOptions{.rows = rows, .cols = cols}) {}

PtyProgram::PtyProgram(const std::string& program, const std::filesystem::path& dir,
                       const PtyOptions& o) {
  winsize ws{};
  ws.ws_row = uint16_t(o.rows);
  ws.ws_col = uint16_t(o.cols);
  pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    child_env();
    // These follow child_env so that they can override it. putenv keeps the pointer itself, which
    // holds here because the strings stay in the child's memory until exec.
    for (const std::string& e : o.env) putenv(const_cast<char*>(e.c_str()));
    if (o.stdin_not_terminal) {
      int devnull = open("/dev/null", O_RDONLY);
      dup2(devnull, 0);
    }
    std::vector<char*> argv;
    // The wrapper's words go first, so argv[0] is the wrapper when there is one: {"strace", "-c"}
    // gives strace -c program.
    for (const std::string& w : o.wrap) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
}

PtyProgram::~PtyProgram() {
  // A pid already waited for may belong to another process by now, so only a program not yet
  // reaped is killed.
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (fd_ >= 0) close(fd_);
}

void PtyProgram::send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += size_t(n);
  }
}

bool PtyProgram::read_some(int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  char buf[4096];
  ssize_t n = read(fd_, buf, sizeof buf);
  // On Linux the read fails once the program's side of the terminal is closed; that counts as
  // nothing read, like a timeout.
  if (n <= 0) return false;
  out_.append(buf, size_t(n));
  return true;
}

bool PtyProgram::read_within(std::chrono::milliseconds limit) { return read_some(int(limit.count())); }

bool PtyProgram::wait_for(const std::string& text, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  // The search covers all output since the start, so text seen earlier matches at once.
  while (out_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end) return false;
    read_some(50);
  }
  return true;
}

void PtyProgram::drain(std::chrono::milliseconds time) {
  auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) read_some(10);
}

int PtyProgram::wait_exit(std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!exited_) {
    read_some(20);  // keep the pty drained so the program never blocks writing
    pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      break;
    }
    // Checked after the waitpid, so even a zero limit gives the program one chance to be found
    // ended.
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      exited_ = true;
      return -1;
    }
  }
  read_some(0);
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  // A death by signal follows the shell's convention: SIGTERM, 15, gives 143.
  return 128 + WTERMSIG(status_);
}

void PtyProgram::resize(int rows, int cols) {
  winsize ws{};
  ws.ws_row = uint16_t(rows);
  ws.ws_col = uint16_t(cols);
  ioctl(fd_, TIOCSWINSZ, &ws);
  // The kernel signals only a changed size; this reaches the program even when the size stays the
  // same.
  kill(pid_, SIGWINCH);
}

void PtyProgram::signal(int sig) { kill(pid_, sig); }

CallLog::CallLog() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quillory-calls-XXXXXX").string();
  // mkstemp writes the chosen name over the X's, so tmpl must be writable and holds the real path
  // afterwards.
  int fd = mkstemp(tmpl.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  path_ = tmpl;
}

CallLog::~CallLog() {
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

std::vector<std::string> CallLog::env() const {
  // A sanitizer build wants its runtime first among the libraries; let the counter go first.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  return {std::string("LD_PRELOAD=") + QUILLORY_CALL_COUNTER, "QUILLORY_CALL_LOG=" + path_.string(),
          std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":verify_asan_link_order=0"};
}

void CallLog::mark() { from_ = std::filesystem::file_size(path_); }

int CallLog::count(char what) const {
  std::ifstream f(path_, std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The mark is a byte offset: with 10 bytes logged and a mark at 6, the last 4 are searched. The
  // min keeps the start inside a log shorter than the mark.
  return int(std::count(log.begin() + std::ptrdiff_t(std::min(from_, log.size())), log.end(), what));
}

int run_captured(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& dir, std::string& out) {
  int pipefd[2];
  if (pipe(pipefd) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 1);
    close(pipefd[0]);
    close(pipefd[1]);
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    if (chdir(dir.c_str()) != 0) _exit(127);
    child_env();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent holds a write end, the read loop would never see end of file.
  close(pipefd[1]);
  char buf[4096];
  ssize_t n;
  out.clear();
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  close(pipefd[0]);
  int status = 0;
  // Waiting comes after reading to the end, since a program blocked on a full pipe would never
  // exit.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace q::test
