// The browser's viewer: a game record played with the game's own frames,
// built for WebAssembly. The page's script (web/script/) hands it the
// record in its unpacked form, steps it frame by frame, puts the back
// surface on its canvas and writes the frame's texts over it in the game's
// typeface, and starts the sounds the frame started. Every check value is
// compared as its frame passes, so watching a game to its end proves it
// again in the browser.
//
// The script calls the exported viewer_* functions below; the game calls
// the script for the widths of its texts. An error inside a frame ends that
// frame (as in the window): the browser build has no C++ exceptions, so the
// throw goes to the script (web/cxx_runtime.cpp), which then calls
// viewer_frame_ended().
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/catalogue.h"
#include "game/game.h"
#include "platform/frame_timer.h"
#include "records/digest.h"
#include "records/format.h"
#include "records/playback.h"
#include "web/web_platform.h"

namespace potamop::web {
namespace {

// Where a game stands between two frames: enough to go on from there.
struct Snapshot {
  std::int64_t frame;
  GameState state;
  Random random;
  records::Playback playback;
  FrameTimer timer;
  std::uint64_t now_ms;
};

// A snapshot every 10 seconds of play: seeking re-runs at most that much.
constexpr std::int64_t kSnapshotEvery = 600;

class Viewer {
 public:
  explicit Viewer(records::Record record)
      : record_(std::move(record)),
        clock_(record_.result.game_over),
        pictures_(LoadPictures()),
        playback_(std::in_place, record_),
        digester_(record_.rules) {
    platform_.sound_ready = record_.start.sound_ready;
    Restart();
  }

  // Runs the next frame, drawn or blind; false after the last.
  bool Step(bool drawn) {
    platform_.BeginFrame();
    const std::optional<std::int32_t> lag = playback_->NextFrame(*state_);
    if (!lag) return false;
    ++frame_;
    if (frame_ == digested_to_ + 1) digester_.BeforeFrame(frame_, *state_);
    now_ms_ += static_cast<std::uint64_t>(*lag);
    timer_.Fire(now_ms_);
    FrameContext ctx{*state_,   random_, platform_.surface,    platform_.canvas,
                     pictures_, clock_,  timer_.MeasuredFps(), !drawn};
    RunFrame(ctx, platform_, platform_, *lag);
    FrameEnded();
    return true;
  }

  // After each frame, whether it ran through or ended in an error: the
  // digest, the check value, a snapshot.
  void FrameEnded() {
    const std::int64_t frames = record_.result.frames;
    // The digest takes each frame once, in order: frames run again after a
    // seek back are the same frames, and a seek goes forward only to a
    // frame run before.
    if (frame_ == digested_to_ + 1) {
      digester_.AfterFrame(frame_, *state_, random_.seed);
      digested_to_ = frame_;
      if (frame_ == frames) digest_ = digester_.Hex();
    }
    if (records::IsCheckFrame(frame_, frames)) {
      const std::size_t i = frame_ % records::kCheckEvery == 0
                                ? static_cast<std::size_t>(frame_ / records::kCheckEvery - 1)
                                : record_.checks.size() - 1;
      if (frame_ > checked_to_) {
        checked_to_ = frame_;
        if (records::StateCheck(*state_, random_.seed) != record_.checks[i] && first_mismatch_ == 0)
          first_mismatch_ = frame_;
      }
    }
    if (frame_ % kSnapshotEvery == 0 &&
        frame_ / kSnapshotEvery > static_cast<std::int64_t>(snapshots_.size()))
      snapshots_.push_back(Snapshot{frame_, *state_, random_, *playback_, timer_, now_ms_});
  }

  // Goes to just before frame `frame` runs, from the latest snapshot before
  // it or the start, unless going on from here is shorter; the script then
  // runs blind up to it and draws it.
  void SeekBefore(std::int64_t frame) {
    const Snapshot* best = nullptr;
    for (const Snapshot& s : snapshots_) {
      if (s.frame < frame) best = &s;
    }
    if (frame_ < frame && (best == nullptr || best->frame <= frame_)) return;
    if (best == nullptr) {
      Restart();
      return;
    }
    *state_ = best->state;
    random_ = best->random;
    playback_.emplace(best->playback);
    timer_ = best->timer;
    now_ms_ = best->now_ms;
    frame_ = best->frame;
  }

  const records::Record& Record() const { return record_; }
  std::int64_t Frame() const { return frame_; }
  std::int64_t CheckedTo() const { return checked_to_; }
  std::int64_t FirstMismatch() const { return first_mismatch_; }
  const std::string& GameDigest() const { return digest_; }
  WebPlatform& Platform() { return platform_; }
  const GameState& State() const { return *state_; }

 private:
  void Restart() {
    playback_.emplace(record_);
    playback_->Start(*state_, random_);
    timer_ = FrameTimer();
    now_ms_ = 0;
    timer_.SetEnabled(true, now_ms_);
    frame_ = 0;
    platform_.surface.Clear();
  }

