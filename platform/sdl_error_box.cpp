/*
 * Shows an error message in a modal window and waits until the player dismisses it. The message
 * goes to stderr first, so each early return still leaves a trace. Then video is opened if needed,
 * a font canvas is made once and kept, and the box is laid out and drawn into an off-screen
 * surface. That finished picture is copied to the window whenever it needs painting, while a
 * private event loop waits for the button, a key or a quit. If the canvas or the window cannot be
 * made, SDL's own message box takes over.
 */
#include "platform/sdl_error_box.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "platform/sdl_window.h"
#include "platform/surface.h"
#include "platform/text_canvas.h"

namespace potamop {

namespace {

constexpr char kCaption[] = "ポタモップ";

// Layout in pixels.
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
// 12 + 32 + 12 = 56, which leaves 320 - 56 - 12 = 252 pixels for a line of text.
constexpr int kTextLeft = kMargin + kIconSize + 12;
constexpr int kTextPoints = 9;  // 12 px
constexpr int kLineGap = 4;
constexpr int kButtonW = 75, kButtonH = 23;
constexpr int kMinWidth = 200;

// These are surface pixels, 0x00RRGGBB, unlike the TColor values the canvas takes, which have red
// in the low byte.
constexpr std::uint32_t kFace = 0xF0F0F0;
constexpr std::uint32_t kButtonFace = 0xE1E1E1;
constexpr std::uint32_t kButtonEdge = 0x0078D7;
constexpr std::uint32_t kIconRed = 0xD83B3B;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Splits a UTF-8 text into lines no wider than `width`, breaking between
// characters (Japanese has no spaces to break at) and at line feeds. A byte
// that begins no well-formed sequence is a character of its own, as the
// canvas draws it.
std::vector<std::string> WrapText(TextCanvas& canvas, const std::string& text, int width) {
  // Starts with one empty line, so an empty text still yields a line and lines.back() is valid
  // throughout.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    base::DecodeUtf8OrReplacement(text, i);
    const std::string ch = text.substr(start, i - start);
    if (ch == "\n") {
      lines.emplace_back();
      continue;
    }
    // A character wider than the limit stays on an empty line by itself; without the empty test it
    // would leave a blank line before it.
    if (!lines.back().empty() && canvas.TextWidth(lines.back() + ch) > width) lines.emplace_back();
    lines.back() += ch;
  }
  return lines;
}

// The error icon: a red disc with a white cross.
void DrawIcon(Surface& s, int left, int top) {
  // The centre is 15.5, between pixels 15 and 16, so the disc is symmetric over 0..31.
  const double r = kIconSize / 2.0, c = r - 0.5;
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      const double dx = x - c, dy = y - c;
      if (dx * dx + dy * dy > r * r) continue;
      // Two diagonal bands, cut off by a square reaching 7.5 from the centre: the cross spans
      // pixels 8 to 23 each way.
      const bool cross = std::max(std::abs(dx), std::abs(dy)) <= 7.5 &&
                         (std::abs(dx - dy) <= 2.2 || std::abs(dx + dy) <= 2.2);
      s.Set(left + x, top + y, cross ? kWhite : kIconRed);
    }
  }
}

// Measures in box pixels. The box uses the top-left w x h part of a full-size surface, so drawing
// and mouse positions share these coordinates.
struct Layout {
  int w = 0, h = 0;
  int line_h = 0;
  int text_top = 0;
  SDL_Rect button{};
};

}  // namespace

SdlErrorBox::SdlErrorBox() = default;

SdlErrorBox::~SdlErrorBox() {
  canvas_.reset();
  // SDL counts the openings of a subsystem; just the one made here is given back, so a game
  // window's video stays up.
  if (video_opened_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlErrorBox::ShowError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kCaption, message.c_str());
  std::fflush(stderr);
  if (DisplayGone()) return;                            // stderr only
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // a plain window surface, no OpenGL
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;  // no display: stderr only
    // Video then stays open for later errors, until the destructor closes it.
    video_opened_ = true;
  }
  if (!HasScreen()) return;  // stderr only
  if (!canvas_ && !canvas_failed_) {
    try {
      canvas_ = MakeFontCanvas();
    } catch (...) {
      // Remembered, so later errors go straight to the plain box instead of searching for a
      // typeface again.
      canvas_failed_ = true;
    }
  }
  // Run returns false when the window or its picture could not be created; true means no second
  // box is wanted.
  if (canvas_ && Run(message)) return;
  // Without our typeface: the system's plain box (it has no icon).
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kCaption, message.c_str(), owner_);
}

