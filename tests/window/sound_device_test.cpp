// The real sound device over SDL's "disk" audio driver, which writes the
// mixed output to a file: two starts of one sound 10 ms apart must both be
// heard in full; a device that goes away is replaced by the default device;
// no driver at all is a silent game.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include "app/window_input.h"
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

// Bytes in a file, 0 while it does not exist.
std::uintmax_t SizeOf(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

TEST(SdlSound, ADeviceThatGoesAwayIsReplacedByTheDefaultDeviceAndSoundsPlayOn) {
  // The first device writes into a pipe in a scratch folder; when the pipe's
  // reader goes, SDL finds its device gone, as when headphones are pulled.
  // The default device is then a plain file.
  const auto dir = std::filesystem::temp_directory_path() / ("potamop-audio-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto pipe_path = dir / "pipe", file_path = dir / "after.raw";
  ASSERT_EQ(mkfifo(pipe_path.c_str(), 0600), 0);
  const int reader = open(pipe_path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::signal(SIGPIPE, SIG_IGN);  // the write into the closed pipe fails instead
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", pipe_path.c_str(), 1);

  constexpr int kLength = 22050;  // one second
  SoundClip clip;
  clip.samples.assign(kLength, 1000);
  {
    SdlSound sound({clip});
    ASSERT_TRUE(sound.Ready());
    char buf[4096];
    long got = 0;
    for (int i = 0; i < 200 && got < 2048; ++i) {  // the first device plays
      const ssize_t n = read(reader, buf, sizeof buf);
      if (n > 0) got += n;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(got, 2048) << "the first device wrote nothing";

    setenv("SDL_DISKAUDIOFILE", file_path.c_str(), 1);
    close(reader);
    // The device's removal comes as SDL's notice, as it does to the window.
    bool removed = false;
    SDL_Event e;
    for (int i = 0; i < 100 && !removed; ++i) {
      if (SDL_WaitEventTimeout(&e, 50) && e.type == SDL_AUDIODEVICEREMOVED && !e.adevice.iscapture)
        removed = true;
    }
    ASSERT_TRUE(removed) << "no notice of the lost device";
    const auto before = std::chrono::steady_clock::now();
    sound.DevicesChanged(true);
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_TRUE(sound.Ready());
    EXPECT_LT(took, std::chrono::milliseconds(500)) << "reopening stalled the game";
    sound.Play(0);  // plays on the new device
    for (int i = 0; i < 300 && SizeOf(file_path) < 2u * kLength; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sound.DevicesChanged(false);  // another device came: ours plays on
    EXPECT_TRUE(sound.Ready());
  }
  std::ifstream in(file_path, std::ios::binary);
  std::int16_t s;
  long long heard = 0;
  while (in.read(reinterpret_cast<char*>(&s), sizeof s)) heard += s == 1000;
  std::filesystem::remove_all(dir);
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  std::signal(SIGPIPE, SIG_DFL);
  EXPECT_GT(heard, kLength / 2) << "the sound was not heard on the new device";
}

TEST(SdlSound, TheSoundKeysSetTheDevicesGainInStepsAndMuteKeepsTheVolume) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    SdlSound sound({SoundClip{}});
    ASSERT_TRUE(sound.Ready());
    sound.SetLevel({.volume = 10});
    const struct {
      std::uint16_t key;
      unsigned shift;
      bool sound_key;
      std::int32_t gain;  // out of 32768, after the key
      const char* note;
    } presses[] = {
        {VK_OEM_MINUS, 0, true, 26542, "音量 9/10"},
        {VK_SUBTRACT, 0, true, 20971, "音量 8/10"},  // the keypad's '-'
        {'M', 0, true, 0, "消音"},
        {'M', ssShift, true, 20971, "音量 8/10"},  // Shift changes nothing
        {'M', ssCtrl, false, 20971, ""},           // Ctrl+M is another key
        {VK_OEM_MINUS, ssAlt, false, 20971, ""},
        {'N', 0, false, 20971, ""},
        {'M', 0, true, 0, "消音"},
        {VK_OEM_PLUS, 0, true, 26542, "音量 9/10"},   // a step ends the mute
        {VK_ADD, 0, true, 32768, "音量 10/10"},       // the keypad's '+'
        {VK_OEM_PLUS, 0, true, 32768, "音量 10/10"},  // no louder than the sounds were made
    };
    for (const auto& p : presses) {
      SCOPED_TRACE(testing::Message() << "key " << p.key << " shift " << p.shift);
      SoundLevel level = sound.Level();
      EXPECT_EQ(ApplySoundKey(p.key, p.shift, level), p.sound_key);
      if (p.sound_key) {
        sound.SetLevel(level);
        EXPECT_EQ(SoundNote(level), p.note);
      }
      EXPECT_EQ(sound.Gain(), p.gain);
    }
    for (int i = 0; i < 12; ++i) {
      SoundLevel level = sound.Level();
      ApplySoundKey(VK_OEM_MINUS, 0, level);
      sound.SetLevel(level);
    }
    EXPECT_EQ(sound.Level().volume, 0);
    EXPECT_EQ(sound.Gain(), 0);
  }
  unsetenv("SDL_AUDIODRIVER");
}

TEST(SdlSound, NoAudioDriverIsASilentGame) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    SdlSound sound({SoundClip{}});
    EXPECT_FALSE(sound.Ready());
    sound.Play(0);
    sound.DevicesChanged(true);
    sound.DevicesChanged(false);
    EXPECT_FALSE(sound.Ready());
  }
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace potamop
