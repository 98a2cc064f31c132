/*
 * Draws one PNG for an entry and hands the same answer to everyone who asked for that id
 * meanwhile. Draw looks among the kept stills, joins a drawing under way or queues a new one; a
 * worker then goes through Work, Drawn and Tell. An id stays in drawing_ until Tell removes it, so
 * every path after that entry is made has to end in Tell. Neither mutex is held while callbacks
 * run.
 */
#include "ranking/submissions/stills.h"

#include <cstdio>
#include <exception>
#include <optional>

#include "platform/png_io.h"
#include "ranking/submissions/prover.h"
#include "records/format.h"
#include "records/rerun.h"

namespace potamop::ranking {

namespace {

// A typeface not found is looked for again after this long, so that one
// installed later is taken up without a restart.
constexpr std::chrono::seconds kTypefaceRetry{60};

}  // namespace

// queue_ is the last member, so its workers start only once everything they use is built.
Stills::Stills(StillsLimits limits, MakeCanvas make_canvas)
    : limits_(limits),
      make_canvas_(std::move(make_canvas)),
      kept_(limits.cache_bytes, limits.cache_entries),
      queue_(limits.workers, limits.waiting) {}

Stills::~Stills() {
  Close();
  Join();
}

void Stills::Close() { queue_.Close(); }

void Stills::Join() { queue_.Join(); }

std::shared_ptr<const std::string> Stills::Kept(std::int64_t id) { return kept_.Kept(id); }

void Stills::Draw(std::int64_t id, std::string record, Done done) {
  if (auto png = Kept(id)) return done(Answer{Outcome::kDrawn, std::move(png)});
  {
    std::lock_guard lock(mutex_);
    auto [waiting, first] = drawing_.try_emplace(id);
    waiting->second.push_back(std::move(done));
    if (!first) return;  // the drawing under way answers this one too
  }
  // Shared, so that copying the job does not copy the record's bytes.
  auto kept = std::make_shared<std::string>(std::move(record));
  const bool queued = queue_.TryPush([this, id, kept](bool run) {
    if (!run) return Tell(id, Answer{Outcome::kShuttingDown, nullptr});
    Work(id, *kept);
  });
  // Others may have joined this id since the lock was released; Tell answers them too.
  if (!queued) Tell(id, Answer{Outcome::kBusy, nullptr});
}

void Stills::Work(std::int64_t id, const std::string& record) {
  const Answer answer = Drawn(record);
  // Kept before Tell removes the id, or a request between the two would find neither and draw
  // again.
  if (answer.outcome == Outcome::kDrawn) kept_.Keep(id, answer.png);
  Tell(id, answer);
}

Stills::Answer Stills::Drawn(const std::string& bytes) {
  const base::Result<records::Record> record =
      records::DecodeRecord(bytes, kMaxProofFrames, records::Forms::kPackedOrUnpacked);
  if (!record || record->result.frames < 1) return Answer{Outcome::kUnreadable, nullptr};
  // Every frame but the last blind, as the bench runs the frames no shot
  // takes; the game over is in the last.
  records::Rerun rerun(*record);
  // With 300 frames this steps 299 times and leaves the last for StepDrawn.
  for (std::int64_t frame = 1; frame < record->result.frames; ++frame) {
    if (!rerun.Step()) return Answer{Outcome::kUnreadable, nullptr};
  }
  {
    std::lock_guard lock(canvas_mutex_);
    if (canvas_ == nullptr) {
      const auto now = std::chrono::steady_clock::now();
      // The flag is needed because the clock's zero point, where canvas_failed_ starts, could
      // itself lie within the last minute.
      if (canvas_failed_once_ && now - canvas_failed_ < kTypefaceRetry)
        return Answer{Outcome::kNoTypeface, nullptr};
      try {
        canvas_ = make_canvas_();
      } catch (const std::exception& e) {
        canvas_failed_once_ = true;
        canvas_failed_ = now;
        std::fprintf(stderr, "potamop-ranking: game-over stills cannot be drawn: %s\n", e.what());
        return Answer{Outcome::kNoTypeface, nullptr};
      }
    }
    if (!rerun.StepDrawn(*canvas_)) return Answer{Outcome::kUnreadable, nullptr};
  }
  base::Result<std::string> png = EncodePng(FromSurface(rerun.Picture()));
  if (!png) {
    std::fprintf(stderr, "potamop-ranking: a game-over still cannot be made: %s\n", png.error().c_str());
    return Answer{Outcome::kUnreadable, nullptr};
  }
  return Answer{Outcome::kDrawn, std::make_shared<const std::string>(std::move(*png))};
}

void Stills::Tell(std::int64_t id, const Answer& answer) {
  std::vector<Done> waiting;
  {
    std::lock_guard lock(mutex_);
    const auto found = drawing_.find(id);
    if (found == drawing_.end()) return;
    waiting = std::move(found->second);
    drawing_.erase(found);
  }
  for (Done& done : waiting) done(answer);
}

}  // namespace potamop::ranking
