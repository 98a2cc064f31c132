#include "replay/run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "app/game_window.h"
#include "app/record_folder.h"
#include "files/output_file.h"
#include "platform/frame_timer.h"
#include "platform/png_io.h"
#include "records/format.h"
#include "records/playback.h"
#include "replay/dump.h"
#include "replay/headless.h"

namespace potamop::replay {

namespace {

constexpr std::size_t kDumpFlushBytes = 1 << 20;

// The dump file, written through one growing buffer; a regular file is
// replaced only once the whole dump is written.
class DumpWriter {
 public:
  base::Status Open(const std::string& path) {
    if (const base::Status opened = file_.Open(path); !opened)
      return base::Fail("cannot write dump " + Quote(path) + ": " + opened.error());
    open_ = true;
    return {};
  }
  bool IsOpen() const { return open_; }
  std::string& Buffer() { return buffer_; }
  void FlushIfFull() {
    if (buffer_.size() >= kDumpFlushBytes) Flush();
  }
  void Flush() {
    if (ok_ && !buffer_.empty() && !file_.Write(buffer_)) ok_ = false;
    buffer_.clear();
  }
  // Writes what is left and puts the file in place; false if any write failed.
  bool Close() {
    if (!open_) return true;
    Flush();
    open_ = false;
    if (ok_ && !file_.Commit()) ok_ = false;
    return ok_;
  }

 private:
  files::OutputFile file_;
  bool open_ = false;
  bool ok_ = true;
  std::string buffer_;
};

// The timedemo line on standard output; false (reported) when it cannot be written.
bool PrintTimedemo(long long frames, double seconds, double fps) {
  if (std::printf("%lld frames in %.3f s, %.1f fps\n", frames, seconds, fps) < 0 ||
      std::fflush(stdout) != 0) {
    std::fprintf(stderr, "cannot write the timedemo line: %s\n", std::strerror(errno));
    return false;
  }
  return true;
}

// The shots asked for, in frame order, and which are taken.
class ShotTaker {
 public:
  explicit ShotTaker(std::vector<Shot> shots) : shots_(std::move(shots)) {
    std::stable_sort(shots_.begin(), shots_.end(),
                     [](const Shot& a, const Shot& b) { return a.frame < b.frame; });
  }
  // Writes every shot of `frame` not written yet.
  void Take(std::int64_t frame, const Surface& surface) {
    while (next_ < shots_.size() && shots_[next_].frame < frame) ++next_;  // frames that never ran
    if (next_ >= shots_.size() || shots_[next_].frame != frame) return;
    const RgbImage image = FromSurface(surface);
    for (; next_ < shots_.size() && shots_[next_].frame == frame; ++next_) {
      if (const base::Status written = WritePng(image, shots_[next_].path); !written) {
        std::fprintf(stderr, "cannot write shot %s: %s\n", Quote(shots_[next_].path).c_str(),
                     written.error().c_str());
        ok_ = false;
      }
      shots_[next_].frame = 0;  // taken
    }
  }
  bool Pending(std::int64_t frame) const { return next_ < shots_.size() && shots_[next_].frame == frame; }
  // Reports the shots whose frame never ran; false if any failed or is missing.
  bool Finish() {
    for (const Shot& s : shots_) {
      if (s.frame != 0) {
        std::fprintf(stderr, "shot %s not taken: frame %lld did not run\n", Quote(s.path).c_str(),
                     static_cast<long long>(s.frame));
        ok_ = false;
      }
    }
    return ok_;
  }

 private:
  std::vector<Shot> shots_;
  std::size_t next_ = 0;
  bool ok_ = true;
};

// Which frames are drawn. Nobody sees a frame here but through a shot, so
// only frames whose picture a shot takes are drawn and the rest run blind;
// --timedemo draws every frame, as it times the game as the window runs it.
// A frame that cannot draw leaves the picture of the frame before it, so a
// shot of such a frame has the last frame that could draw drawn.
class FramesDrawn {
 public:
  // `nodraw`: the frames that cannot draw, in order.
  FramesDrawn(const std::vector<Shot>& shots, std::vector<std::int64_t> nodraw, bool every_frame)
      : nodraw_(std::move(nodraw)), every_frame_(every_frame) {
    for (const Shot& s : shots) shot_frames_.push_back(s.frame);
    std::sort(shot_frames_.begin(), shot_frames_.end());
  }
  bool Draws(std::int64_t frame) const {
    if (every_frame_) return true;
    const auto shot = std::lower_bound(shot_frames_.begin(), shot_frames_.end(), frame);
    if (shot == shot_frames_.end()) return false;
    // Drawn when every frame after it up to the shot cannot draw.
    const auto first = std::upper_bound(nodraw_.begin(), nodraw_.end(), frame);
    const auto last = std::upper_bound(first, nodraw_.end(), *shot);
    return last - first == *shot - frame;
  }

