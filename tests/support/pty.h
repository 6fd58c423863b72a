// Runs the real program in a pseudo-terminal, for end-to-end tests.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace q::test {

struct PtyOptions {
  int rows = 25, cols = 80;
  std::vector<std::string> env;  // NAME=value, set over the usual test environment
  bool stdin_not_terminal = false;  // standard input from /dev/null, output on the terminal
  std::vector<std::string> wrap;  // a command that runs the program (strace -c -o FILE)
};

class PtyProgram {
 public:
  // Starts `program` in `dir` on an 80 x 25 (or given) pseudo-terminal.
  PtyProgram(const std::string& program, const std::filesystem::path& dir, int rows = 25,
             int cols = 80);
  PtyProgram(const std::string& program, const std::filesystem::path& dir, const PtyOptions& o);
  ~PtyProgram();

  void send(const std::string& bytes);
  // Reads output until it contains `text` or the time runs out; true when seen.
  bool wait_for(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Reads output for the whole time given.
  void drain(std::chrono::milliseconds time);
  // Reads what comes within the time given; true when something came.
  bool read_within(std::chrono::milliseconds limit);
  // Waits for the program to end; its exit status, or -1 when it did not end in time
  // (it is then killed).
  int wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(10));
  void resize(int rows, int cols);
  void signal(int sig);
  const std::string& output() const { return out_; }
  pid_t pid() const { return pid_; }

 private:
  bool read_some(int timeout_ms);
  int fd_ = -1;
  pid_t pid_ = -1;
  std::string out_;
  bool exited_ = false;
  int status_ = 0;
};

// The calls the preloaded counter logged (QUILLORY_CALL_LOG): writes to the terminal and
// polls of the keyboard, from a point on.
class CallLog {
 public:
  CallLog();  // a log in a new temporary file
  ~CallLog();
  std::vector<std::string> env() const;  // the NAME=value entries that make the program log
  void mark();              // later counts start here
  int writes() const { return count('w'); }
  int polls() const { return count('p'); }

 private:
  int count(char what) const;
  std::filesystem::path path_;
  size_t from_ = 0;
};

// Runs a program to its end without a terminal; returns its exit status and stdout.
int run_captured(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& dir, std::string& out);

}  // namespace q::test
