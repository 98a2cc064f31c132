// The error box: a small modal window of our own, drawn with the game's
// canvas: caption "ポタモップ", a red round error icon, the message and one
// OK button (click, Enter, Space or Escape closes it). Every message also
// goes to stderr; without a display, stderr is all there is.
#pragma once

#include <memory>
#include <string>

#include "platform/services.h"

struct SDL_Window;

namespace potamop {

class SdlErrorBox : public ErrorReporter {
 public:
  SdlErrorBox();
  ~SdlErrorBox() override;
  SdlErrorBox(const SdlErrorBox&) = delete;
  SdlErrorBox& operator=(const SdlErrorBox&) = delete;

  // Blocks until the box is closed.
  void ShowError(const std::string& message) override;
  // The window the box is modal for, once it is shown.
  void SetOwner(SDL_Window* owner) { owner_ = owner; }

 private:
  bool Run(const std::string& message);

  SDL_Window* owner_ = nullptr;
  std::unique_ptr<TextCanvas> canvas_;
  bool canvas_failed_ = false;
  bool video_opened_ = false;
};

}  // namespace potamop
