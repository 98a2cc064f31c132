// A record no player makes, as a stranger might build it to cost a reader
// as much as the format allows: one long run of the game's own frames, kept
// from game over by a new set-up (Alt+Up) every so many frames, every frame
// padded with key presses and a pointer move that change nothing. Its check
// values and result are the game's own, so only the rules on what a record
// may hold can refuse it. For the records' tests and the reading bench.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/catalogue.h"
#include "game/game.h"
#include "records/bytes.h"
#include "records/digest.h"
#include "records/format.h"
#include "records/packing.h"
#include "records/playback.h"
#include "scores/high_scores.h"

namespace potamop::records::padded {

struct Plan {
  std::uint32_t seed = 1;
  std::int64_t restart_every = 400;  // frames between two set-ups
  std::int64_t restarts = 0;         // then the limit runs out
  int keys_per_frame = 6;            // presses of a key that does nothing, from frame 2 on
  bool jumps = false;                // the pointer jumps anywhere on the field every frame
};

namespace detail {

class NoText : public TextCanvas {
 public:
  int TextWidth(std::string_view) override { return 0; }
  int TextHeight() override { return 0; }
  void TextOut(Surface&, int, int, std::string_view) override {}
};

struct Machine : Display, SoundDevice {
  bool CanDraw() override { return true; }
  Surface& BackSurface() override { return surface; }
  TextCanvas& Canvas() override { return canvas; }
  void Flip() override {}
  bool Ready() const override { return true; }
  void Play(int) override {}
  Surface surface;
  NoText canvas;
};

}  // namespace detail

// The record; its frames end at the game over after the last set-up.
inline Record Make(const Plan& plan) {
  static const ImageList pictures = LoadPictures();
  const DateTime over{2026, 12, 16, 9, 30, 0};
  auto s = std::make_unique<GameState>();
  FillDefaultScores(s->HighScores);
  s->ScreenState = kGameSetUp;
  s->RagX = -30;  // the pointer at (0, -200): out of every drop's reach
  s->RagY = -220;
  Random random;
  random.seed = plan.seed;
  Record r;
  r.start = StartState{*s, random.seed, true, 0, -200};
  detail::Machine machine;
  FixedClock clock(over);
  FrameContext ctx{*s, random, machine.surface, machine.canvas, pictures, clock, 0, true};
  QuietShell shell;
  InputWriter writer(0, -200);
  const auto send = [&](const InputEvent& e) {
    writer.Event(e);
    ApplyEvent(*s, e, shell);
  };
  InputEvent key{InputEvent::Kind::kKey}, stay{InputEvent::Kind::kMove, 0, -200}, up{InputEvent::Kind::kKey};
  key.key = 200;  // no key of the game's
  key.shift = ssShift | ssAlt | ssCtrl;
  up.key = VK_UP;
  up.shift = ssAlt;
  for (std::int64_t f = 1; f <= kMaxFrames; ++f) {
    if (f > 1) {
      if (plan.jumps) {  // somewhere the frame number picks, with no pattern zstd could find
        std::uint64_t h = static_cast<std::uint64_t>(f) * 0x9e3779b97f4a7c15u;
        h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9u;
        h ^= h >> 31;
        stay.x = static_cast<std::int32_t>(h % 320);
        stay.y = static_cast<std::int32_t>(h / 320 % 240);
      }
      send(stay);
      for (int k = 0; k < plan.keys_per_frame; ++k) send(key);
    }
    if (f % plan.restart_every == 0 && f / plan.restart_every <= plan.restarts) send(up);
    // A LagCount that changes by more than one every frame, so that each
    // frame gives its own in full.
    const std::int32_t lag = f % 2 == 0 ? 1000 : 2000;
    RunFrame(ctx, machine, machine, lag);
    writer.Frame(lag);
    const bool over_now = s->ScreenState == kPlay && s->PlayPhase == kGameOver;
    if (f % kCheckEvery == 0 || over_now) r.checks.push_back(StateCheck(*s, random.seed));
    if (over_now) {
      r.result.frames = f;
      break;
    }
  }
  r.inputs = writer.TakeBytes();
  r.result.score = s->Score;
  r.result.game_over = over;
  r.result.stamp = FormatStamp(over);
  return r;
}

// The file's bytes as docs/record-format.md lays them out, packed at
// `level`, whatever the limits that EncodeRecord keeps to.
inline std::string Encode(const Record& r, int level = 19) {
  std::string body;
  const std::string start = StartBytes(r.start);
  PutU32(body, static_cast<std::uint32_t>(start.size()));
  body += start;
  PutU32(body, static_cast<std::uint32_t>(r.inputs.size()));
  body += r.inputs;
  for (std::uint64_t v : r.checks) PutU64(body, v);
  const std::string packed = PackBody(body, level).value_or("");
  std::string o(kMagic);
  PutU16(o, kFormatVersion);
  PutU8(o, static_cast<std::uint8_t>(r.rules.size()));
  o += r.rules;
  PutU32(o, static_cast<std::uint32_t>(r.result.frames));
  PutI32(o, r.result.score);
  const DateTime& t = r.result.game_over;
  PutU16(o, static_cast<std::uint16_t>(t.year));
  for (int v : {t.month, t.day, t.hour, t.minute, t.second}) PutU8(o, static_cast<std::uint8_t>(v));
  PutU8(o, static_cast<std::uint8_t>(r.result.stamp.size()));
  o += r.result.stamp;
  PutU32(o, static_cast<std::uint32_t>(body.size()));
  PutU32(o, static_cast<std::uint32_t>(packed.size()));
  return o + packed;
}

}  // namespace potamop::records::padded
