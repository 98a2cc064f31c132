// The player's settings that outlive a game: the window's size and place,
// full screen or not, and the sound (mute, volume). They live in
// $XDG_CONFIG_HOME/potamop/settings.ini (by default ~/.config), a few lines of
// text a person can read and edit, read at start and written when the game
// ends.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace potamop {

struct Settings {
  // The window's client area in points; 0 x 0: chosen by the screen.
  int width = 0, height = 0;
  // The top-left corner of the window's frame on the desktop, when known.
  bool placed = false;
  int x = 0, y = 0;
  bool full_screen = false;
  bool muted = false;
  int volume = 10;  // 0 to 10

  bool operator==(const Settings&) const = default;
};

// The text of settings.ini; ParseSettings reads it back.
std::string FormatSettings(const Settings& settings);

// Reads the text of settings.ini. Blank lines and lines starting with '#'
// or ';' are skipped; a setting left out keeps its default. Anything else
// it does not know (a section, a key, a value out of range, a line without
// '=') makes the whole text malformed: the reason names the line.
base::Result<Settings> ParseSettings(std::string_view text);

// $XDG_CONFIG_HOME/potamop/settings.ini, or ~/.config/potamop/settings.ini
// when XDG_CONFIG_HOME is unset, empty or not absolute; empty when there is
// no home either.
std::string SettingsPath();

// The file's settings. A missing file (or an empty path) gives the
// defaults; one that cannot be read or is malformed fails with one line
// that starts with the path, and the game then takes the defaults.
base::Result<Settings> LoadSettings(const std::string& path);

// Writes the file whole or not at all (a temporary file renamed over it),
// making its folder when missing.
base::Status SaveSettings(const std::string& path, const Settings& settings);

}  // namespace potamop
