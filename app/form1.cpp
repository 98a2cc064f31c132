#include "app/form1.h"

#include <cstdio>
#include <exception>

#include "platform/errors.h"
#include "scores/high_scores.h"

namespace potamop {

namespace {

// The display as the frame sees it, remembering whether the frame could draw
// (a frame that could not changed nothing and is left out of the record).
class WatchedDisplay : public Display {
 public:
  explicit WatchedDisplay(Display& inner) : inner_(inner) {}
  bool CanDraw() override { return drew = inner_.CanDraw(); }
  Surface& BackSurface() override { return inner_.BackSurface(); }
  TextCanvas& Canvas() override { return inner_.Canvas(); }
  void Flip() override { inner_.Flip(); }
  bool drew = false;

 private:
  Display& inner_;
};

}  // namespace

TForm1::TForm1(Form1Components components) : c_(components) {}

void TForm1::FlushRecords() {
  if (KeepsRecords()) c_.record_keeper->Flush();
}

void TForm1::Report(const std::exception& e) { c_.errors.ShowError(ErrorBoxText(e.what())); }

void TForm1::FormCreate() {
  if (c_.watching) return;  // the state and generator come from the record
  if (!LoadHighScores(state_.HighScores, c_.score_file, [this] { return c_.shell.QuitRequested(); })) {
    reading_cut_ = true;
    return;
  }
  // Intended: a failed read ends this handler here, so the seed stays 0 and
  // such a start always deals the same drops.
  random_.seed = c_.clock.MillisecondsSinceMidnightUtc();
  state_.DebugOverlay = false;
  state_.ScreenState = kIntroSetUp;
}

void TForm1::FormDestroy() {
  // A table read only in part is not written back over the whole one: the
  // game ends before it has begun, and the file still holds every place.
  if (c_.watching || reading_cut_) return;
  SaveHighScores(state_.HighScores, c_.score_file);
}

void TForm1::DXDraw1Initialize(std::uint64_t now_ms) {
  if (!c_.watching) {
    Record({records::InputEvent::Kind::kDisplayInit});
    FillDefaultScores(state_.HighScores);
  }
  c_.DXTimer1.SetEnabled(true, now_ms);
}

void TForm1::DXDraw1Finalize(std::uint64_t now_ms) { c_.DXTimer1.SetEnabled(false, now_ms); }

void TForm1::Create() {
  try {
    FormCreate();
  } catch (const std::exception& e) {
    Report(e);
  }
}

void TForm1::Destroy() {
  try {
    FormDestroy();
  } catch (const std::exception& e) {
    Report(e);
  }
}

void TForm1::DisplayInitialized(std::uint64_t now_ms) {
  try {
    DXDraw1Initialize(now_ms);
  } catch (const std::exception& e) {
    Report(e);
  }
}

void TForm1::DisplayFinalized(std::uint64_t now_ms) { DXDraw1Finalize(now_ms); }

void TForm1::MouseMove(unsigned /*shift*/, int x, int y) {
  Record({records::InputEvent::Kind::kMove, x, y});
  HandleMouseMove(state_, x, y);
}

void TForm1::MouseDown(MouseButton button, unsigned /*shift*/, int /*x*/, int /*y*/) {
  records::InputEvent e{records::InputEvent::Kind::kDown};
  e.button = static_cast<std::uint8_t>(button);
  Record(e);
  HandleMouseDown(state_);
}

void TForm1::KeyDown(std::uint16_t& key, unsigned shift) {
  records::InputEvent e{records::InputEvent::Kind::kKey};
  e.key = key;
  e.shift = static_cast<std::uint8_t>(shift & (ssShift | ssAlt | ssCtrl));
  Record(e);
  try {
    HandleKeyDown(state_, key, shift, c_.shell);
  } catch (const std::exception& e) {
    Report(e);
  }
}

std::int32_t TForm1::Timer(std::int32_t lag_count, bool blind) {
  FrameContext ctx{state_,          random_, c_.DXDraw1.BackSurface(),  c_.DXDraw1.Canvas(),
                   c_.DXImageList1, clock_,  c_.DXTimer1.MeasuredFps(), blind};
  WatchedDisplay display(c_.DXDraw1);
  if (KeepsRecords()) {
    clock_.Forget();
    recorder_.BeforeFrame(state_, random_.seed, c_.DXSound1.Ready());
  }
  std::int32_t played = 0;
  try {
    played = RunFrame(ctx, display, c_.DXSound1, lag_count);
  } catch (const std::exception& e) {
    Report(e);
  }
  FrameEnded(lag_count, display.drew);
  return played;
}

void TForm1::FrameEnded(std::int32_t lag_count, bool drew) {
  if (KeepsRecords() && drew) KeepRecord(lag_count);
}

void TForm1::KeepRecord(std::int32_t lag_count) {
  // Only copies and appends here; packing and writing are the keeper's.
  std::optional<records::Record> record = recorder_.AfterFrame(state_, random_.seed, lag_count, clock_);
  const std::string failure = recorder_.TakeFailure();
  if (!failure.empty()) std::fprintf(stderr, "potamop: game record not kept: %s\n", failure.c_str());
  if (record) c_.record_keeper->Keep(std::move(*record), state_.HighScores);
}

}  // namespace potamop
