// The game's screens, rules, drawing, input and sound cues. Everything works
// on the one GameState through a FrameContext; nothing here touches SDL.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "assets/items.h"
#include "game/game_state.h"
#include "game/shared.h"
#include "platform/image_list.h"
#include "platform/keys.h"
#include "platform/services.h"

namespace potamop {

// What one frame's steps reach: the state, the generator, the back surface
// with its canvas, the pictures, the clock and the timer's measured rate.
//
// A blind frame is one nobody sees (proving a record, fast-forwarding a
// replay): it runs every step as a shown frame does, with the same random
// draws, clock reads, slot checks and errors at the same points, but leaves
// the surface and the canvas's text alone: the surface is not cleared and no
// picture or text is put on it. The steps draw only through the helpers
// below, which are where a blind frame stops.
struct FrameContext {
  GameState& s;
  Random& random;
  Surface& surface;
  TextCanvas& canvas;
  const ImageList& images;
  Clock& clock;
  std::int32_t measured_fps = 0;
  bool blind = false;
};

// Picture `item`, cell `cell`, with its top-left corner at (x, y).
inline void DrawPicture(FrameContext& ctx, int item, int cell, int x, int y) {
  if (!ctx.blind) ctx.images.Draw(ctx.surface, item, cell, x, y);
}
// A text with its cell's top-left corner at (x, y), in the font in force.
inline void TextAt(FrameContext& ctx, int x, int y, std::string_view text) {
  if (!ctx.blind) ctx.canvas.TextOut(ctx.surface, x, y, text);
}
// Texts placed by their centre (x = centre - (width div 2), on x = 160 unless
// told otherwise) or by their right end (x = right - width, on the surface's
// right edge unless told otherwise), measured in the font in force. Only
// where a text goes reads its width; no step of the rules does.
inline void TextCentred(FrameContext& ctx, int y, std::string_view text, int centre = 160) {
  if (!ctx.blind) ctx.canvas.TextOut(ctx.surface, centre - ctx.canvas.TextWidth(text) / 2, y, text);
}
inline void TextRightAligned(FrameContext& ctx, int y, std::string_view text, int right = Surface::kWidth) {
  if (!ctx.blind) ctx.canvas.TextOut(ctx.surface, right - ctx.canvas.TextWidth(text), y, text);
}

// A button: its text, where it is drawn, and the zone where the pointer
// lights it. The zone is in pointer positions (surface pixels, as the text),
// every bound exclusive; kOpen leaves a side without a bound.
struct Button {
  struct Zone {
    std::int64_t left, right, top, bottom;
  };
  std::string_view text;
  int font_size;
  int x;  // the text's left end, or its centre when `centred`
  int y;  // the text's top
  bool centred;
  Zone zone;

  bool Lights(int px, int py) const {
    return px > zone.left && px < zone.right && py > zone.top && py < zone.bottom;
  }
};
inline constexpr std::int64_t kOpenLow = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kOpenHigh = std::numeric_limits<std::int64_t>::max();

// The game's three buttons. START has no left bound and RANKING no right
// bound; RETURN (on the ranking board and the game-over overlay) reaches the
// bottom (all intended).
inline constexpr Button kStartButton{"START", 18, 50, 150, false, {kOpenLow, 170, 140, 190}};
inline constexpr Button kRankingButton{"RANKING", 18, 180, 150, false, {180, kOpenHigh, 140, 190}};
inline constexpr Button kReturnButton{"RETURN", 16, 160, 210, true, {110, 240, 200, kOpenHigh}};

// Draws `b` in the font colour in force, on a red box while `lit`; leaves the
// font size and brush as it set them.
void DrawButton(FrameContext& ctx, const Button& b, bool lit);

// The maker's notice at the foot of the title menu.
inline constexpr const char* kMakerNotice = "(C) 2026 DROPWORKS  ポタモップ";
// The score-ranking web page shown on the game-over overlay: a build setting
// (cmake -DPOTAMOP_RANKING_URL=...), this address when it is not set.
#ifndef POTAMOP_RANKING_URL
#define POTAMOP_RANKING_URL "https://potamop.example.org/ranking"
#endif
inline constexpr const char* kRankingPageAddress = POTAMOP_RANKING_URL;

// The check number's chain: ((score mod kPassModulus) * kPassFactor) mod
// kPassRange + kPassOffset, so every score of 0 or more gets a number from
// 10007 to 99995. The ranking web page works it out the same way.
inline constexpr std::int64_t kPassModulus = 99991;
inline constexpr std::int64_t kPassFactor = 7919;
inline constexpr std::int64_t kPassRange = 89989;
inline constexpr std::int64_t kPassOffset = 10007;

// Most drop slots ever in play: the drop table's size.
inline constexpr std::int32_t kMaxActiveDrops = kDropSlots;

// --- the frame (one call per frame of the frame timer) ---
// Returns the sound cue started at the beginning of the frame, kCueNone if
// none.
std::int32_t RunFrame(FrameContext& ctx, Display& display, SoundDevice& sound, std::int32_t lag_count);

// --- sound cues ---
// Starts the pending cue's sound when the device is ready and empties the
// slot; returns the cue started, kCueNone if none.
std::int32_t PlayPendingCue(GameState& s, SoundDevice& sound);

// --- intro and title menu ---
struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};
// Where copy j (1..11) of the intro's logo lies while the counter stands at t.
ScreenPoint LogoCopyPosition(std::int32_t t, int j);
void StartIntro(GameState& s);
void AnimateLogo(FrameContext& ctx, std::int32_t lag_count);
// The title menu: its pictures (title, rag), then its texts.
void DrawTitleMenu(FrameContext& ctx);
void DrawTitlePictures(FrameContext& ctx);
void DrawTitleTexts(FrameContext& ctx);

// --- the ranking board (screen state 2) ---
void DrawRankingBoard(FrameContext& ctx);

// --- falling drops (slots 1..100) ---
void SpawnDrop(FrameContext& ctx, int n);
void DrawDrop(FrameContext& ctx, int n);
bool AdvanceDrop(GameState& s, int n);
void AnimateBoardDrops(FrameContext& ctx);

// --- play ---
void SetUpGame(FrameContext& ctx);
void PlayStep(FrameContext& ctx);
// The play screen over the drops: rag and bucket, the HUD, and once the game
// is over its overlay.
void DrawPlayScreen(FrameContext& ctx);
// The score, rag load and limit with their labels, and the debug line.
void DrawHud(FrameContext& ctx);
void DrawGameOverOverlay(FrameContext& ctx);
// The check number shown with the final score, for the ranking web page.
std::int32_t PassCode(std::int32_t score);

// --- input handlers (between frames; they only change the state) ---
void HandleMouseMove(GameState& s, int x, int y);
void HandleMouseDown(GameState& s);
// Key-down handler; may set `key` to 0 (consumed). Calls the shell for
// Escape and Alt+F8.
void HandleKeyDown(GameState& s, std::uint16_t& key, unsigned shift, Shell& shell);

}  // namespace potamop
