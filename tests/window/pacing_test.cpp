// Frame pacing arithmetic and the full-screen letterbox transform.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/frame_timer.h"
#include "platform/pacing.h"

namespace potamop {
namespace {

// Runs `frames` frames, each starting exactly when due, on a clock of
// `ticks_per_second`; returns the LagCount values the frame timer gives.
std::vector<std::int32_t> LagsOnTime(std::uint64_t ticks_per_second, int frames) {
  FramePacer pacer(ticks_per_second, 60);
  FrameTimer timer;
  pacer.Restart(5 * ticks_per_second);
  timer.SetEnabled(true, 5000);
  std::vector<std::int32_t> lags;
  for (int i = 0; i < frames; ++i) {
    const std::uint64_t now = pacer.Due();
    const auto now_ms =
        static_cast<std::uint64_t>(static_cast<unsigned __int128>(now) * 1000 / ticks_per_second);
    lags.push_back(timer.Fire(now_ms));
    pacer.FrameStarted(now);
  }
  return lags;
}

TEST(FramePacer, SixtyFramesASecondWithLagsOf16Or17OnAnyClock) {
  // Nanosecond counter, a millisecond clock and an odd frequency that 60 does not divide.
  for (std::uint64_t hz : {1000000000ull, 1000ull, 3579545ull}) {
    SCOPED_TRACE(hz);
    const auto lags = LagsOnTime(hz, 3600);
    EXPECT_EQ(lags.front(), 1);  // the first frame comes at once after the restart
    std::int64_t total = 0;
    for (std::size_t i = 1; i < lags.size(); ++i) {
      EXPECT_TRUE(lags[i] == 16 || lags[i] == 17) << lags[i];
      total += lags[i];
    }
    // 3599 periods of 1000/60 ms: 59983.3 ms, to the millisecond; no drift.
    EXPECT_EQ(total, 59983);
  }
}

TEST(FramePacer, LateFrameKeepsGridButStallReanchorsWithoutBurst) {
  FramePacer pacer(1000000, 60);  // microseconds
  pacer.Restart(0);
  pacer.FrameStarted(0);
  EXPECT_EQ(pacer.Due(), 16666u);

  // 5 ms late: the next frame still comes on the grid, at 33.3 ms.
  pacer.FrameStarted(16666 + 5000);
  EXPECT_EQ(pacer.Due(), 33333u);

  // A 200 ms stall: the next frame comes one period after it, not at once.
  pacer.FrameStarted(233333);
  EXPECT_EQ(pacer.Due(), 233333u + 16666u);

  // After a pause the next frame is due immediately.
  pacer.Restart(900000);
  EXPECT_EQ(pacer.Due(), 900000u);
}

// The box a letterbox found, and where it puts a pointer at (ax, ay).
void ExpectBox(const Letterbox& b, const Letterbox& box, int ax, int ay, int sx, int sy) {
  EXPECT_EQ(b.x, box.x);
  EXPECT_EQ(b.y, box.y);
  EXPECT_EQ(b.w, box.w);
  EXPECT_EQ(b.h, box.h);
  EXPECT_EQ(b.ToSurfaceX(ax), sx);
  EXPECT_EQ(b.ToSurfaceY(ay), sy);
}

TEST(Letterbox, MapsAreaPixelsToSurfacePixelsThroughTheSameTransform) {
  struct Case {
    int area_w, area_h;
    Letterbox box;       // expected picture rectangle
    int ax, ay, sx, sy;  // an area pixel and its surface pixel
  };
  const Case cases[] = {
      {320, 240, {0, 0, 320, 240}, 0, 0, 0, 0},
      {320, 240, {0, 0, 320, 240}, 319, 239, 319, 239},
      {320, 240, {0, 0, 320, 240}, -25, 260, -25, 260},  // captured pointer outside the window
      {1024, 768, {0, 0, 1024, 768}, 1023, 767, 319, 239},
      {1024, 768, {0, 0, 1024, 768}, 512, 384, 160, 120},
      {1920, 1080, {240, 0, 1440, 1080}, 240, 0, 0, 0},
      {1920, 1080, {240, 0, 1440, 1080}, 1679, 1079, 319, 239},
      {1920, 1080, {240, 0, 1440, 1080}, 100, 540, -32, 120},   // left bar
      {1920, 1080, {240, 0, 1440, 1080}, 239, 540, -1, 120},    // last bar pixel
      {1920, 1080, {240, 0, 1440, 1080}, 1800, 540, 346, 120},  // right bar
      {1280, 1024, {0, 32, 1280, 960}, 640, 10, 160, -6},       // top bar
      {1280, 1024, {0, 32, 1280, 960}, 640, 1000, 160, 242},    // bottom bar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area_w << "x" << c.area_h << " at " << c.ax << "," << c.ay);
    ExpectBox(Letterbox::Fit(c.area_w, c.area_h), c.box, c.ax, c.ay, c.sx, c.sy);
  }
}

TEST(Letterbox, AResizedWindowShowsTheLargestWholeMultipleCentredAndMapsThePointerThroughIt) {
  struct Case {
    int area_w, area_h;
    Letterbox box;
    int ax, ay, sx, sy;
  };
  const Case cases[] = {
      {320, 240, {0, 0, 320, 240}, 100, 165, 100, 165},
      {639, 479, {159, 119, 320, 240}, 259, 284, 100, 165},    // one short of twice: once, centred
      {1000, 700, {180, 110, 640, 480}, 380, 440, 100, 165},   // between multiples
      {1000, 700, {180, 110, 640, 480}, 179, 440, -1, 165},    // left bar
      {1000, 700, {180, 110, 640, 480}, 819, 589, 319, 239},   // the picture's last pixel
      {1920, 1080, {320, 60, 1280, 960}, 720, 720, 100, 165},  // bars on all four sides
      {300, 200, {17, 0, 266, 200}, 150, 100, 160, 120},       // smaller than once: scaled down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area_w << "x" << c.area_h << " at " << c.ax << "," << c.ay);
    ExpectBox(Letterbox::FitWhole(c.area_w, c.area_h), c.box, c.ax, c.ay, c.sx, c.sy);
  }
}

TEST(WindowScale, TheLargestWholeMultipleUnderHalfTheScreenThatFitsInPixelsAndPoints) {
  struct Case {
    int requested, usable_w, usable_h, pixels_per_point;
    int multiple, w, h;  // w x h in points
  };
  const Case cases[] = {
      {0, 1024, 768, 1, 1, 320, 240},     // 384 lines: one multiple
      {0, 1920, 1080, 1, 2, 640, 480},    // 540 lines
      {0, 1920, 1050, 1, 2, 640, 480},    // a panel takes some lines
      {0, 2560, 1440, 1, 2, 640, 480},    // 720 lines: 960 x 720 would fill half and the title bar more
      {0, 2560, 1441, 1, 3, 960, 720},    // just past it
      {0, 2560, 1400, 1, 2, 640, 480},    // 1440p with a panel
      {0, 3840, 2160, 1, 4, 1280, 960},   // 4K
      {0, 7680, 4320, 1, 8, 2560, 1920},  // 8K
      {0, 1920, 1080, 2, 4, 640, 480},    // 4K at 2 pixels per point: 1280 x 960 pixels
      {0, 1280, 720, 2, 2, 320, 240},     // 1440p at 2 pixels per point
      {0, 800, 600, 1, 1, 320, 240},      // small screen: never below 1
      {0, 200, 150, 1, 1, 320, 240},      // even when 1 does not fit
      {0, 640, 2160, 1, 2, 640, 480},     // a narrow tall screen: held to its width
      {0, 0, 0, 1, 1, 320, 240},          // no usable area known
      {3, 1024, 768, 1, 3, 960, 720},     // --scale decides, even beyond the screen
      {1, 3840, 2160, 1, 1, 320, 240},
      {2, 1920, 1080, 2, 2, 320, 240},  // 640 x 480 pixels on a HiDPI desktop
      {3, 1920, 1080, 2, 3, 480, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.requested << " on " << c.usable_w << "x" << c.usable_h
                                    << " at " << c.pixels_per_point << " px/pt");
    const WindowScale s = WindowScale::Choose(c.requested, c.usable_w, c.usable_h, c.pixels_per_point);
    EXPECT_EQ(s.multiple, c.multiple);
    EXPECT_EQ(s.w, c.w);
    EXPECT_EQ(s.h, c.h);
  }
}

TEST(ScreenHolding, AWindowOffEveryScreenIsFoundSoItCanBeBroughtBack) {
  // Two screens side by side, the right one lower and taller.
  const ScreenRect screens[] = {{0, 0, 1920, 1050}, {1920, -200, 2560, 1440}};
  struct Case {
    ScreenRect window;
    int screen;
  };
  const Case cases[] = {
      {{100, 100, 640, 480}, 0},
      {{2500, -150, 640, 480}, 1},
      {{1800, 500, 640, 480}, 0},   // across the seam: enough on both, the first that holds it
      {{-540, 500, 640, 480}, 0},   // 100 points still on the left screen
      {{-541, 500, 640, 480}, -1},  // 99
      {{500, 950, 640, 480}, 0},    // 100 lines above the panel
      {{500, 951, 640, 480}, -1},
      {{500, -380, 640, 480}, 0},  // most of it above the top
      {{500, -381, 640, 480}, -1},
      {{100, 1300, 640, 480}, -1},  // below the left screen, beside the right one
      {{5000, 100, 640, 480}, -1},  // a screen that is gone
      {{1870, 1000, 50, 50}, 0},    // small: all of it must show
      {{1871, 1000, 50, 50}, -1},   // one column off the left screen, not on the right one
      {{1920, 1100, 50, 50}, 1},
      {{-2000000000, 0, 640, 480}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window.x << "," << c.window.y << " " << c.window.w << "x"
                                    << c.window.h);
    EXPECT_EQ(ScreenHolding(c.window, screens, 2), c.screen);
  }
  EXPECT_EQ(ScreenHolding({0, 0, 320, 240}, screens, 0), -1);
}

}  // namespace
}  // namespace potamop
