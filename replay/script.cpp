/*
 * Turns a script's text into a Script. ParseScript cuts the text into lines, splits each into
 * fields and passes them, by the first field, to the header parser or the timed-event parser. Both
 * report a fault by throwing LineError, which ParseScript turns into a failed Result with the line
 * number, so the first bad line ends the parse and no partial script is returned. Header
 * directives have to come before the first timed line.
 */
#include "replay/script.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace potamop::replay {

namespace {

// CR counts as blank, so a line ending in CR LF yields the same fields as one ending in LF alone.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// At most kMaxFields + 1 fields: one more than allowed tells the line has too many.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size() && out.size() <= kMaxFields) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    // Trailing blanks leave i equal to start. Skipping that case keeps every field non-empty,
    // which ParseScript needs when it reads f[0][0].
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Thrown inside the parser only; carries the message without the line prefix.
struct LineError {
  std::string message;
};

// Decimal digits with an optional leading '-'; nothing else.
std::int64_t Number(std::string_view token, std::string_view what, std::int64_t lo, std::int64_t hi) {
  const bool minus = !token.empty() && token[0] == '-';
  const std::string_view digits = minus ? token.substr(1) : token;
  bool ok = !digits.empty();
  // from_chars on its own would stop at the first foreign character and read "12abc" as 12, so the
  // digits are checked beforehand.
  for (char c : digits) ok = ok && c >= '0' && c <= '9';
  if (!ok) throw LineError{"bad " + std::string(what) + " " + Quote(token)};
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  // On a value too large for 64 bits from_chars leaves v at 0, which may lie within lo..hi, so ec
  // has to be tested as well as the range.
  if (ec != std::errc{} || v < lo || v > hi) {
    throw LineError{std::string(what) + " " + Quote(token) + " out of range " + std::to_string(lo) + ".." +
                    std::to_string(hi)};
  }
  return v;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be 1..12, since it indexes the table; ParseClock tests it before
  // calling.
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

// "YYYY-MM-DD" and "HH:MM:SS", digits exactly where the pattern has them.
DateTime ParseClock(std::string_view date, std::string_view time) {
  auto shaped = [](std::string_view s, std::string_view pattern) {
    if (s.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (pattern[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != pattern[i]) return false;
    }
    return true;
  };
  if (!shaped(date, "dddd-dd-dd") || !shaped(time, "dd:dd:dd")) {
    throw LineError{"bad clock " + Quote(std::string(date) + " " + std::string(time)) +
                    ", expected YYYY-MM-DD HH:MM:SS"};
  }
  // The results of from_chars can be ignored here: shaped has proved that these are two or four
  // digits, which fit an int.
  auto num = [](std::string_view s) {
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
  };
  DateTime t{num(date.substr(0, 4)), num(date.substr(5, 2)), num(date.substr(8, 2)),
             num(time.substr(0, 2)), num(time.substr(3, 2)), num(time.substr(6, 2))};
  // The month test must precede DaysInMonth. 2000-02-29 passes, 1900-02-29 does not, as 1900
  // divides by 100 but not by 400. Hours, minutes and seconds need no lower bound, since digits
  // alone cannot be negative.
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) ||
      t.hour > 23 || t.minute > 59 || t.second > 59) {
    throw LineError{"clock " + std::string(date) + " " + std::string(time) + " is not a valid date and time"};
  }
  return t;
}

void ExpectCount(const std::vector<std::string_view>& f, std::size_t n) {
  // n counts the word itself: "seed 1 2" has three fields against n = 2, and f[2], the "2", is
  // named as the surplus one.
  if (f.size() < n) throw LineError{"missing argument to " + Quote(f[0])};
  if (f.size() > n) throw LineError{"unexpected argument " + Quote(f[n])};
}

bool IsHeaderDirective(std::string_view w) {
  return w == "seed" || w == "clock" || w == "lag" || w == "sound";
}

// Expects a word that IsHeaderDirective accepts; the last branch takes whatever is left as sound,
// so a new directive needs a branch of its own. A directive given twice overwrites the earlier
// value.
void ParseHeader(const std::vector<std::string_view>& f, Script& s) {
  const std::string_view d = f[0];
  if (d == "seed") {
    ExpectCount(f, 2);
    s.seed = static_cast<std::uint32_t>(Number(f[1], "seed", 0, 4294967295LL));
  } else if (d == "clock") {
    ExpectCount(f, 3);
    s.clock = ParseClock(f[1], f[2]);
  } else if (d == "lag") {
    ExpectCount(f, 2);
    s.lag = static_cast<std::int32_t>(Number(f[1], "lag", 1, kMaxLag));
  } else {  // sound
    ExpectCount(f, 2);
    if (f[1] != "on" && f[1] != "off") throw LineError{"sound must be on or off, not " + Quote(f[1])};
    s.sound = f[1] == "on";
  }
}

Event ParseTimed(const std::vector<std::string_view>& f) {
  Event e;
  e.frame = Number(f[0], "frame", 1, kMaxFrame);
  if (f.size() < 2) throw LineError{"missing event after frame " + std::string(f[0])};
  const std::string_view ev = f[1];
  // Arguments after the event word, as the helpers expect them.
  const std::vector<std::string_view> args(f.begin() + 1, f.end());
  if (ev == "move") {
    e.kind = EventKind::Move;
    ExpectCount(args, 3);
    e.x = static_cast<int>(Number(args[1], "x", -32768, 32767));
    e.y = static_cast<int>(Number(args[2], "y", -32768, 32767));
  } else if (ev == "down") {
    e.kind = EventKind::Down;
    if (args.size() > 2) throw LineError{"unexpected argument " + Quote(args[2])};
    // Without an argument the button stays Left, the default in Event.
    if (args.size() == 2) {
      if (args[1] == "left") {
        e.button = MouseButton::Left;
      } else if (args[1] == "right") {
        e.button = MouseButton::Right;
      } else if (args[1] == "middle") {
        e.button = MouseButton::Middle;
      } else {
        throw LineError{"unknown mouse button " + Quote(args[1])};
      }
    }
  } else if (ev == "key") {
    e.kind = EventKind::Key;
    if (args.size() < 2) throw LineError{"missing argument to \"key\""};
    const std::string_view name = args[1];
    if (name == "F1") {
      e.key = VK_F1;
    } else if (name == "F8") {
      e.key = VK_F8;
    } else if (name == "UP") {
      e.key = VK_UP;
    } else if (name == "ESCAPE") {
      e.key = VK_ESCAPE;
    } else if (!name.empty() && name[0] >= '0' && name[0] <= '9') {
      // A numeric code covers keys without a name here; 112 gives the same key as F1.
      e.key = static_cast<std::uint16_t>(Number(name, "key code", 0, 65535));
    } else {
      throw LineError{"unknown key " + Quote(name)};
    }
    for (std::size_t i = 2; i < args.size(); ++i) {
      unsigned flag = 0;
      if (args[i] == "alt") {
        flag = ssAlt;
      } else if (args[i] == "shift") {
        flag = ssShift;
      } else if (args[i] == "ctrl") {
        flag = ssCtrl;
      } else {
        throw LineError{"unknown modifier " + Quote(args[i])};
      }
      // Works because each modifier has its own bit in shift, so a set bit means the word was
      // already seen on this line.
      if (e.shift & flag) throw LineError{"modifier " + Quote(args[i]) + " given twice"};
      e.shift |= flag;
    }
  } else if (ev == "lag") {
    e.kind = EventKind::Lag;
    ExpectCount(args, 2);
    e.lag = static_cast<std::int32_t>(Number(args[1], "lag", 1, kMaxLag));
  } else if (ev == "nodraw") {
    e.kind = EventKind::NoDraw;
    ExpectCount(args, 1);
  } else if (ev == "end") {
    e.kind = EventKind::End;
    ExpectCount(args, 1);
  } else {
    throw LineError{"unknown event " + Quote(ev)};
  }
  return e;
}

}  // namespace