bool SdlErrorBox::Run(const std::string& message) {
  TextCanvas& canvas = *canvas_;
  canvas.SetFontSize(kTextPoints);
  canvas.SetBrushStyle(BrushStyle::Clear);
  canvas.SetFontColor(clBlack);
  const std::vector<std::string> lines = WrapText(canvas, message, Surface::kWidth - kTextLeft - kMargin);

  Layout lay;
  lay.line_h = canvas.TextHeight() + kLineGap;
  int text_w = 0;
  for (const auto& line : lines) text_w = std::max(text_w, canvas.TextWidth(line));
  const int text_h = lay.line_h * static_cast<int>(lines.size());
  // A short message is centred beside the icon, and the icon beside a tall one.
  const int body_h = std::max(kIconSize, text_h);
  lay.w = std::clamp(kTextLeft + text_w + kMargin + 8, kMinWidth, Surface::kWidth);
  lay.text_top = kMargin + 4 + (body_h - text_h) / 2;
  // With text no taller than the icon this gives 12 + 4 + 32 + 16 + 23 + 12 = 99 pixels.
  lay.h = std::min(kMargin + 4 + body_h + 16 + kButtonH + kMargin, Surface::kHeight);
  // Measured up from the bottom edge, so the button stays inside the box when the height is
  // capped; at height 99 its top is at 64.
  lay.button = SDL_Rect{(lay.w - kButtonW) / 2, lay.h - kMargin - kButtonH, kButtonW, kButtonH};

  auto surface = std::make_unique<Surface>();
  Surface& s = *surface;
  s.FillRect(0, 0, lay.w, lay.h, kFace);
  DrawIcon(s, kMargin, kMargin + 4 + (body_h - kIconSize) / 2);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    canvas.TextOut(s, kTextLeft, lay.text_top + static_cast<int>(i) * lay.line_h, lines[i]);
  }
  const SDL_Rect& b = lay.button;
  // The edge colour fills the whole button and the face covers all but a 2-pixel border.
  s.FillRect(b.x, b.y, b.w, b.h, kButtonEdge);
  s.FillRect(b.x + 2, b.y + 2, b.w - 4, b.h - 4, kButtonFace);
  canvas.SetFontSize(kTextPoints);
  canvas.SetFontColor(clBlack);
  canvas.TextOut(s, b.x + (b.w - canvas.TextWidth("OK")) / 2, b.y + (b.h - canvas.TextHeight()) / 2, "OK");

  SDL_Window* box = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, lay.w, lay.h,
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR);
  if (box == nullptr) return false;
  // Wraps the surface's pixels without copying them, so the surface must outlive this picture.
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(s.Pixels(), Surface::kWidth, Surface::kHeight, 32,
                                                            Surface::kWidth * 4, SDL_PIXELFORMAT_RGB888);
  if (picture == nullptr) {
    SDL_DestroyWindow(box);
    return false;
  }
  if (owner_ != nullptr && (SDL_GetWindowFlags(owner_) & SDL_WINDOW_SHOWN))
    SDL_SetWindowModalFor(box, owner_);
  // A box the desktop does not show is no box: its message is on stderr.
  if (ShowWindowWithin(box) != ShowOutcome::kShown) {
    SDL_FreeSurface(picture);
    SDL_DestroyWindow(box);
    return true;
  }
  SDL_RaiseWindow(box);
  // The cursor may be hidden at this point; its state is put back when the box closes.
  const int cursor = SDL_ShowCursor(SDL_QUERY);
  SDL_ShowCursor(SDL_ENABLE);

  const Uint32 id = SDL_GetWindowID(box);
  auto paint = [&] {
    // Fetched anew for each paint, because a resize invalidates the window's previous surface.
    SDL_Surface* target = SDL_GetWindowSurface(box);
    if (target == nullptr) return;
    SDL_Rect src{0, 0, lay.w, lay.h};
    SDL_BlitSurface(picture, &src, target, nullptr);
    SDL_UpdateWindowSurface(box);
  };
  auto on_button = [&](int x, int y) { return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h; };
  paint();

  // Modal: input for other windows is dropped; their window events and quit
  // requests are kept and handed back once the box is closed.
  std::vector<SDL_Event> kept;
  // A click counts when press and release both fall on the button; sliding off before the release
  // cancels it.
  bool pressed = false;
  bool open = true;
  while (open) {
    SDL_Event e;
    // The timeout lets a signal close the box within about 100 ms even when no event arrives.
    if (!SDL_WaitEventTimeout(&e, 100)) {
      if (QuitSignalReceived()) open = false;  // SIGINT, SIGTERM or SIGHUP
      continue;
    }
    switch (e.type) {
      case SDL_QUIT:
        kept.push_back(e);
        open = false;  // a quit signal or request also closes the box
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID != id) {
          kept.push_back(e);
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          open = false;
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          paint();
        }
        break;
      case SDL_KEYDOWN:
        if (e.key.windowID != id) break;
        switch (e.key.keysym.sym) {
          case SDLK_RETURN:
          case SDLK_KP_ENTER:
          case SDLK_SPACE:
          case SDLK_ESCAPE:
            open = false;
            break;
          default:
            break;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT)
          pressed = on_button(e.button.x, e.button.y);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT && pressed &&
            on_button(e.button.x, e.button.y)) {
          open = false;
        }
        pressed = false;
        break;
      default:
        break;
    }
  }
  SDL_ShowCursor(cursor);
  SDL_FreeSurface(picture);
  SDL_DestroyWindow(box);
  // Pushed back in arrival order after the loop has ended; inside it, the loop would receive them
  // again.
  for (SDL_Event& e : kept) SDL_PushEvent(&e);
  return true;
}

}  // namespace potamop