 private:
  std::vector<std::int64_t> shot_frames_;
  std::vector<std::int64_t> nodraw_;
  bool every_frame_;
};

// Before the first frame: the dump is opened and the headless display made.
// Returns 0, or the run's exit status when one of them failed (2 for a dump
// that cannot be opened; then nothing has run).
int OpenOutputs(const Options& options, DumpWriter& dump, std::unique_ptr<HeadlessDisplay>& display) {
  if (options.dump_path) {
    if (const base::Status opened = dump.Open(*options.dump_path); !opened) {
      std::fprintf(stderr, "%s\n", opened.error().c_str());
      return 2;
    }
  }
  try {
    display = std::make_unique<HeadlessDisplay>(MakeFontCanvas());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "potamop-replay: %s\n", e.what());
    return 1;  // the dump is dropped: no file is replaced
  }
  return 0;
}

// After the last frame: the dump and the shots are completed and the
// timedemo line printed. Returns the run's exit status, 1 when any of them
// could not be written.
int FinishOutputs(DumpWriter& dump, ShotTaker& shots, const Options& options, long long frames,
                  std::chrono::steady_clock::duration elapsed) {
  int status = 0;
  if (!dump.Close()) {
    std::fprintf(stderr, "cannot write dump %s\n", Quote(*options.dump_path).c_str());
    status = 1;
  }
  if (!shots.Finish()) status = 1;
  if (options.timedemo) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    const double fps = seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
    if (!PrintTimedemo(frames, seconds, fps)) status = 1;
  }
  return status;
}

}  // namespace

int RunScript(const Script& script, const Options& options) {
  DumpWriter dump;
  // The main window's components, as the game's start-up makes them; the
  // sound device opens (or not) before the creation handler runs.
  std::unique_ptr<HeadlessDisplay> display;
  if (const int status = OpenOutputs(options, dump, display)) return status;
  ScriptedClock clock(script.clock, script.seed);
  SilentSound sound(script.sound);
  HeadlessShell shell;
  StderrErrors errors;
  RecordFolder record_folder(kHighScoreFile);
  GameWindow form({.display = *display,
                   .sound = sound,
                   .clock = clock,
                   .shell = shell,
                   .errors = errors,
                   .record_keeper = &record_folder});
  FrameTimer& timer = form.DXTimer1();

  std::uint64_t now_ms = 0;  // the timer's millisecond clock: the sum of the lags so far
  shell.toggle = [&] {
    form.DisplayFinalized(now_ms);
    display->Reinitialize();
    form.DisplayInitialized(now_ms);
  };
  ShotTaker shots(options.shots);
  std::vector<std::int64_t> nodraw_frames;
  for (const Event& e : script.events) {
    if (e.kind == EventKind::NoDraw && (nodraw_frames.empty() || nodraw_frames.back() != e.frame))
      nodraw_frames.push_back(e.frame);
  }
  const FramesDrawn drawn(options.shots, std::move(nodraw_frames), options.timedemo);
  std::int64_t frame = 0;
  display->on_flip = [&](const Surface& surface) { shots.Take(frame, surface); };

  form.Create();
  form.DisplayInitialized(now_ms);

  const auto started = std::chrono::steady_clock::now();
  const std::vector<Event>& events = script.events;
  std::size_t next_event = 0;
  std::int32_t lag = script.lag;
  int pointer_x = 0, pointer_y = 0;
  long long frames_run = 0;
  bool stop = false;
  for (frame = 1; frame <= script.LastFrame(); ++frame) {
    bool nodraw = false;
    for (; next_event < events.size() && events[next_event].frame == frame && !stop; ++next_event) {
      const Event& e = events[next_event];
      switch (e.kind) {
        case EventKind::Move:
          pointer_x = e.x;
          pointer_y = e.y;
          form.MouseMove(0, e.x, e.y);
          break;
        case EventKind::Down:
          form.MouseDown(e.button, 0, pointer_x, pointer_y);
          break;
        case EventKind::Key: {
          std::uint16_t key = e.key;
          form.KeyDown(key, e.shift);
          stop = shell.quit_requested;  // the loop ends at the quit request
          break;
        }
        case EventKind::Lag:
          lag = e.lag;
          break;
        case EventKind::NoDraw:
          nodraw = true;
          break;
        case EventKind::End:
          stop = true;
          break;
      }
    }
    if (stop) break;
    if (!timer.Running()) continue;  // no frame fires while the display is down

    now_ms += static_cast<std::uint64_t>(lag);
    const std::int32_t lag_count = timer.Fire(now_ms);
    if (frames_run > 0) clock.Advance(lag_count);  // the script's clock is the time of the first frame
    display->can_draw = !nodraw;
    const std::int32_t played = form.Timer(lag_count, !drawn.Draws(frame));
    ++frames_run;
    if (shots.Pending(frame)) shots.Take(frame, display->BackSurface());  // a frame that did not flip
    if (dump.IsOpen()) {
      AppendFrameLine(dump.Buffer(), frame, played, form.State(), form.Generator().seed, timer.MeasuredFps());
      dump.FlushIfFull();
    }
  }
  const auto finished = std::chrono::steady_clock::now();

  // Shut-down as the game does it: the window hides, the destruction
  // handler writes the table, then the display finalises.
  form.Destroy();
  form.DisplayFinalized(now_ms);

  return FinishOutputs(dump, shots, options, frames_run, finished - started);
}

