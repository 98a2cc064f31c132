#include "records/verify.h"

#include <exception>
#include <memory>

#include "assets/catalogue.h"
#include "game/game.h"
#include "records/format.h"
#include "records/playback.h"
#include "scores/high_scores.h"

namespace potamop::records {

namespace {

// No text is drawn in a re-run: widths are 0 and writing does nothing. No
// step of the game reads back what a text drew.
class NoTextCanvas : public TextCanvas {
 public:
  int TextWidth(std::string_view) override { return 0; }
  int TextHeight() override { return 0; }
  void TextOut(Surface&, int, int, std::string_view) override {}
};

class RerunDisplay : public Display {
 public:
  bool CanDraw() override { return true; }
  Surface& BackSurface() override { return surface_; }
  TextCanvas& Canvas() override { return canvas_; }
  void Flip() override {}

 private:
  Surface surface_;
  NoTextCanvas canvas_;
};

class RerunSound : public SoundDevice {
 public:
  explicit RerunSound(bool ready) : ready_(ready) {}
  bool Ready() const override { return ready_; }
  void Play(int) override {}

 private:
  bool ready_;
};

// The pictures, decoded once and then only read.
const ImageList& Pictures() {
  static const ImageList pictures = LoadPictures();
  return pictures;
}

bool GameOver(const GameState& s) { return s.ScreenState == kPlay && s.PlayPhase == kGameOver; }

}  // namespace

Verdict VerifyRecord(std::string_view bytes, std::int64_t max_frames) {
  Verdict v;
  std::string reason;
  const std::optional<Record> record = DecodeRecord(bytes, max_frames, reason);
  if (!record) {
    v.kind = Verdict::Kind::kUnreadable;
    v.reason = reason;
    return v;
  }
  const Record& r = *record;
  const std::int64_t frames = r.result.frames;
  v.frames = frames;
  v.stamp = r.result.stamp;
  v.rules = r.rules;
  v.digest = Digest(r);
  const auto mismatch = [&](std::int64_t frame, std::string why) {
    v.kind = Verdict::Kind::kMismatch;
    v.frame = frame;
    v.reason = std::move(why);
    return v;
  };

  auto state = std::make_unique<GameState>();
  GameState& s = *state;
  Random random;
  Playback playback(r);
  playback.Start(s, random);
  auto display = std::make_unique<RerunDisplay>();
  RerunSound sound(r.start.sound_ready);
  FixedClock clock(r.result.game_over);
  FrameContext ctx{s, random, display->BackSurface(), display->Canvas(), Pictures(), clock, 0};

  std::size_t next_check = 0;
  for (std::int64_t frame = 1; frame <= frames; ++frame) {
    const std::optional<std::int32_t> lag = playback.NextFrame(s);
    if (!lag) return mismatch(frame, "the inputs end early");  // DecodeRecord read them all once
    try {
      RunFrame(ctx, *display, sound, *lag);
    } catch (const std::exception&) {
      // As in the window: the error ends the frame, and the game goes on.
    }
    if (IsCheckFrame(frame, frames) && StateCheck(s, random.seed) != r.checks[next_check++])
      return mismatch(frame, "the state differs from the record's check value");
    if (GameOver(s) && frame < frames)
      return mismatch(frame,
                      "the game is over at frame " + std::to_string(frame) + ", before the record's end");
  }
  if (!GameOver(s)) return mismatch(frames, "the game is not over at the record's last frame");
  if (s.Score != r.result.score)
    return mismatch(frames, "the score is " + std::to_string(s.Score) + ", the record says " +
                                std::to_string(r.result.score));
  if (FormatStamp(r.result.game_over) != r.result.stamp)
    return mismatch(frames, "the stamp does not match the time of game over");
  v.kind = Verdict::Kind::kVerified;
  v.score = s.Score;
  return v;
}

}  // namespace potamop::records
