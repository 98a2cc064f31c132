// The game in the browser: the main window's own handlers (built as every
// program builds them, app/game_window.h) over the game's rules, drawing,
// table and record code, built for
// WebAssembly. The page's script (web/script/game.js) hands it the
// pointer, the buttons and the keys between frames, runs its frames at 60
// a second, puts the back surface on the canvas with the frame's texts
// written over it in the game's typeface, and starts the frame's sounds.
// The table hisc.dat lives in the browser's storage (web/files_web.cpp);
// the record of each finished game goes to the page, in the unpacked form
// (the browser has no zstd).
//
// Every play_* export but the page's own (layout, letterbox, sound level)
// takes the game it acts on, made by play_new: the page's test hook runs
// games of its own beside the visitor's. As in the viewer, the browser
// build has no C++ exceptions: a handler's throw unwinds to the script
// (web/cxx_runtime.cpp), which puts the stack pointer back and calls
// play_failed (the error box, as the handler's own catch shows it) and,
// for a frame, play_frame_ended (what follows every frame).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/game_window.h"
#include "app/sound_keys.h"
#include "assets/catalogue.h"
#include "base/civil_days.h"
#include "platform/errors.h"
#include "platform/frame_timer.h"
#include "platform/pacing.h"
#include "records/format.h"
#include "scores/high_scores.h"
#include "web/web_platform.h"

extern "C" {
// The browser's local date and time: year, month, day, hour, minute, second.
POTAMOP_IMPORT(local_now) void potamop_local_now(std::int32_t* fields);
// Milliseconds since midnight, universal time.
POTAMOP_IMPORT(utc_ms_of_day) std::uint32_t potamop_utc_ms_of_day();
// The error box of game `game`, in UTF-8.
POTAMOP_IMPORT(show_error) void potamop_show_error(std::int32_t game, const char* utf8, std::uint32_t bytes);
// A finished game's record file (the unpacked form) from game `game`.
POTAMOP_IMPORT(record_kept)
void potamop_record_kept(std::int32_t game, const char* bytes, std::uint32_t length);
// Game `game` switched its display (Alt+F8): the page goes to or leaves
// full screen.
POTAMOP_IMPORT(full_screen) void potamop_full_screen(std::int32_t game);
}

namespace potamop::web {
namespace {

// The local time: the browser's, or a script's (its start plus the
// LagCount of every frame after the first, as the replay bench counts it).
class PageClock : public Clock {
 public:
  DateTime LocalNow() override {
    if (scripted) return FromSeconds((start_ms + elapsed_ms) / 1000);
    std::int32_t f[6] = {2000, 1, 1, 0, 0, 0};
    potamop_local_now(f);
    return DateTime{f[0], f[1], f[2], f[3], f[4], f[5]};
  }
  std::uint32_t MillisecondsSinceMidnightUtc() override { return scripted ? seed : potamop_utc_ms_of_day(); }

  static std::int64_t ToSeconds(const DateTime& t) {
    return base::DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  }

  bool scripted = false;
  std::int64_t start_ms = 0;  // the script's clock when frame 1 runs
  std::int64_t elapsed_ms = 0;
  std::uint32_t seed = 0;

 private:
  static DateTime FromSeconds(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    if (seconds % 86400 < 0) --days;  // before 1970
    const base::CivilDate date = base::CivilFromDays(days);
    const std::int64_t rest = seconds - days * 86400;
    return DateTime{static_cast<int>(date.year),
                    date.month,
                    date.day,
                    static_cast<int>(rest / 3600),
                    static_cast<int>(rest / 60 % 60),
                    static_cast<int>(rest % 60)};
  }
};

class PageErrors : public ErrorReporter {
 public:
  explicit PageErrors(std::int32_t game) : game_(game) {}
  void ShowError(const std::string& message) override {
    potamop_show_error(game_, message.data(), static_cast<std::uint32_t>(message.size()));
  }

 private:
  std::int32_t game_;
};

// Records go to the page whole, in the unpacked form (web/packing_none.cpp).
class PageRecords : public RecordKeeper {
 public:
  explicit PageRecords(std::int32_t game) : game_(game) {}
  void Keep(records::Record record, const HighScoreTable&) override {
    const base::Result<std::string> bytes = records::EncodeRecord(record);
    if (!bytes) {
      std::fprintf(stderr, "potamop: game record not kept: %s\n", bytes.error().c_str());
      return;
    }
    potamop_record_kept(game_, bytes->data(), static_cast<std::uint32_t>(bytes->size()));
  }

