#include "app/form1.h"

#include <exception>

#include "platform/errors.h"
#include "scores/high_scores.h"

namespace potamop {

TForm1::TForm1(Form1Components components) : c_(components) {}

void TForm1::Report(const std::exception& e) { c_.errors.ShowError(ErrorBoxText(e.what())); }

void TForm1::FormCreate() {
  LoadHighScores(state_.HighScores, c_.score_file);
  // Intended: a failed read ends this handler here, so the seed stays 0 and
  // such a start always deals the same drops.
  random_.seed = c_.clock.MillisecondsSinceMidnightUtc();
  state_.DebugOverlay = false;
  state_.ScreenState = kIntroSetUp;
  color_tables_[1] = c_.DXImageList1.BuildColorTable();
  color_tables_[0] = color_tables_[1];
}

void TForm1::FormDestroy() { SaveHighScores(state_.HighScores, c_.score_file); }

void TForm1::DXDraw1Initialize(std::uint64_t now_ms) {
  FillDefaultScores(state_.HighScores);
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

void TForm1::MouseMove(unsigned /*shift*/, int x, int y) { HandleMouseMove(state_, x, y); }

void TForm1::MouseDown(MouseButton /*button*/, unsigned /*shift*/, int /*x*/, int /*y*/) {
  HandleMouseDown(state_);
}

void TForm1::KeyDown(std::uint16_t& key, unsigned shift) {
  try {
    HandleKeyDown(state_, key, shift, c_.shell);
  } catch (const std::exception& e) {
    Report(e);
  }
}

std::int32_t TForm1::Timer(std::int32_t lag_count) {
  FrameContext ctx{state_,          random_,  c_.DXDraw1.BackSurface(), c_.DXDraw1.Canvas(),
                   c_.DXImageList1, c_.clock, c_.DXTimer1.MeasuredFps()};
  try {
    return RunFrame(ctx, c_.DXDraw1, c_.DXSound1, lag_count);
  } catch (const std::exception& e) {
    Report(e);
    return 0;
  }
}

}  // namespace potamop
