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

// Covers the settings in layers: FormatSettings and ParseSettings on strings, SettingsPath on the
// environment, then LoadSettings and SaveSettings on real files in a scratch folder. The parser
// answers with a bool and a reason, the loader with a value and a complaint, so the tests check
// the text as well as the result. They share no objects, but the path test changes process-wide
// environment variables and sets HOME again at its end.
TEST(Settings, WhatTheGameWritesReadsBackTheSame) {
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
    Settings back;
    // The cases with volume 0 and 7 would fail if the parser left this field alone, as back would
    // keep 3.
    back.volume = 3;  // overwritten
    std::string why;
    ASSERT_TRUE(ParseSettings(text, back, why)) << why;
    EXPECT_EQ(back, s);
  }
}

TEST(Settings, AHandEditedFileIsReadAsFarAsItGoes) {
  Settings s;
  std::string why;
  ASSERT_TRUE(ParseSettings("\r\n  ; mine\n[sound]\r\n  volume=4  \r\n# no window settings\n", s, why))
      << why;
  EXPECT_EQ(s, (Settings{.volume = 4}));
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
    // A failed parse must not write to s. Falling back to the defaults is the work of
    // LoadSettings.
    Settings s{.volume = 9};
    std::string why;
    EXPECT_FALSE(ParseSettings(c.text, s, why));
    // Searching from position 0 makes this a prefix test, so an entry may give just the start of
    // the message.
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    EXPECT_EQ(s, (Settings{.volume = 9})) << "left as it was";
  }
}

TEST(Settings, LivesInTheConfigFolderOfXdgOrHome) {
  // An empty or relative XDG_CONFIG_HOME counts as unset. With no HOME either, the path is empty,
  // which LoadSettings takes as a missing file.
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
  const auto set = [](const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  // Copied into a string before the loop, because setenv may invalidate the pointer getenv
  // returned.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const auto& c : cases) {
    set("XDG_CONFIG_HOME", c.xdg);
    set("HOME", c.home);
    // EXPECT rather than ASSERT, so a mismatch does not leave the test before HOME is set again.
    EXPECT_EQ(SettingsPath(), c.path) << (c.xdg ? c.xdg : "(unset)");
  }
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", home.c_str(), 1);
}

TEST(Settings, MissingIsSilentUnreadableOrMalformedIsOneComplaint) {
  ScratchDir dir;
  std::string complaint = "stale";
  EXPECT_EQ(LoadSettings((dir.Path() / "none.ini").string(), complaint), Settings{});
  EXPECT_EQ(complaint, "");
  EXPECT_EQ(LoadSettings("", complaint), Settings{});
  EXPECT_EQ(complaint, "");

  const auto bad = dir.Path() / "bad.ini";
  WriteFile(bad, "[sound]\nvolume = 3\nvolume = loud\n");
  EXPECT_EQ(LoadSettings(bad.string(), complaint), Settings{});
  EXPECT_EQ(complaint, bad.string() + ": line 3: bad value \"loud\" for volume");

  const auto folder = dir.Path() / "folder.ini";
  std::filesystem::create_directory(folder);
  EXPECT_EQ(LoadSettings(folder.string(), complaint), Settings{});
  EXPECT_EQ(complaint, folder.string() + ": not a regular file");

  const auto huge = dir.Path() / "huge.ini";
  // By its content this is one long comment, which the parser would accept; its size alone gets it
  // refused.
  WriteFile(huge, std::string(100 * 1024, '#'));
  EXPECT_EQ(LoadSettings(huge.string(), complaint), Settings{});
  EXPECT_NE(complaint.find("larger than 64 KiB"), std::string::npos) << complaint;
  EXPECT_EQ(complaint.find('\n'), std::string::npos);
}

TEST(Settings, SavingMakesTheFolderAndReplacesTheFileWhole) {
  ScratchDir dir;
  const auto path = dir.Path() / "config" / "potamop" / "settings.ini";
  const Settings first{.width = 640, .height = 480, .volume = 6};
  ASSERT_EQ(SaveSettings(path.string(), first), 0);
  std::string complaint;
  EXPECT_EQ(LoadSettings(path.string(), complaint), first);
  EXPECT_EQ(complaint, "");

  const Settings second{.placed = true, .x = 5, .y = 6, .muted = true};
  ASSERT_EQ(SaveSettings(path.string(), second), 0);
  EXPECT_EQ(ReadFile(path), FormatSettings(second));
  // Counts the folder's entries: after two saves settings.ini must be the only one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1)
      << "a temporary file was left beside it";

  // A folder that cannot be made is an error, not a crash.
  WriteFile(dir.Path() / "blocked", "");
  // A regular file stands where a folder is needed, so this fails whatever the user's permissions,
  // even for root.
  EXPECT_NE(SaveSettings((dir.Path() / "blocked" / "potamop" / "settings.ini").string(), first), 0);
}

}  // namespace
}  // namespace potamop