 private:
  std::int32_t game_;
};

// How a game starts: its number for the page, whether the sound device is
// there, and for a script its seed and clock.
struct Start {
  std::int32_t id = 0;
  bool sound_ready = false;
  bool scripted = false;
  std::uint32_t seed = 0;
  DateTime clock{};
};

class Game : public Shell {
 public:
  explicit Game(const Start& start)
      : id_(start.id),
        errors_(start.id),
        records_(start.id),
        window_({.display = platform_,
                 .sound = platform_,
                 .clock = clock_,
                 .shell = *this,
                 .errors = errors_,
                 .score_file = "game-" + std::to_string(start.id) + "/hisc.dat",
                 .record_keeper = &records_}),
        scripted_(start.scripted) {
    platform_.sound_ready = start.sound_ready;
    clock_.scripted = start.scripted;
    clock_.seed = start.seed;
    clock_.start_ms = PageClock::ToSeconds(start.clock) * 1000;
  }

  // Alt+F8: the display finalised, switched and initialised again, as the
  // window does; the page then goes to full screen or leaves it.
  void ToggleFullScreen() override {
    window_.DisplayFinalized(now_ms_);
    platform_.surface.Clear();
    window_.DisplayInitialized(now_ms_);
    if (!scripted_) potamop_full_screen(id_);
  }
  void QuitProgram() override { quit_ = true; }
  bool QuitRequested() const override { return quit_; }

  GameWindow& Window() { return window_; }
  WebPlatform& Platform() { return platform_; }
  FrameTimer& Timer() { return window_.DXTimer1(); }
  std::int64_t Frames() const { return frames_; }

  // Moves the timer's clock to `now_ms` (a handler about to run may read it).
  void At(std::uint64_t now_ms) { now_ms_ = now_ms; }

  // Runs one frame at `now_ms` on the timer's clock, drawn or blind; false,
  // and nothing run, while the timer is off or paused.
  bool Step(std::uint64_t now_ms, bool drawn, bool can_draw) {
    FrameTimer& timer = window_.DXTimer1();
    if (!timer.Running()) return false;
    platform_.BeginFrame();
    now_ms_ = now_ms;
    lag_ = timer.Fire(now_ms);
    if (frames_ > 0) clock_.elapsed_ms += lag_;  // the script's clock is the time of the first frame
    ++frames_;
    platform_.can_draw = can_draw;
    window_.Timer(lag_, !drawn);
    return true;
  }
  // A handler's error unwound it: the box its catch would show.
  void Failed(const char* what) { errors_.ShowError(ErrorBoxText(what)); }
  // After a frame's error ended it early.
  void FrameEnded() { window_.FrameEnded(lag_, platform_.drew); }

 private:
  std::int32_t id_;
  WebPlatform platform_;
  PageClock clock_;
  PageErrors errors_;
  PageRecords records_;
  GameWindow window_;
  bool scripted_;
  bool quit_ = false;
  std::uint64_t now_ms_ = 0;
  std::int32_t lag_ = 0;
  std::int64_t frames_ = 0;
};

// What the page shares between its games: where the picture lies in the
// page, the sound's level and what the last call handed out.
Letterbox page_box;
std::int32_t page_box_out[4] = {};
SoundLevel sound_level;
std::string handed_out;

const SoundClip& Sound(std::int32_t item) {
  static const std::vector<SoundClip> sounds = LoadSounds();
  return sounds.at(static_cast<std::size_t>(item));
}

const char* HandOut(std::string text) {
  handed_out = std::move(text);
  return handed_out.c_str();
}

}  // namespace
}  // namespace potamop::web

using potamop::web::Game;

#define PLAY_EXPORT(name) extern "C" __attribute__((export_name(#name)))

PLAY_EXPORT(play_layout) const char* play_layout() { return potamop::web::kLayout.c_str(); }

