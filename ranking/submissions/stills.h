// The game-over still of a proven entry: the last frame of its record,
// drawn by the game's own code exactly as `potamop-replay RECORD --shot
// LAST:FILE.png` draws it (LAST the record's frame count), 320 x 240 PNG.
//
// A still costs a re-run of the whole game, so anyone asking for one takes a
// turn on a few workers of its own with a bounded queue (a full queue is
// refused at once), at the proofs' lower priority. The frames before the last
// run blind; only the last one is drawn, its texts in the game's typeface.
// That one text canvas is shared and taken in turn. Stills once drawn are
// kept, most recently asked for first, within a bound in bytes and number;
// several asking for the same still while it is drawn wait for one drawing.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text_canvas.h"
#include "ranking/submissions/kept.h"
#include "ranking/submissions/proof_queue.h"

namespace potamop::ranking {

struct StillsLimits {
  std::size_t workers = 1;   // stills drawn at once
  std::size_t waiting = 16;  // waiting to be drawn; more are refused
  std::size_t cache_bytes = 16 << 20;
  std::size_t cache_entries = 512;
};

class Stills {
 public:
  enum class Outcome {
    kDrawn,
    kBusy,          // the queue is full
    kNoTypeface,    // the game's typeface cannot be found on this machine
    kUnreadable,    // the record cannot be re-run by this server
    kShuttingDown,  // the server stopped before it was drawn
  };
  struct Answer {
    Outcome outcome = Outcome::kDrawn;
    std::shared_ptr<const std::string> png;  // kDrawn
  };
  using Done = std::function<void(Answer)>;
  // Opens the game's typeface; throws (FontError) when there is none.
  using MakeCanvas = std::function<std::unique_ptr<TextCanvas>()>;

  Stills(StillsLimits limits, MakeCanvas make_canvas);
  ~Stills();  // Close(), then waits for the stills being drawn
  Stills(const Stills&) = delete;
  Stills& operator=(const Stills&) = delete;

  // The still of entry `id` when it is kept, else nullptr.
  std::shared_ptr<const std::string> Kept(std::int64_t id);
  // Draws the still of entry `id` from its record's bytes. `done` is called
  // exactly once: at once when kept or refused, else on a worker.
  void Draw(std::int64_t id, std::string record, Done done);
  // Takes no more; those waiting are answered kShuttingDown.
  void Close();
  void Join();

 private:
  void Work(std::int64_t id, const std::string& record);
  Answer Drawn(const std::string& record);
  void Tell(std::int64_t id, const Answer& answer);

  StillsLimits limits_;
  MakeCanvas make_canvas_;

  std::mutex canvas_mutex_;  // the typeface's canvas, one drawing at a time
  std::unique_ptr<TextCanvas> canvas_;
  // When the typeface was last looked for in vain; not again for a while.
  std::chrono::steady_clock::time_point canvas_failed_{};
  bool canvas_failed_once_ = false;

  KeptBytes kept_;
  std::mutex mutex_;
  std::unordered_map<std::int64_t, std::vector<Done>> drawing_;  // waiting for a drawing under way

  ProofQueue queue_;
};

}  // namespace potamop::ranking
