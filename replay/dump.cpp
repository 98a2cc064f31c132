/*
 * Writes the game state as one line of JSON, appending to a string the caller owns and never
 * clearing it, so lines of many frames can gather there before being written out. Fields come in a
 * fixed order, and numbers go through to_chars, which ignores the locale, so equal states give
 * equal bytes.
 */
#include "replay/dump.h"

#include <charconv>
#include <cmath>

#include "base/hex.h"

namespace potamop::replay {

namespace {

// The longest 64-bit integer takes 20 characters, so 24 bytes hold any value. to_chars adds no
// terminator; r.ptr marks the end.
template <typename Int>
void AppendInt(std::string& out, Int v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendBool(std::string& out, bool b) { out += b ? "true" : "false"; }

// `,"Name":` (no comma before the first field).
void Key(std::string& out, std::string_view name) {
  // The name is not escaped, so it must hold no quote, backslash or control byte.
  out += ",\"";
  out += name;
  out += "\":";
}

}  // namespace

// NaN and infinity are handled first because to_chars would spell them as words that JSON does not
// accept. The longest shortest form of a double is 24 characters, within the buffer.
void AppendReal(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "null";  // JSON has no NaN; no game rule makes one
    return;
  }
  if (std::isinf(v)) {
    out += v > 0 ? "1e999" : "-1e999";  // reads back as infinity
    return;
  }
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendString(std::string& out, std::string_view bytes) {
  out += '"';
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c > 126) {
      out += "\\u00";
      out += base::HexDigitOf(c >> 4, true);
      out += base::HexDigitOf(c, true);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

void AppendFrameLine(std::string& out, std::int64_t frame, std::int32_t played, const GameState& s,
                     std::uint32_t seed, std::int32_t measured_fps) {
  out += "{\"frame\":";
  AppendInt(out, frame);
  Key(out, "played");
  AppendInt(out, played);
  Key(out, "ScreenState");
  AppendInt(out, static_cast<int>(s.ScreenState));
  Key(out, "ActiveDrops");
  AppendInt(out, s.ActiveDrops);
  Key(out, "RagX");
  AppendInt(out, s.RagX);
  Key(out, "RagY");
  AppendInt(out, s.RagY);
  Key(out, "RagLoad");
  AppendInt(out, s.RagLoad);
  Key(out, "Limit");
  AppendInt(out, s.Limit);
  Key(out, "Score");
  AppendInt(out, s.Score);
  Key(out, "AbsorbedSinceAdd");
  AppendInt(out, s.AbsorbedSinceAdd);
  Key(out, "PlayPhase");
  AppendInt(out, s.PlayPhase);
  Key(out, "SoundCue");
  AppendInt(out, s.SoundCue);
  Key(out, "NewRank");
  AppendInt(out, s.NewRank);
  Key(out, "LogoCounter");
  AppendInt(out, s.LogoCounter);
  Key(out, "WringBonus");
  AppendReal(out, s.WringBonus);
  Key(out, "JinglePending");
  AppendBool(out, s.JinglePending);
  Key(out, "HoverPrimary");
  AppendBool(out, s.HoverPrimary);
  Key(out, "HoverRanking");
  AppendBool(out, s.HoverRanking);
  Key(out, "DebugOverlay");
  AppendBool(out, s.DebugOverlay);
  Key(out, "Drops");
  out += '[';
  // Slots count from 1 and element 0 is left out, so the first item in the array is slot 1, as [x,
  // size, y, speed].
  for (int n = 1; n <= kDropSlots; ++n) {
    const Drop& d = s.Drops[static_cast<std::size_t>(n)];
    out += n == 1 ? "[" : ",[";
    AppendInt(out, d.x);
    out += ',';
    AppendInt(out, d.size);
    out += ',';
    AppendReal(out, d.y);
    out += ',';
    AppendReal(out, d.speed);
    out += ']';
  }
  out += ']';
  Key(out, "Scores");
  out += '[';
  for (int p = 1; p <= kPlaces + 1; ++p) {
    if (p > 1) out += ',';
    AppendInt(out, s.HighScores.Scores[static_cast<std::size_t>(p)]);
  }
  out += ']';
  Key(out, "Stamps");
  out += '[';
  // Same range as Scores, one past kPlaces, so items at the same position in both arrays belong
  // together.
  for (int p = 1; p <= kPlaces + 1; ++p) {
    if (p > 1) out += ',';
    AppendString(out, s.HighScores.Stamps[static_cast<std::size_t>(p)]);
  }
  out += ']';
  Key(out, "Seed");
  AppendInt(out, seed);
  Key(out, "MeasuredFps");
  AppendInt(out, measured_fps);
  out += "}\n";
}

}  // namespace potamop::replay
