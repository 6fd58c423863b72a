// How far long work got: reported a few times a second once the work has run a moment, with a
// rough time left, and the end told when anything was shown.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/progress.h"

namespace q {
namespace {

using namespace std::chrono_literals;
using Clock = Progress::Clock;

TEST(Progress, TextSaysCountOrShareAndTimeLeft) {
  struct Case {
    ProgressReport r;
    const char* text;
  };
  const Case cases[] = {
      {{.done = 12345, .total = 400000}, "12345 of 400000"},
      {{.done = 100, .total = 400, .seconds_left = 65}, "100 of 400, 1:05 left"},
      {{.done = 42, .total = 100, .share = true, .seconds_left = 0}, "42% read, 0:00 left"},
      {{.done = 1, .total = 1000, .seconds_left = 3723}, "1 of 1000, 1:02:03 left"},
  };
  for (const Case& c : cases) EXPECT_EQ(progress_text(c.r), c.text);
}

TEST(Progress, ReportsAFewTimesASecondAfterAMomentAndTellsTheEnd) {
  Clock::time_point now{};
  std::vector<ProgressReport> seen;
  const ProgressShow show = [&](const ProgressReport& r) { seen.push_back(r); };
  {
    Progress p(show, 1000, false, [&] { return now; });
    p.step(0);
    now += 400ms;
    p.step(10);  // too soon: a short job says nothing
    EXPECT_TRUE(seen.empty());
    now += 100ms;
    p.step(250);  // half a second: 250 done, as long again for each further 250
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].done, 250);
    EXPECT_EQ(seen[0].total, 1000);
    EXPECT_EQ(seen[0].seconds_left, 2);  // 0.5 s for 250, 750 to go: 1.5 s, rounded
    now += 100ms;
    p.step(300);  // within a quarter of a second of the last report
    EXPECT_EQ(seen.size(), 1u);
    now += 150ms;
    p.step(400);
    EXPECT_EQ(seen.size(), 2u);
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen.back().finished);

  seen.clear();
  { Progress quick(show, 10, false, [&] { return now; }); quick.step(10); }
  EXPECT_TRUE(seen.empty());  // nothing shown, no end told

  ProgressShow nowhere;
  Progress silent(nowhere, 10);
  silent.step(5);  // no one to tell: nothing happens
}

}  // namespace
}  // namespace q
