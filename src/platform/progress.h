// How far a long job got. The job's loop calls step() with its count of work done, which
// costs a look at the clock; a few times a second, once the job has run a moment, whoever
// shows it (the status line, the command line's bar on standard error) is told the count,
// the whole and a rough time left.
#pragma once
#include <chrono>
#include <functional>
#include <string>

namespace q {

struct ProgressReport {
  long done = 0, total = 0;
  bool share = false;    // done and total count no names (bytes of a file): say a share
  int seconds_left = -1;  // -1 while too little is done to tell
  bool finished = false;  // the job ended: what was shown may go
  double fraction() const { return total > 0 ? double(done) / double(total) : 0; }
};

// "12345 of 400000, 1:05 left", or "42% read, 0:12 left" for a share.
std::string progress_text(const ProgressReport& r);

using ProgressShow = std::function<void(const ProgressReport&)>;

class Progress {
 public:
  using Clock = std::chrono::steady_clock;
  // Where the reports go; nothing is reported when `show` is empty. `now` stands in for the
  // clock in tests.
  Progress(const ProgressShow& show, long total, bool share = false,
           std::function<Clock::time_point()> now = Clock::now);
  // Tells the end, when anything was shown.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void step(long done) {
    if (show_ && now_() >= next_) report(done);
  }

  static constexpr auto kFirst = std::chrono::milliseconds(500);  // a short job says nothing
  static constexpr auto kEvery = std::chrono::milliseconds(250);

 private:
  void report(long done);

  const ProgressShow show_;
  const long total_;
  const bool share_;
  std::function<Clock::time_point()> now_;
  Clock::time_point start_, next_;
  bool shown_ = false;
};

}  // namespace q