PLAY_EXPORT(play_alloc) char* play_alloc(std::uint32_t bytes) { return new char[bytes]; }
PLAY_EXPORT(play_free) void play_free(char* p) { delete[] p; }

// --- a game's life ---

// A new game, its window not yet created: number `id` for the page's
// imports; a script's seed and clock when `scripted`.
PLAY_EXPORT(play_new)
Game* play_new(std::int32_t id, std::int32_t sound_ready, std::int32_t scripted, std::uint32_t seed,
               std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
               std::int32_t minute, std::int32_t second) {
  potamop::web::Start start;
  start.id = id;
  start.sound_ready = sound_ready != 0;
  start.scripted = scripted != 0;
  start.seed = seed;
  start.clock = {year, month, day, hour, minute, second};
  return new Game(start);
}
PLAY_EXPORT(play_delete) void play_delete(Game* g) { delete g; }

// The creation handler: reads the table (the first start's error box comes
// from here), seeds the generator.
PLAY_EXPORT(play_create) void play_create(Game* g) { g->Window().Create(); }
// The display is there: frames run from now on (`now_ms` on the timer's clock).
PLAY_EXPORT(play_display_init) void play_display_init(Game* g, std::uint32_t now_ms) {
  g->At(now_ms);
  g->Window().DisplayInitialized(now_ms);
}
// The game ends as the window's does: the table written, the display
// finalised.
PLAY_EXPORT(play_destroy) void play_destroy(Game* g, std::uint32_t now_ms) {
  g->At(now_ms);
  g->Window().Destroy();
  g->Window().DisplayFinalized(now_ms);
}
// A handler's error `what` (the throw's own text) unwound it: the error
// box, as the handler's catch shows it.
PLAY_EXPORT(play_failed) void play_failed(Game* g, const char* what) { g->Failed(what); }
// The page is hidden or shown again: frames pause and resume, as when the
// window loses the focus and gets it back.
PLAY_EXPORT(play_active) void play_active(Game* g, std::int32_t active, std::uint32_t now_ms) {
  g->Timer().SetActive(active != 0, now_ms);
}
PLAY_EXPORT(play_running) std::int32_t play_running(Game* g) { return g->Timer().Running() ? 1 : 0; }
PLAY_EXPORT(play_quit_requested) std::int32_t play_quit_requested(Game* g) {
  return g->QuitRequested() ? 1 : 0;
}

// --- input, between frames ---

PLAY_EXPORT(play_move) void play_move(Game* g, std::int32_t x, std::int32_t y) {
  g->Window().MouseMove(0, x, y);
}
// `button`: 0 left, 1 right, 2 middle.
PLAY_EXPORT(play_down) void play_down(Game* g, std::int32_t button) {
  const auto b = button == 1   ? potamop::MouseButton::Right
                 : button == 2 ? potamop::MouseButton::Middle
                               : potamop::MouseButton::Left;
  g->Window().MouseDown(b, 0, 0, 0);
}
// A virtual-key code with ssShift | ssAlt | ssCtrl, at `now_ms` on the
// timer's clock.
PLAY_EXPORT(play_key) void play_key(Game* g, std::int32_t key, std::int32_t shift, std::uint32_t now_ms) {
  g->At(now_ms);
  std::uint16_t vk = static_cast<std::uint16_t>(key);
  g->Window().KeyDown(vk, static_cast<unsigned>(shift));
}

// --- frames ---

// Runs one frame at `now_ms`; 1 if it ran, 0 while the timer is off or
// paused. `drawn` 0: a blind frame; `can_draw` 0: the can-draw test fails.
PLAY_EXPORT(play_step)
std::int32_t play_step(Game* g, std::uint32_t now_ms, std::int32_t drawn, std::int32_t can_draw) {
  return g->Step(now_ms, drawn != 0, can_draw != 0) ? 1 : 0;
}
PLAY_EXPORT(play_frame_ended) void play_frame_ended(Game* g) { g->FrameEnded(); }
PLAY_EXPORT(play_frames) std::int32_t play_frames(Game* g) { return static_cast<std::int32_t>(g->Frames()); }

