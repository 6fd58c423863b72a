/*
 * Reads the system clock as local calendar time, and sleeps by blocking the calling thread.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace q {

Now SystemClock::now() {
  using namespace std::chrono;
  auto tp = system_clock::now();
  std::time_t t = system_clock::to_time_t(tp);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The milliseconds within the second, cut to hundredths: 1234567 gives 567, then 56.
  int hs = int(duration_cast<milliseconds>(tp.time_since_epoch()).count() % 1000 / 10);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, hs};
}

void SystemClock::sleep_hundredths(int n) {
  std::this_thread::sleep_for(std::chrono::milliseconds(10 * n));
}

}  // namespace q
