/*
 * Keeps the window and sound settings in a small text file of sections and "key = value" lines.
 * LoadSettings reads the file whole and hands it to ParseSettings, which refuses unknown sections
 * and keys; SaveSettings writes the text made by FormatSettings. The two text functions must
 * agree: a key written by one and unknown to the other makes the next load fail.
 */
#include "app/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/output_file.h"

namespace potamop {

namespace {

constexpr std::size_t kMaxBytes = 64 * 1024;  // a settings file is a few hundred bytes
constexpr int kMaxVolume = 10;
constexpr int kMaxSide = 16384;     // points
constexpr int kMaxPlace = 1 << 20;  // points from the desktop's corner

// Counting '\r' as blank lets files with CRLF line ends parse. The result points into the caller's
// text and is empty when all of it is blank.
std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// Sets out only on success: volume "11" with the range 0 to 10 returns false and leaves out as it
// was.
bool ParseInt(std::string_view text, int low, int high, int& out) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') return false;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) return false;
  out = value;
  return true;
}

// "A<sep>B", two whole numbers within [low, high].
bool ParsePair(std::string_view text, char sep, int low, int high, int& a, int& b) {
  // Each half is trimmed by ParseInt, so "640 x 480" reads as 640 and 480. When only the second
  // half is bad, a has already been set; ParseSettings then drops the whole result.
  const auto at = text.find(sep);
  return at != std::string_view::npos && ParseInt(text.substr(0, at), low, high, a) &&
         ParseInt(text.substr(at + 1), low, high, b);
}

bool ParseYesNo(std::string_view text, bool& out) {
  if (text == "yes") {
    out = true;
  } else if (text == "no") {
    out = false;
  } else {
    return false;
  }
  return true;
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }

}  // namespace

std::string FormatSettings(const Settings& s) {
  std::string text =
      "# ポタモップ: the window and the sound as they were when the game last ended.\n"
      "# Written by the game when it ends; edit it while the game is not running.\n"
      "[window]\n";
  // An unset size is left out, because ParseSettings takes sides from 1 up and would refuse "0x0"
  // at the next start.
  if (s.width > 0 && s.height > 0)
    text += "size = " + std::to_string(s.width) + "x" + std::to_string(s.height) + "\n";
  if (s.placed) text += "place = " + std::to_string(s.x) + "," + std::to_string(s.y) + "\n";
  text += std::string("full-screen = ") + YesNo(s.full_screen) + "\n";
  text += "\n[sound]\n";
  text += std::string("mute = ") + YesNo(s.muted) + "\n";
  text += "volume = " + std::to_string(s.volume) + "\n";
  return text;
}

base::Result<Settings> ParseSettings(std::string_view text) {
  Settings s;
  std::string section;
  int number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    // Without a further newline, end is npos and substr takes all that remains, so the last line
    // needs no line end.
    const std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Blank and comment lines count too, so the number in a message matches the one an editor
    // shows.
    ++number;
    const auto fault = [&](const std::string& what) {
      return base::Fail("line " + std::to_string(number) + ": " + what);
    };
    // Comments take a whole line: in "volume = 5 # loud" the value would be "5 # loud" and fail.
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line != "[window]" && line != "[sound]") return fault("unknown section " + std::string(line));
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return fault("no '=' in \"" + std::string(line) + "\"");
    const std::string key(Trim(line.substr(0, eq)));
    const std::string_view value = Trim(line.substr(eq + 1));
    bool good = false;
    // Section and key are matched together, so "volume" under [window], or a key before the first
    // section, is unknown. A repeated key overwrites the earlier value.
    if (section == "window" && key == "size") {
      good = ParsePair(value, 'x', 1, kMaxSide, s.width, s.height);
    } else if (section == "window" && key == "place") {
      good = ParsePair(value, ',', -kMaxPlace, kMaxPlace, s.x, s.y);
      // There is no key for placed: a good place line sets it, and a file without one leaves it at
      // its default.
      s.placed = good;
    } else if (section == "window" && key == "full-screen") {
      good = ParseYesNo(value, s.full_screen);
    } else if (section == "sound" && key == "mute") {
      good = ParseYesNo(value, s.muted);
    } else if (section == "sound" && key == "volume") {
      good = ParseInt(value, 0, kMaxVolume, s.volume);
    } else {
      return fault("unknown setting \"" + key + "\"" + (section.empty() ? "" : " in [" + section + "]"));
    }
    if (!good) return fault("bad value \"" + std::string(value) + "\" for " + key);
  }
  return s;
}

std::string SettingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  // A relative XDG_CONFIG_HOME is passed over, as the XDG base directory rules ask, and HOME is
  // tried next.
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = std::filesystem::path(home) / ".config";
  } else {
    // An empty path means there is nowhere to keep settings: LoadSettings then gives the defaults,
    // and the program skips the save.
    return {};
  }
  return (base / "potamop" / "settings.ini").string();
}

base::Result<Settings> LoadSettings(const std::string& path) {
  if (path.empty()) return Settings{};
  const base::Result<int> opened = files::OpenRegularFile(path);
  if (!opened) {
    if (opened.code() == ENOENT) return Settings{};  // the first start
    return base::Fail(path + ": " + opened.error());
  }
  const int fd = *opened;
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal that interrupts the read is no failure; the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Copied before close, which may change errno.
      const int err = errno;
      ::close(fd);
      return base::Fail(path + ": " + std::strerror(err));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    // Checked after each read, so at most one buffer beyond the limit is held before giving up.
    if (text.size() > kMaxBytes) {
      ::close(fd);
      return base::Fail(path + ": larger than " + std::to_string(kMaxBytes / 1024) + " KiB");
    }
  }
  ::close(fd);
  base::Result<Settings> settings = ParseSettings(text);
  if (!settings) return base::Fail(path + ": " + settings.error());
  return settings;
}

base::Status SaveSettings(const std::string& path, const Settings& settings) {
  std::error_code ec;
  // On a first save the folders may not exist yet; ones already there are no error. The path must
  // not be empty, which the caller checks.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (ec) return files::ErrnoFailure(ec.value());
  files::OutputOptions options;
  options.non_regular = files::NonRegular::kRefuse;
  options.remove_stale = true;
  return files::WriteWholeFile(path, FormatSettings(settings), options);
}

}  // namespace potamop
