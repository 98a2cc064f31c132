#include "platform/frame_timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace potamop {
namespace {

TEST(FrameTimer, LagCountsFromThePreviousFiringOrTheRestart) {
  enum Op { kEnable, kDisable, kActivate, kDeactivate, kFire };
  struct Step {
    Op op;
    std::uint64_t ms;
    std::int32_t lag = 0;  // expected for kFire
  };
  const std::vector<Step> steps = {
      {kEnable, 1000},     {kFire, 1016, 16}, {kFire, 1016, 1},   // never below 1
      {kFire, 1050, 34},   {kEnable, 1100},   {kFire, 1110, 60},  // enabling again while on restarts nothing
      {kDeactivate, 1120}, {kActivate, 9000}, {kFire, 9017, 17},  // resuming restarts the measure
      {kDisable, 9100},    {kEnable, 20000},  {kFire, 20005, 5},  // so does turning on
  };
  FrameTimer timer;
  for (const Step& s : steps) {
    switch (s.op) {
      case kEnable:
        timer.SetEnabled(true, s.ms);
        break;
      case kDisable:
        timer.SetEnabled(false, s.ms);
        break;
      case kActivate:
        timer.SetActive(true, s.ms);
        break;
      case kDeactivate:
        timer.SetActive(false, s.ms);
        break;
      case kFire:
        EXPECT_EQ(timer.Fire(s.ms), s.lag) << "at " << s.ms;
        break;
    }
  }
  EXPECT_TRUE(timer.Running());
  timer.SetActive(false, 20010);
  EXPECT_FALSE(timer.Running());
}

TEST(FrameTimer, MeasuresTheRateOncePerSecondOrMore) {
  struct Case {
    int interval_ms;
    int fires;
    std::int32_t fps;
  };
  // 20 ms: the 50th firing ends the first second. 16 ms: 63 firings in 1008 ms.
  // 7 ms: 143 firings in 1001 ms. 1500 ms: one firing in 1500 ms.
  for (const Case& c :
       {Case{20, 49, 0}, Case{20, 50, 50}, Case{16, 63, 62}, Case{7, 143, 143}, Case{1500, 1, 1}}) {
    FrameTimer timer;
    timer.SetEnabled(true, 0);
    for (int i = 1; i <= c.fires; ++i) timer.Fire(static_cast<std::uint64_t>(i * c.interval_ms));
    EXPECT_EQ(timer.MeasuredFps(), c.fps) << c.interval_ms << " ms x " << c.fires;
  }
}

}  // namespace
}  // namespace potamop
