// settings.ini: what the game writes reads back the same; a hand-edited file
// is taken as far as it is understood, and anything else falls back to the
// defaults whole with one line that names the fault; writing replaces the
// file whole and makes its folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/settings.h"
#include "tests/support/files.h"

namespace potamop {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

TEST(Settings, WhatTheGameWritesReadsBackTheSame) {
  // The defaults, then values that are easily lost on the way, such as a negative x and volume 0,
  // then a case that leaves the other fields at their defaults.
  const Settings cases[] = {
      Settings{},
      Settings{.width = 1000,
               .height = 700,
               .placed = true,
               .x = -40,
               .y = 1200,
               .full_screen = true,
               .muted = true,
               .volume = 0},
      Settings{.width = 640, .height = 480, .volume = 7},
  };
  for (const Settings& s : cases) {
    const std::string text = FormatSettings(s);
    SCOPED_TRACE(text);
    const auto back = ParseSettings(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, s);
  }
}

TEST(Settings, AHandEditedFileIsReadAsFarAsItGoes) {
  // Mixes CRLF and LF line ends, spaces around lines, no spaces around "=", and both comment
  // signs. With no [window] section at all, the fields other than volume must keep their defaults.
  const auto s = ParseSettings("\r\n  ; mine\n[sound]\r\n  volume=4  \r\n# no window settings\n");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(*s, (Settings{.volume = 4}));
}

TEST(Settings, AnythingNotUnderstoodLeavesTheDefaultsAndNamesTheLine) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"[window]\nsize = 640 x 480x\n", "line 2: bad value \"640 x 480x\" for size"},
      {"[window]\nsize = 0x480\n", "line 2: bad value"},
      {"[window]\nplace = 10\n", "line 2: bad value \"10\" for place"},
      {"[window]\nfull-screen = true\n", "line 2: bad value \"true\""},
      {"[sound]\nvolume = 11\n", "line 2: bad value \"11\" for volume"},
      {"[sound]\nvolume = +5\n", "line 2: bad value"},
      {"[sound]\nvolume = 99999999999\n", "line 2: bad value"},
      {"volume = 5\n", "line 1: unknown setting \"volume\""},
      {"[window]\nvolume = 5\n", "line 2: unknown setting \"volume\" in [window]"},
      {"[screen]\n", "line 1: unknown section [screen]"},
      {"[sound]\n\nloud\n", "line 3: no '=' in \"loud\""},
      {"\xff\xfe[\0s\0o\0", "line 1:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto s = ParseSettings(c.text);
    EXPECT_FALSE(s);
    // rfind from position 0 asks whether the error begins with `why`, so the shorter entries fix
    // only the line and the kind of fault and leave the rest of the wording free.
    EXPECT_EQ(s.error().rfind(c.why, 0), 0u) << s.error();
  }
}

// A null stands for an unset variable. XDG_CONFIG_HOME counts only when it is an absolute path;
// unset, empty or relative, it gives way to .config under HOME, and with neither variable the path
// is empty.
TEST(Settings, LivesInTheConfigFolderOfXdgOrHome) {
  const struct {
    const char* xdg;
    const char* home;
    const char* path;
  } cases[] = {
      {"/cfg", "/home/p", "/cfg/potamop/settings.ini"},
      {nullptr, "/home/p", "/home/p/.config/potamop/settings.ini"},
      {"", "/home/p", "/home/p/.config/potamop/settings.ini"},
      {"relative", "/home/p", "/home/p/.config/potamop/settings.ini"},
      {nullptr, nullptr, ""},
  };
  // Takes null as "unset", which setenv itself cannot express.
  const auto set = [](const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  // Copied into a string before the loop, since changing the environment may invalidate the
  // pointer getenv returned.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const auto& c : cases) {
    set("XDG_CONFIG_HOME", c.xdg);
    set("HOME", c.home);
    EXPECT_EQ(SettingsPath(), c.path) << (c.xdg ? c.xdg : "(unset)");
  }
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", home.c_str(), 1);
}

TEST(Settings, MissingIsSilentUnreadableOrMalformedIsOneComplaint) {
  ScratchDir dir;
  // The empty string is what SettingsPath gives when there is no folder to use; loading it must be
  // as quiet as loading a file that does not exist.
  for (const std::string& path : {(dir.Path() / "none.ini").string(), std::string()}) {
    const auto missing = LoadSettings(path);
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_EQ(*missing, Settings{});
  }

  const auto bad = dir.Path() / "bad.ini";
  WriteFile(bad, "[sound]\nvolume = 3\nvolume = loud\n");
  EXPECT_EQ(LoadSettings(bad.string()).error(), bad.string() + ": line 3: bad value \"loud\" for volume");

  const auto folder = dir.Path() / "folder.ini";
  // A folder under the file's name exists, so it must not pass for a missing file and quietly give
  // the defaults.
  std::filesystem::create_directory(folder);
  EXPECT_EQ(LoadSettings(folder.string()).error(), folder.string() + ": not a regular file");

  const auto huge = dir.Path() / "huge.ini";
  // 100 KiB is past the 64 KiB limit, and a line of "#" is otherwise a valid comment, so the size
  // is the only thing left to complain about.
  WriteFile(huge, std::string(100 * 1024, '#'));
  const std::string complaint = LoadSettings(huge.string()).error();
  EXPECT_NE(complaint.find("larger than 64 KiB"), std::string::npos) << complaint;
  EXPECT_EQ(complaint.find('\n'), std::string::npos);
}

TEST(Settings, SavingMakesTheFolderAndReplacesTheFileWhole) {
  ScratchDir dir;
  // Neither "config" nor "potamop" exists yet, so saving has to make two levels of folders.
  const auto path = dir.Path() / "config" / "potamop" / "settings.ini";
  const Settings first{.width = 640, .height = 480, .volume = 6};
  const base::Status saved = SaveSettings(path.string(), first);
  ASSERT_TRUE(saved) << saved.error();
  const auto loaded = LoadSettings(path.string());
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, first);

  // Differs from `first` in its size and volume too, which are back at their defaults. Comparing
  // the whole text below shows that nothing of the first save is left.
  const Settings second{.placed = true, .x = 5, .y = 6, .muted = true};
  ASSERT_TRUE(SaveSettings(path.string(), second));
  EXPECT_EQ(ReadFile(path), FormatSettings(second));
  // Counts the entries of the folder: one means settings.ini stands there alone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1)
      << "a temporary file was left beside it";

  // A folder that cannot be made is an error, not a crash.
  WriteFile(dir.Path() / "blocked", "");
  // "blocked" is a plain file, so no folder can be made beneath it, and the error is the system's
  // text for ENOTDIR.
  const base::Status blocked =
      SaveSettings((dir.Path() / "blocked" / "potamop" / "settings.ini").string(), first);
  EXPECT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), "Not a directory");
}

}  // namespace
}  // namespace potamop