PLAY_EXPORT(play_pixels) const std::uint32_t* play_pixels(Game* g) { return g->Platform().surface.Pixels(); }
PLAY_EXPORT(play_text_count) std::int32_t play_text_count(Game* g) {
  return static_cast<std::int32_t>(g->Platform().canvas.texts.size());
}
PLAY_EXPORT(play_texts) const void* play_texts(Game* g) { return g->Platform().canvas.texts.data(); }
PLAY_EXPORT(play_text_bytes) const char* play_text_bytes(Game* g) {
  return g->Platform().canvas.bytes.data();
}
PLAY_EXPORT(play_sound_count) std::int32_t play_sound_count(Game* g) {
  return static_cast<std::int32_t>(g->Platform().sounds.size());
}
PLAY_EXPORT(play_sounds) const std::int32_t* play_sounds(Game* g) { return g->Platform().sounds.data(); }

// What the page shows beside the picture: the screen and the score.
PLAY_EXPORT(play_screen) std::int32_t play_screen(Game* g) { return g->Window().State().ScreenState; }
PLAY_EXPORT(play_score) std::int32_t play_score(Game* g) { return g->Window().State().Score; }

// The table as hisc.dat holds it (20 lines, CR LF), for the page to keep
// when it is hidden or closed; its length is play_handed_length().
PLAY_EXPORT(play_table) const char* play_table(Game* g) {
  return potamop::web::HandOut(potamop::FormatHighScores(g->Window().State().HighScores));
}
PLAY_EXPORT(play_handed_length) std::int32_t play_handed_length() {
  return static_cast<std::int32_t>(potamop::web::handed_out.size());
}

// --- the page's ---

// Where the picture lies in an area of w x h pixels, as the window lays it
// out: whole multiples, or in full screen filling it with the shape kept.
// Four numbers x, y, w, h.
PLAY_EXPORT(play_place)
const std::int32_t* play_place(std::int32_t w, std::int32_t h, std::int32_t full_screen) {
  using potamop::web::page_box;
  page_box = full_screen != 0 ? potamop::Letterbox::Fit(w, h) : potamop::Letterbox::FitWhole(w, h);
  std::int32_t* out = potamop::web::page_box_out;
  out[0] = page_box.x;
  out[1] = page_box.y;
  out[2] = page_box.w;
  out[3] = page_box.h;
  return out;
}
// An area pixel to a surface pixel through that transform, unclamped.
PLAY_EXPORT(play_surface_x) std::int32_t play_surface_x(std::int32_t x) {
  return potamop::web::page_box.ToSurfaceX(x);
}
PLAY_EXPORT(play_surface_y) std::int32_t play_surface_y(std::int32_t y) {
  return potamop::web::page_box.ToSurfaceY(y);
}

// The sound keys: 1 when `key` was one (its note is then play_note()), 0
// for a key that goes to the game.
PLAY_EXPORT(play_sound_key) std::int32_t play_sound_key(std::int32_t key, std::int32_t shift) {
  return potamop::ApplySoundKey(static_cast<std::uint16_t>(key), static_cast<unsigned>(shift),
                                potamop::web::sound_level)
             ? 1
             : 0;
}
PLAY_EXPORT(play_set_sound_level) void play_set_sound_level(std::int32_t volume, std::int32_t muted) {
  potamop::web::sound_level.volume = volume;
  potamop::web::sound_level.muted = muted != 0;
}
PLAY_EXPORT(play_volume) std::int32_t play_volume() { return potamop::web::sound_level.volume; }
PLAY_EXPORT(play_muted) std::int32_t play_muted() { return potamop::web::sound_level.muted ? 1 : 0; }
// The gain out of 32768.
PLAY_EXPORT(play_gain) std::int32_t play_gain() { return potamop::web::sound_level.Gain(); }
PLAY_EXPORT(play_note) const char* play_note() {
  return potamop::web::HandOut(potamop::SoundNote(potamop::web::sound_level));
}

// The game's sounds: 22050 Hz mono 16-bit samples of item `item` (0..7).
PLAY_EXPORT(play_sound_samples) const std::int16_t* play_sound_samples(std::int32_t item) {
  return potamop::web::Sound(item).samples.data();
}
PLAY_EXPORT(play_sound_length) std::int32_t play_sound_length(std::int32_t item) {
  return static_cast<std::int32_t>(potamop::web::Sound(item).samples.size());
}
