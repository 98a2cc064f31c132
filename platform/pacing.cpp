/*
 * Works out when the next frame is due, how large the window is and where the picture lies in it,
 * in integer arithmetic. The pacer counts frames from an anchor tick: Restart sets the anchor and
 * FrameStarted moves it. Fit and FitWhole produce the picture rectangle that ToSurfaceX and
 * ToSurfaceY later invert, while ScreenHolding tests a window position against the desktop's
 * screens.
 */
#include "platform/pacing.h"

#include <algorithm>

#include "platform/surface.h"

namespace potamop {

FramePacer::FramePacer(std::uint64_t ticks_per_second, int fps)
    : ticks_per_second_(ticks_per_second), fps_(static_cast<std::uint64_t>(fps)) {}

void FramePacer::Restart(std::uint64_t now) {
  anchor_ = now;
  frame_ = 0;
}

void FramePacer::FrameStarted(std::uint64_t now) {
  if (++frame_ == fps_) {  // one whole second: move the anchor, keep the counts small
    anchor_ += ticks_per_second_;
    frame_ = 0;
  }
  // With 1000 ticks and 60 fps from anchor 0, the next frame is due at 16. Starting at 5 keeps the
  // grid; starting at 20 has missed 16, so the anchor becomes 20 and the next frame is due at 36.
  if (now >= Due()) {
    anchor_ = now;
    frame_ = 1;
  }
}

namespace {

// Division rounding toward minus infinity, for positions left of or above the picture.
int FloorDiv(long long a, long long b) {
  long long q = a / b;
  // Plain division truncates toward zero: one pixel left of a 640-wide picture gives -320 / 640 =
  // 0, a column inside it. The step down makes it -1.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int>(q);
}

}  // namespace

Letterbox Letterbox::Fit(int area_w, int area_h) {
  Letterbox b;
  if (area_w <= 0 || area_h <= 0) return b;
  // Cross-multiplied to avoid fractions: 1920 x 1080 compares 460800 with 345600, so the height
  // fills and the width becomes 1440 with x = 240.
  if (static_cast<long long>(area_w) * Surface::kHeight >= static_cast<long long>(area_h) * Surface::kWidth) {
    b.h = area_h;  // wider than 4:3: bars left and right
    b.w = static_cast<int>(static_cast<long long>(area_h) * Surface::kWidth / Surface::kHeight);
  } else {
    b.w = area_w;  // taller than 4:3: bars above and below
    b.h = static_cast<int>(static_cast<long long>(area_w) * Surface::kHeight / Surface::kWidth);
  }
  b.x = (area_w - b.w) / 2;
  b.y = (area_h - b.h) / 2;
  return b;
}

Letterbox Letterbox::FitWhole(int area_w, int area_h) {
  const int k = std::min(area_w / Surface::kWidth, area_h / Surface::kHeight);
  if (k < 1) return Fit(area_w, area_h);
  Letterbox b;
  b.w = Surface::kWidth * k;
  b.h = Surface::kHeight * k;
  b.x = (area_w - b.w) / 2;
  b.y = (area_h - b.h) / 2;
  return b;
}

WindowScale WindowScale::Choose(int requested, int usable_w, int usable_h, int pixels_per_point) {
  const long long ppp = pixels_per_point < 1 ? 1 : pixels_per_point;
  int n = requested;
  if (n < 1) {
    const long long px_w = std::max(0LL, usable_w * ppp), px_h = std::max(0LL, usable_h * ppp);
    // 240 n < px_h / 2, and 320 n <= px_w.
    const long long under_half = std::max(0LL, px_h - 1) / (2 * Surface::kHeight);
    // 1080 usable lines give 1079 / 480 = 2, while exactly 960 give 1, since 480 would be half and
    // not under it.
    n = static_cast<int>(std::max(1LL, std::min(under_half, px_w / Surface::kWidth)));
  }
  WindowScale s;
  s.multiple = n;
  // Points rounded up: on a desktop of whole pixels per point this is exact.
  s.w = static_cast<int>((static_cast<long long>(Surface::kWidth) * n + ppp - 1) / ppp);
  s.h = static_cast<int>((static_cast<long long>(Surface::kHeight) * n + ppp - 1) / ppp);
  return s;
}

int ScreenHolding(const ScreenRect& window, const ScreenRect* screens, int count) {
  constexpr long long kEnough = 100;
  for (int i = 0; i < count; ++i) {
    const ScreenRect& s = screens[i];
    const long long left = std::max<long long>(window.x, s.x);
    const long long right =
        std::min<long long>(static_cast<long long>(window.x) + window.w, static_cast<long long>(s.x) + s.w);
    const long long top = std::max<long long>(window.y, s.y);
    const long long bottom =
        std::min<long long>(static_cast<long long>(window.y) + window.h, static_cast<long long>(s.y) + s.h);
    // Disjoint rectangles give a negative overlap. A 640-wide window at x = 1850 shows only 70
    // points of a 1920-wide screen at 0, so that screen is passed over.
    if (right - left >= std::min<long long>(kEnough, window.w) &&
        bottom - top >= std::min<long long>(kEnough, window.h))
      return i;
  }
  return -1;
}

int Letterbox::ToSurfaceX(int area_x) const {
  return FloorDiv(static_cast<long long>(area_x - x) * Surface::kWidth, w);
}

int Letterbox::ToSurfaceY(int area_y) const {
  return FloorDiv(static_cast<long long>(area_y - y) * Surface::kHeight, h);
}

}  // namespace potamop
