#include "platform/progress.h"

#include <algorithm>
#include <cstdio>

namespace q {

std::string progress_text(const ProgressReport& r) {
  std::string text;
  if (r.share) text = std::to_string(long(r.fraction() * 100)) + "% read";
  else text = std::to_string(r.done) + " of " + std::to_string(r.total);
  if (r.seconds_left >= 0) {
    const int s = r.seconds_left;
    char left[32];
    if (s >= 3600) std::snprintf(left, sizeof left, ", %d:%02d:%02d left", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(left, sizeof left, ", %d:%02d left", s / 60, s % 60);
    text += left;
  }
  return text;
}

Progress::Progress(const ProgressShow& show, long total, bool share,
                   std::function<Clock::time_point()> now)
    : show_(show), total_(total), share_(share), now_(std::move(now)) {
  if (!show_) return;
  start_ = now_();
  next_ = start_ + kFirst;
}

Progress::~Progress() {
  if (shown_) show_(ProgressReport{.done = total_, .total = total_, .share = share_, .finished = true});
}

void Progress::report(long done) {
  shown_ = true;
  const Clock::time_point t = now_();
  next_ = t + kEvery;
  ProgressReport r{std::clamp(done, 0L, std::max(total_, 0L)), total_, share_};
  if (r.done > 0 && r.total > 0) {
    const double elapsed = std::chrono::duration<double>(t - start_).count();
    r.seconds_left = int(elapsed * double(r.total - r.done) / double(r.done) + 0.5);
  }
  show_(r);
}

}  // namespace q
