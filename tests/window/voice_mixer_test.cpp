// The sound mixer: overlapping starts of one sound, saturation, many voices,
// the player's volume.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sound_level.h"
#include "platform/voice_mixer.h"

namespace potamop {
namespace {

SoundClip Clip(std::vector<std::int16_t> samples) {
  SoundClip c;
  c.samples = std::move(samples);
  return c;
}

std::vector<std::int16_t> Mix(VoiceMixer& m, std::size_t n) {
  std::vector<std::int16_t> out(n, 12345);
  m.Mix(out.data(), n);
  return out;
}

TEST(VoiceMixer, ASecondStartOfTheSameSoundOverlapsTheFirstInsteadOfCuttingIt) {
  // A ramp 1..1000 so every sample tells how far its voice has got.
  std::vector<std::int16_t> ramp(1000);
  for (int i = 0; i < 1000; ++i) ramp[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i + 1);
  VoiceMixer m({Clip({5}), Clip(ramp)});

  m.Start(1);
  const auto first = Mix(m, 220);  // 10 ms at 22050 Hz
  EXPECT_EQ(first[0], 1);
  EXPECT_EQ(first[219], 220);
  m.Start(1);
  // Spans the 512-sample chunking inside the mixer too.
  const auto both = Mix(m, 780);
  for (std::size_t i = 0; i < 780; ++i) ASSERT_EQ(both[i], (221 + i) + (1 + i)) << i;
  EXPECT_EQ(m.Playing(), 1u);  // the first voice ended exactly here and was freed
  const auto tail = Mix(m, 300);
  EXPECT_EQ(tail[0], 781);
  EXPECT_EQ(tail[219], 1000);
  EXPECT_EQ(tail[220], 0);  // silence after the end
  EXPECT_EQ(m.Playing(), 0u);
}

TEST(VoiceMixer, SumsSaturateAtSixteenBitsBothWays) {
  VoiceMixer m({Clip({30000, -30000, 100}), Clip({10000, -10000, -50})});
  m.Start(0);
  m.Start(1);
  EXPECT_EQ(Mix(m, 4), (std::vector<std::int16_t>{32767, -32768, 50, 0}));
}

TEST(VoiceMixer, HundredCopiesAllSoundAndUnknownItemsAreIgnored) {
  VoiceMixer m({Clip(std::vector<std::int16_t>(2000, 3))});
  for (int i = 0; i < 100; ++i) m.Start(0);
  m.Start(-1);
  m.Start(1);
  EXPECT_EQ(m.Playing(), 100u);
  const auto out = Mix(m, 1000);
  for (auto v : out) ASSERT_EQ(v, 300);
  m.SetMuted(true);  // voices run on unheard
  EXPECT_EQ(Mix(m, 1000), std::vector<std::int16_t>(1000, 0));
  m.SetMuted(false);
  EXPECT_EQ(Mix(m, 10), std::vector<std::int16_t>(10, 0));
  EXPECT_EQ(m.Playing(), 0u);
}

TEST(VoiceMixer, ThePlayersVolumeScalesEverySampleAndFullVolumeLeavesThemExact) {
  const std::vector<std::int16_t> clip = {32767, -32768, 1000, -999, 1};
  const struct {
    SoundLevel level;
    std::vector<std::int16_t> out;
  } cases[] = {
      {{.volume = 10}, clip},                        // the sounds as they were made
      {{.volume = 5}, {8191, -8192, 250, -249, 0}},  // a quarter: (5/10) squared
      {{.volume = 1}, {326, -327, 9, -9, 0}},        // about a hundredth, toward 0
      {{.volume = 0}, {0, 0, 0, 0, 0}},
      {{.volume = 10, .muted = true}, {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.level.volume << (c.level.muted ? " muted" : ""));
    VoiceMixer m({Clip(clip)});
    m.SetGain(c.level.Gain());
    m.Start(0);
    EXPECT_EQ(Mix(m, 5), c.out);
  }
  // Two loud voices at full volume still saturate, and no sum overflows
  // on its way through the gain.
  VoiceMixer m({Clip({30000})});
  for (int i = 0; i < 64; ++i) m.Start(0);
  EXPECT_EQ(Mix(m, 1), std::vector<std::int16_t>{32767});
}

}  // namespace
}  // namespace potamop
