// Today's date and the time of day, behind an interface so tests can fix them.
#pragma once
#include <cstdint>

namespace q {

struct Now {
  int year, month, day, hour, minute, second, hundredths;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Now now() = 0;
  // Let time pass (the dialer's one-second waits); a fixed clock just moves on.
  virtual void sleep_hundredths(int n) = 0;
};

class SystemClock : public Clock {
 public:
  Now now() override;
  void sleep_hundredths(int n) override;
};

}  // namespace q
