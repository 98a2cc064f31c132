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

// One re-run of a record: its own state, generator, headless display, sound
// device and clock, frame by frame with the record's inputs.
class Rerun {
 public:
  explicit Rerun(const Record& r)
      : playback_(r),
        sound_(r.start.sound_ready),
        clock_(r.result.game_over),
        ctx_{*state_, random_, display_->BackSurface(), display_->Canvas(), Pictures(), clock_, 0} {
    playback_.Start(*state_, random_);
  }
  // Applies the next frame's events and runs it; false when the inputs end.
  bool Step() {
    const std::optional<std::int32_t> lag = playback_.NextFrame(*state_);
    if (!lag) return false;
    try {
      RunFrame(ctx_, *display_, sound_, *lag);
    } catch (const std::exception&) {
      // As in the window: the error ends the frame, and the game goes on.
    }
    return true;
  }
  const GameState& State() const { return *state_; }
  std::uint32_t Seed() const { return random_.seed; }

 private:
  std::unique_ptr<GameState> state_ = std::make_unique<GameState>();
  Random random_;
  Playback playback_;
  std::unique_ptr<RerunDisplay> display_ = std::make_unique<RerunDisplay>();
  RerunSound sound_;
  FixedClock clock_;
  FrameContext ctx_;
};

}  // namespace

std::string Digest(const Record& record) {
  Rerun rerun(record);
  rerun.Step();  // the set-up frame
  return GameDigest(record, rerun.State(), rerun.Seed());
}

Identity IdentifyRecord(std::string_view bytes, std::int64_t max_frames) {
  Identity id;
  const std::optional<Record> record = DecodeRecord(bytes, max_frames, id.reason);
  if (!record) return id;
  id.readable = true;
  id.rules = record->rules;
  id.frames = record->result.frames;
  id.digest = Digest(*record);
  return id;
}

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
  const auto mismatch = [&](std::int64_t frame, std::string why) {
    v.kind = Verdict::Kind::kMismatch;
    v.frame = frame;
    v.reason = std::move(why);
    return v;
  };

  Rerun rerun(r);
  const GameState& s = rerun.State();
  std::size_t next_check = 0;
  for (std::int64_t frame = 1; frame <= frames; ++frame) {
    if (!rerun.Step()) return mismatch(frame, "the inputs end early");  // DecodeRecord read them all once
    if (frame == 1) v.digest = GameDigest(r, s, rerun.Seed());
    if (IsCheckFrame(frame, frames) && StateCheck(s, rerun.Seed()) != r.checks[next_check++])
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
