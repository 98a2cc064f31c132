// A game with stand-ins around it: the state, the generator, a display with a
// recording canvas, a sound device, a clock and plain test pictures. Every
// picture is opaque and filled with its own colour, so a surface pixel tells
// which picture (and which drop cell) was drawn there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "game/game.h"
#include "tests/support/fakes.h"

namespace potamop::testing {

// Surface pixel of each test picture (drop cell k is kPixDropCell0 + k).
inline constexpr std::uint32_t kPixDropCell0 = 1;
inline constexpr std::uint32_t kPixRag = 10;
inline constexpr std::uint32_t kPixBucket = 11;
inline constexpr std::uint32_t kPixTitle = 12;
inline constexpr std::uint32_t kPixLogo = 13;

ImageList TestPictures();

// Number of surface pixels holding `pixel`.
int CountPixels(const Surface& surface, std::uint32_t pixel);

class GameTest : public ::testing::Test {
 protected:
  GameState s{};
  Random random{};
  FakeDisplay display;
  FakeSound sound;
  FakeClock clock;
  ImageList images = TestPictures();
  FrameContext ctx{s, random, display.surface, display.canvas, images, clock, 0};

  RecordingCanvas& canvas() { return display.canvas; }
  Surface& surface() { return display.surface; }
  std::int32_t Frame(std::int32_t lag = 16) { return RunFrame(ctx, display, sound, lag); }

  // A drop parked where nothing reaches it: high above the surface, not moving.
  void Park(int n) { s.Drops[n] = Drop{0, 5, -10000.0, 0.0}; }
  // A game in play with the rag at (rag_x, rag_y), every drop in play parked.
  void StartPlay(int rag_x = 0, int rag_y = 100) {
    s.ScreenState = kGameSetUp;
    SetUpGame(ctx);
    s.SoundCue = kCueNone;
    s.RagX = rag_x;
    s.RagY = rag_y;
    for (int n = 1; n <= kDropSlots; ++n) Park(n);
    canvas().calls.clear();
  }
};

}  // namespace potamop::testing