int RunRecord(const records::Record& record, const Options& options) {
  DumpWriter dump;
  std::unique_ptr<HeadlessDisplay> display;
  if (const int status = OpenOutputs(options, dump, display)) return status;
  // Watching the record, as potamop --watch does: its state and generator,
  // no score file, no new record, the clock at its game over.
  records::FixedClock clock(record.result.game_over);
  SilentSound sound(record.start.sound_ready);
  HeadlessShell shell;
  StderrErrors errors;
  GameWindow form({.display = *display,
                   .sound = sound,
                   .clock = clock,
                   .shell = shell,
                   .errors = errors,
                   .watching = true});
  FrameTimer& timer = form.DXTimer1();
  ShotTaker shots(options.shots);
  const FramesDrawn drawn(options.shots, {}, options.timedemo);
  std::int64_t frame = 0;
  display->on_flip = [&](const Surface& surface) { shots.Take(frame, surface); };

  form.Create();
  records::Playback playback(record);
  playback.Start(form.State(), form.Generator());
  std::uint64_t now_ms = 0;
  form.DisplayInitialized(now_ms);

  // The record's frames, then (for shots of the overlay) frames of 16 ms
  // with no input up to the last shot asked for.
  std::int64_t last = record.result.frames;
  for (const Shot& s : options.shots) last = std::max(last, s.frame);
  const auto started = std::chrono::steady_clock::now();
  for (frame = 1; frame <= last; ++frame) {
    const std::int32_t lag = playback.NextFrame(form.State()).value_or(16);
    now_ms += static_cast<std::uint64_t>(lag);
    timer.Fire(now_ms);
    const std::int32_t played = form.Timer(lag, !drawn.Draws(frame));
    if (shots.Pending(frame)) shots.Take(frame, display->BackSurface());
    if (dump.IsOpen()) {
      AppendFrameLine(dump.Buffer(), frame, played, form.State(), form.Generator().seed, timer.MeasuredFps());
      dump.FlushIfFull();
    }
  }
  const auto finished = std::chrono::steady_clock::now();
  form.Destroy();
  form.DisplayFinalized(now_ms);

  return FinishOutputs(dump, shots, options, last, finished - started);
}

int ReplayMain(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--verify") {
    if (args.size() == 1) {
      std::fprintf(stderr, "potamop-replay: --verify needs at least one record file\n%s", Usage());
      return 2;
    }
    return VerifyFiles({args.begin() + 1, args.end()});
  }
  const base::Result<Options> options = ParseCommandLine(args);
  if (!options) {
    std::fprintf(stderr, "potamop-replay: %s\n%s", options.error().c_str(), Usage());
    return 2;
  }
  if (options->help) {
    std::fputs(Usage(), stdout);
    return 0;
  }
  if (options->version) {
    std::puts("potamop-replay " POTAMOP_VERSION);
    return 0;
  }
  const base::Result<std::string> text = ReadFile(options->script_path);
  if (!text) {
    std::fprintf(stderr, "%s\n", text.error().c_str());
    return 2;
  }
  if (text->starts_with(records::kMagic)) {  // a game record in place of a script
    const auto record = records::DecodeRecord(*text, records::kMaxFrames, records::Forms::kPackedOrUnpacked);
    if (!record) {
      std::fprintf(stderr, "error: %s: %s\n", options->script_path.c_str(), record.error().c_str());
      return 2;
    }
    return RunRecord(*record, *options);
  }
  const base::Result<Script> script = ParseScript(*text);
  if (!script) {
    std::fprintf(stderr, "%s\n", script.error().c_str());
    return 2;
  }
  return RunScript(*script, *options);
}

}  // namespace potamop::replay
