#include "records/rerun.h"

#include <exception>

#include "assets/catalogue.h"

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

// The pictures, decoded once and then only read.
const ImageList& Pictures() {
  static const ImageList pictures = LoadPictures();
  return pictures;
}

}  // namespace

// The display, sound device and clock a re-run's frames see: a display that
// always draws and shows nothing, a silent device as ready as the record's,
// and the clock standing at the record's game over.
struct Rerun::Platform : Display, SoundDevice {
  Platform(bool ready, const DateTime& game_over) : sound_ready(ready), clock(game_over) {}
  bool CanDraw() override { return true; }
  Surface& BackSurface() override { return surface; }
  TextCanvas& Canvas() override { return canvas; }
  void Flip() override {}
  bool Ready() const override { return sound_ready; }
  void Play(int) override {}

  bool sound_ready;
  FixedClock clock;
  Surface surface;
  NoTextCanvas canvas;
};

Rerun::Rerun(const Record& record, Drawing drawing)
    : playback_(record),
      platform_(std::make_unique<Platform>(record.start.sound_ready, record.result.game_over)),
      ctx_{*state_,          random_, platform_->surface,        platform_->canvas, Pictures(),
           platform_->clock, 0,       drawing == Drawing::kBlind},
      digest_(record.rules) {
  playback_.Start(*state_, random_);
  timer_.SetEnabled(true, now_ms_);
}

Rerun::~Rerun() = default;

bool Rerun::Step() { return Run(ctx_); }

bool Rerun::StepDrawn(TextCanvas& canvas) {
  // The settings go to the canvas and come back, so the frames after this
  // one go on from what it set.
  TextCanvas& own = platform_->canvas;
  const auto settings = [](const TextCanvas& from, TextCanvas& to) {
    to.SetFontSize(from.FontSize());
    to.SetFontColor(from.FontColor());
    to.SetBrushStyle(from.Brush());
    to.SetBrushColor(from.BrushColor());
  };
  settings(own, canvas);
  FrameContext drawn{ctx_.s, ctx_.random, ctx_.surface, canvas, ctx_.images, ctx_.clock, 0, false};
  const bool ran = Run(drawn);
  settings(canvas, own);
  return ran;
}

bool Rerun::Run(FrameContext& ctx) {
  if (!refusal_.empty()) return false;
  const std::optional<std::int32_t> lag = playback_.NextFrame(*state_);
  if (!lag) return false;
  const std::int64_t frame = playback_.Frame();
  // A frame in the set-up state sets up a new game. The record's first one
  // does; a later one (Alt+Up, from any screen) would start another game
  // inside the record, one whose start the record's start state is not.
  if (frame > 1 && state_->ScreenState == kGameSetUp) {
    refusal_ = "a new game is set up here; a record holds one game, from its set-up frame to its game over";
    return false;
  }
  digest_.BeforeFrame(frame, *state_);
  now_ms_ += static_cast<std::uint64_t>(*lag);
  timer_.Fire(now_ms_);
  ctx.measured_fps = timer_.MeasuredFps();
  try {
    RunFrame(ctx, *platform_, *platform_, *lag);
  } catch (const std::exception&) {
    // As in the window: the error ends the frame, and the game goes on.
  }
  digest_.AfterFrame(frame, *state_, random_.seed);
  return true;
}

const Surface& Rerun::Picture() const { return platform_->surface; }

}  // namespace potamop::records