  records::Record record_;
  records::FixedClock clock_;
  ImageList pictures_;
  std::unique_ptr<GameState> state_ = std::make_unique<GameState>();
  Random random_;
  std::optional<records::Playback> playback_;
  FrameTimer timer_;
  std::uint64_t now_ms_ = 0;
  WebPlatform platform_;
  std::int64_t frame_ = 0;
  std::int64_t checked_to_ = 0;
  std::int64_t first_mismatch_ = 0;
  records::GameDigester digester_;
  std::int64_t digested_to_ = 0;
  std::string digest_;  // once the last frame has run
  std::vector<Snapshot> snapshots_;
};

std::unique_ptr<Viewer> viewer;
std::string load_error;

// The game's sounds, decoded when the script first asks for one.
const SoundClip& Sound(std::int32_t item) {
  static const std::vector<SoundClip> sounds = LoadSounds();
  return sounds.at(static_cast<std::size_t>(item));
}

}  // namespace
}  // namespace potamop::web

using potamop::web::viewer;

extern "C" {

// The shapes of what the script reads from memory, as JSON (see
// LayoutJson).
__attribute__((export_name("viewer_layout"))) const char* viewer_layout() {
  return potamop::web::kLayout.c_str();
}

// Memory for the script to write a record into.
__attribute__((export_name("viewer_alloc"))) char* viewer_alloc(std::uint32_t bytes) {
  return new char[bytes];
}
__attribute__((export_name("viewer_free"))) void viewer_free(char* p) { delete[] p; }

// Reads a record in its unpacked form; its frames, or 0 (see viewer_error).
__attribute__((export_name("viewer_load"))) std::int32_t viewer_load(const char* bytes,
                                                                     std::uint32_t length) {
  using namespace potamop;
  viewer.reset();
  base::Result<records::Record> record =
      records::DecodeUnpackedRecord(std::string_view(bytes, length), records::kMaxFrames);
  if (!record) {
    web::load_error = record.error();
    return 0;
  }
  viewer = std::make_unique<web::Viewer>(std::move(*record));
  return static_cast<std::int32_t>(viewer->Record().result.frames);
}

__attribute__((export_name("viewer_error"))) const char* viewer_error() {
  return potamop::web::load_error.c_str();
}

// Runs the next frame; 1 if it ran, 0 after the last frame.
__attribute__((export_name("viewer_step"))) std::int32_t viewer_step(std::int32_t drawn) {
  return viewer->Step(drawn != 0) ? 1 : 0;
}
// A frame's error ended it early: what follows a frame still happens.
__attribute__((export_name("viewer_frame_ended"))) void viewer_frame_ended() { viewer->FrameEnded(); }
__attribute__((export_name("viewer_seek_before"))) void viewer_seek_before(std::int32_t frame) {
  viewer->SeekBefore(frame);
}

__attribute__((export_name("viewer_frame"))) std::int32_t viewer_frame() {
  return static_cast<std::int32_t>(viewer->Frame());
}
__attribute__((export_name("viewer_pixels"))) const std::uint32_t* viewer_pixels() {
  return viewer->Platform().surface.Pixels();
}
__attribute__((export_name("viewer_text_count"))) std::int32_t viewer_text_count() {
  return static_cast<std::int32_t>(viewer->Platform().canvas.texts.size());
}
__attribute__((export_name("viewer_texts"))) const void* viewer_texts() {
  return viewer->Platform().canvas.texts.data();
}
__attribute__((export_name("viewer_text_bytes"))) const char* viewer_text_bytes() {
  return viewer->Platform().canvas.bytes.data();
}
__attribute__((export_name("viewer_sound_count"))) std::int32_t viewer_sound_count() {
  return static_cast<std::int32_t>(viewer->Platform().sounds.size());
}
__attribute__((export_name("viewer_sounds"))) const std::int32_t* viewer_sounds() {
  return viewer->Platform().sounds.data();
}

// The proof so far: the last frame whose check value was compared, the
// first whose value differed (0: none), and the game's digest (64 hex
// digits once the last frame has run, empty before).
__attribute__((export_name("viewer_checked_to"))) std::int32_t viewer_checked_to() {
  return static_cast<std::int32_t>(viewer->CheckedTo());
}
__attribute__((export_name("viewer_first_mismatch"))) std::int32_t viewer_first_mismatch() {
  return static_cast<std::int32_t>(viewer->FirstMismatch());
}
__attribute__((export_name("viewer_digest"))) const char* viewer_digest() {
  return viewer->GameDigest().c_str();
}
__attribute__((export_name("viewer_score"))) std::int32_t viewer_score() { return viewer->State().Score; }

// The game's sounds: 22050 Hz mono 16-bit samples of item `item` (0..7).
__attribute__((export_name("viewer_sound_samples"))) const std::int16_t* viewer_sound_samples(
    std::int32_t item) {
  return potamop::web::Sound(item).samples.data();
}
__attribute__((export_name("viewer_sound_length"))) std::int32_t viewer_sound_length(std::int32_t item) {
  return static_cast<std::int32_t>(potamop::web::Sound(item).samples.size());
}

}  // extern "C"