std::string Quote(std::string_view token) {
  constexpr std::size_t kMaxShown = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < token.size() && i < kMaxShown; ++i) {
    // Where char is signed, byte E3 would otherwise be widened to a negative int and print as
    // FFFFFFE3, too long for buf.
    const auto c = static_cast<unsigned char>(token[i]);
    // The quote and the backslash are escaped too, so a quote inside the token cannot pass for the
    // closing one.
    if (c < 32 || c > 126 || c == '"' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (token.size() > kMaxShown) out += "...";
  out += '"';
  return out;
}

base::Result<Script> ParseScript(std::string_view text) {
  Script script;
  std::int64_t line_no = 0;
  std::int64_t last_frame = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    const std::string_view line = text.substr(pos, nl - pos);
    // Steps over the newline. After a last line without one, pos is size + 1 and the loop ends; a
    // final newline starts no extra line.
    pos = nl + 1;
    ++line_no;
    try {
      // Counts the bytes up to and including this line's newline; min leaves out a newline that
      // the last line lacks. A script of exactly kMaxScriptBytes passes. Comments and blank lines
      // count, as this comes before they are skipped.
      if (std::min(nl + 1, text.size()) > kMaxScriptBytes) {
        throw LineError{"the script is longer than " + std::to_string(kMaxScriptBytes) + " bytes"};
      }
      if (line.size() > kMaxLineBytes) {
        throw LineError{"line longer than " + std::to_string(kMaxLineBytes) + " bytes"};
      }
    } catch (const LineError& e) {
      return base::Fail("script line " + std::to_string(line_no) + ": " + e.message);
    }
    const auto f = Fields(line);
    // Only a '#' opening the first field makes a comment: in "5 end # done" the "#" is an
    // unexpected argument. Comments may have more than kMaxFields words, as the count is checked
    // below.
    if (f.empty() || f[0][0] == '#') continue;
    try {
      if (f.size() > kMaxFields) throw LineError{"more than " + std::to_string(kMaxFields) + " fields"};
      if (IsHeaderDirective(f[0])) {
        if (!script.events.empty())
          throw LineError{"header directive " + Quote(f[0]) + " after a timed line"};
        ParseHeader(f, script);
      } else if ((f[0][0] >= '0' && f[0][0] <= '9') || f[0][0] == '-') {
        Event e = ParseTimed(f);
        e.line = line_no;
        // Equal frames are allowed, so several events can share one and keep their file order; 5,
        // 5, 4 fails at the 4.
        if (e.frame < last_frame) {
          throw LineError{"frame " + std::to_string(e.frame) + " comes after frame " +
                          std::to_string(last_frame)};
        }
        last_frame = e.frame;
        script.events.push_back(e);
      } else {
        throw LineError{"unknown directive " + Quote(f[0])};
      }
    } catch (const LineError& e) {
      return base::Fail("script line " + std::to_string(line_no) + ": " + e.message);
    }
  }
  return script;
}

}  // namespace potamop::replay
