// The real sound device over SDL's "disk" audio driver, which writes the
// mixed output to a file: two starts of one sound 10 ms apart must both be
// heard in full.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/sdl_sound.h"

namespace potamop {
namespace {

TEST(SdlSound, TwoStartsOfOneSoundBothSoundInFullOnTheDevice) {
  const auto path =
      std::filesystem::temp_directory_path() / ("potamop-audio-" + std::to_string(::getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);

  constexpr int kLength = 4410;  // 200 ms
  SoundClip clip;
  clip.samples.assign(kLength, 1000);
  std::vector<std::int16_t> out;
  {
    SdlSound sound({SoundClip{}, clip});
    ASSERT_TRUE(sound.Ready());
    sound.Play(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sound.Play(1);
    // Both voices are done once 400 ms of output are written (the driver
    // writes in real time; a loaded machine may take longer).
    constexpr std::uintmax_t kBytes = 22050 * 2 * 4 / 10;  // 400 ms of 16-bit mono
    for (int i = 0; i < 500; ++i) {
      std::error_code ec;
      const auto written = std::filesystem::file_size(path, ec);
      if (!ec && written >= kBytes) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::ifstream in(path, std::ios::binary);
  std::int16_t s;
  while (in.read(reinterpret_cast<char*>(&s), sizeof s)) out.push_back(s);
  std::filesystem::remove(path);
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");

  long long sum = 0;
  int overlapped = 0;
  for (auto v : out) {
    sum += v;
    if (v == 2000) ++overlapped;
  }
  EXPECT_EQ(sum, 2LL * kLength * 1000) << "a start was cut off or lost";
  EXPECT_GT(overlapped, kLength / 2) << "the two starts did not overlap";
}

}  // namespace
}  // namespace potamop
