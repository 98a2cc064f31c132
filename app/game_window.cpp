/*
 * Builds the form on the host's services and passes each call on to it. The header only declares
 * TForm1 by name, so whatever needs the full class is defined here. The frame timer belongs to the
 * window, and form and program work on that same one.
 */
#include "app/game_window.h"

#include "app/form1.h"
#include "assets/catalogue.h"

namespace potamop {

namespace {

// The pictures never change: decoded once, for every game the program runs.
const ImageList& Pictures() {
  // Decoded on the first call and kept until the program exits, so the reference each form holds
  // stays good.
  static const ImageList pictures = LoadPictures();
  return pictures;
}

}  // namespace

// The form keeps references to timer_ and the host's services. timer_ is declared before form_ so
// that it is built first and destroyed last; the services must outlive this window.
GameWindow::GameWindow(const GameHost& host)
    : form_(std::make_unique<TForm1>(Form1Components{.DXDraw1 = host.display,
                                                     .DXTimer1 = timer_,
                                                     .DXImageList1 = Pictures(),
                                                     .DXSound1 = host.sound,
                                                     .clock = host.clock,
                                                     .shell = host.shell,
                                                     .errors = host.errors,
                                                     .score_file = host.score_file,
                                                     .record_keeper = host.record_keeper,
                                                     .watching = host.watching})) {}

// Defaulted here because deleting the form needs the complete TForm1.
GameWindow::~GameWindow() = default;

void GameWindow::Create() { form_->Create(); }
void GameWindow::Destroy() { form_->Destroy(); }
void GameWindow::DisplayInitialized(std::uint64_t now_ms) { form_->DisplayInitialized(now_ms); }
void GameWindow::DisplayFinalized(std::uint64_t now_ms) { form_->DisplayFinalized(now_ms); }
void GameWindow::MouseMove(unsigned shift, int x, int y) { form_->MouseMove(shift, x, y); }
void GameWindow::MouseDown(MouseButton button, unsigned shift, int x, int y) {
  form_->MouseDown(button, shift, x, y);
}
void GameWindow::KeyDown(std::uint16_t& key, unsigned shift) { form_->KeyDown(key, shift); }
std::int32_t GameWindow::Timer(std::int32_t lag_count, bool blind) { return form_->Timer(lag_count, blind); }
void GameWindow::FrameEnded(std::int32_t lag_count, bool drew) { form_->FrameEnded(lag_count, drew); }
GameState& GameWindow::State() { return form_->State(); }
Random& GameWindow::Generator() { return form_->Generator(); }
void GameWindow::FlushRecords() { form_->FlushRecords(); }

}  // namespace potamop
