// One game written many ways: records of the same game that a cheat might
// send again as new ones. "same-*" changes what the re-run never sees (start
// fields the set-up frame sets anew, the rag's start under a move in frame
// 2, the pointer's start, every LagCount, events that change nothing) or
// packs the body at another zstd level, or changes what no frame of play
// reads (the logo counter, the table and its stamps, a drop slot the game
// never brings into play, the sound device, the debug line on and off) with
// the check values made again to agree: each proves to the same score under
// the same digest. "overlong-*" writes the same inputs in a form the game
// never writes (an overlong number, a LagCount given where a step says it, a
// move in a longer form than it needs, two moves in a row): each is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/items.h"
#include "game/game_state.h"
#include "platform/keys.h"
#include "records/bytes.h"
#include "records/digest.h"
#include "records/format.h"
#include "records/rerun.h"

namespace potamop::records {

struct Variant {
  std::string name;  // file name without .pmr
  std::string what;  // what was changed, one line
  Record record;
  int level = 19;  // zstd level
};

namespace repack {

struct FrameInputs {
  std::vector<InputEvent> events;
  std::int32_t lag = 0;
};

inline std::vector<FrameInputs> DecodeInputs(const Record& r) {
  std::vector<FrameInputs> frames(static_cast<std::size_t>(r.result.frames));
  InputReader in(r.inputs, r.start.pointer_x, r.start.pointer_y);
  std::string why;
  for (FrameInputs& f : frames) in.Next(f.events, f.lag, why);
  return frames;
}

inline std::string EncodeInputs(const std::vector<FrameInputs>& frames, std::int32_t px, std::int32_t py) {
  InputWriter w(px, py);
  for (const FrameInputs& f : frames) {
    for (const InputEvent& e : f.events) w.Event(e);
    w.Frame(f.lag);
  }
  return w.TakeBytes();
}

// The game's stream with frame `at` (0-based) written as `bytes`; nothing
// given, as the writer writes it. `written` gets the writer's bytes of it.
inline std::string WithFrame(const Record& r, const std::vector<FrameInputs>& frames, std::size_t at,
                             const std::optional<std::string>& bytes, std::string* written = nullptr) {
  InputWriter w(r.start.pointer_x, r.start.pointer_y);
  std::size_t from = 0, to = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (i == at) from = w.Bytes().size();
    for (const InputEvent& e : frames[i].events) w.Event(e);
    w.Frame(frames[i].lag);
    if (i == at) to = w.Bytes().size();
  }
  std::string out = w.TakeBytes();
  if (written) *written = out.substr(from, to - from);
  return bytes ? out.replace(from, to - from, *bytes) : out;
}

// LEB128, or one byte longer than it needs.
inline void Var(std::string& o, std::uint64_t v, bool overlong = false) {
  while (v >= 0x80) {
    o.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  if (overlong) {
    o.push_back(static_cast<char>(v | 0x80));
    o.push_back('\0');
  } else {
    o.push_back(static_cast<char>(v));
  }
}

// The frame byte's LagCount bits as the writer picks them, and a var after.
inline std::string LagHead(const std::vector<FrameInputs>& frames, std::size_t at, std::uint8_t form_bits) {
  const std::int64_t lag = frames[at].lag;
  const std::int64_t before = at == 0 ? -2 : frames[at - 1].lag;  // frame 1 always gives its own
  std::uint8_t bits = 3;
  if (at > 0 && lag == before) bits = 0;
  if (at > 0 && lag == before + 1) bits = 1;
  if (at > 0 && lag == before - 1) bits = 2;
  std::string o(1, static_cast<char>(bits | form_bits));
  if (bits == 3) Var(o, static_cast<std::uint64_t>(lag));
  return o;
}

// The pointer before frame `at`.
inline void PointerBefore(const Record& r, const std::vector<FrameInputs>& frames, std::size_t at,
                          std::int32_t& px, std::int32_t& py) {
  px = r.start.pointer_x;
  py = r.start.pointer_y;
  for (std::size_t i = 0; i < at; ++i) {
    for (const InputEvent& e : frames[i].events) {
      if (e.kind == InputEvent::Kind::kMove) {
        px = e.x;
        py = e.y;
      }
    }
  }
}

// The first frame from `from` on whose inputs are one move (that fits the
// one-byte form when `short_only`).
inline std::optional<std::size_t> OneMoveFrame(const Record& r, const std::vector<FrameInputs>& frames,
                                               std::size_t from, bool short_only) {
  for (std::size_t i = from; i < frames.size(); ++i) {
    if (frames[i].events.size() != 1 || frames[i].events[0].kind != InputEvent::Kind::kMove) continue;
    std::int32_t px = 0, py = 0;
    PointerBefore(r, frames, i, px, py);
    const std::int64_t dx = std::int64_t{frames[i].events[0].x} - px,
                       dy = std::int64_t{frames[i].events[0].y} - py;
    if (!short_only || (dx >= -8 && dx <= 7 && dy >= -8 && dy <= 7)) return i;
  }
  return std::nullopt;
}

// The record with its check values and score made again from its re-run,
// as a cheat would after changing what the checks see.
inline void Reseal(Record& r) {
  Rerun rerun(r);
  r.checks.clear();
  for (std::int64_t f = 1; rerun.Step(); ++f) {
    if (IsCheckFrame(f, r.result.frames)) r.checks.push_back(StateCheck(rerun.State(), rerun.Seed()));
  }
  r.result.score = rerun.State().Score;
}

}  // namespace repack

// The variants of one game read by DecodeRecord.
inline std::vector<Variant> RepackVariants(const Record& r) {
  using namespace repack;
  std::vector<Variant> out;
  const std::vector<FrameInputs> frames = DecodeInputs(r);
  const auto same = [&](std::string name, std::string what, const auto& change) {
    Variant v{"same-" + std::move(name), std::move(what), r, 19};
    change(v.record);
    out.push_back(std::move(v));
  };

  // Start fields the set-up frame sets anew before anything reads them.
  same("score", "start score 12345", [](Record& x) { x.start.state.Score = 12345; });
  same("limit", "start limit 7", [](Record& x) { x.start.state.Limit = 7; });
  same("rag-load", "start rag load 999", [](Record& x) { x.start.state.RagLoad = 999; });
  same("drop-count", "start drop count 42", [](Record& x) { x.start.state.ActiveDrops = 42; });
  same("wring-bonus", "start wring bonus 3.5", [](Record& x) { x.start.state.WringBonus = 3.5; });
  same("absorbed", "start units since the last extra drop 321",
       [](Record& x) { x.start.state.AbsorbedSinceAdd = 321; });
  same("play-phase", "start play phase 2 (game over)",
       [](Record& x) { x.start.state.PlayPhase = kGameOver; });
  same("sound-cue", "start pending cue 4 (wring)", [](Record& x) { x.start.state.SoundCue = kCueWring; });
  same("drops-1-5", "start drops 1 to 5 elsewhere", [](Record& x) {
    for (int n = 1; n <= 5; ++n)
      x.start.state.Drops[static_cast<std::size_t>(n)] = Drop{n * 40, 60, 100.5, 2.25};
  });
  // The rag's start, when a move in frame 2 sets it before any frame reads it.
  if (frames.size() > 1 && !frames[1].events.empty() &&
      frames[1].events.back().kind == InputEvent::Kind::kMove) {
    same("rag", "start rag at (7, 9), moved by frame 2", [](Record& x) {
      x.start.state.RagX = 7;
      x.start.state.RagY = 9;
    });
  }
  // The pointer's start: the moves are written from elsewhere, to the same places.
  same("pointer", "pointer started 37 pixels left and 11 down, moves to the same places", [&](Record& x) {
    x.start.pointer_x -= 37;
    x.start.pointer_y += 11;
    x.inputs = EncodeInputs(frames, x.start.pointer_x, x.start.pointer_y);
  });
  // Another LagCount in every frame: no frame of play reads it.
  same("lag", "every LagCount 33", [&](Record& x) {
    std::vector<FrameInputs> f = frames;
    for (FrameInputs& one : f) one.lag = 33;
    x.inputs = EncodeInputs(f, x.start.pointer_x, x.start.pointer_y);
  });
  // Events that change nothing in play: a click, F1 twice, a key of no use.
  if (frames.size() > 100) {
    same("idle-events", "frame 100: a right click, F1 twice and A before its inputs", [&](Record& x) {
      InputEvent click, f1, a;
      click.kind = InputEvent::Kind::kDown;
      click.button = 1;
      f1.kind = a.kind = InputEvent::Kind::kKey;
      f1.key = VK_F1;
      a.key = 'A';
      std::vector<FrameInputs> f = frames;
      f[99].events.insert(f[99].events.begin(), {click, f1, f1, a});
      x.inputs = EncodeInputs(f, x.start.pointer_x, x.start.pointer_y);
    });
  }
  {
    Variant v{"same-level-3", "the body packed at zstd level 3", r, 3};
    out.push_back(std::move(v));
  }

  // What no frame of play reads, the check values made again.
  const auto resealed = [&](std::string name, std::string what, const auto& change) {
    same(std::move(name), std::move(what), [&](Record& x) {
      change(x);
      Reseal(x);
    });
  };
  resealed("logo-counter", "start logo counter 12345", [](Record& x) { x.start.state.LogoCounter = 12345; });
  resealed("stamp", "a stamp of the start table changed",
           [](Record& x) { x.start.state.HighScores.Stamps[3] = "01/02/03 04:05"; });
  resealed("table-score", "a score of the start table changed",
           [](Record& x) { x.start.state.HighScores.Scores[7] += 1; });
  resealed("last-place", "start place of the last game 3", [](Record& x) { x.start.state.NewRank = 3; });
  resealed("flags", "start hover, jingle and debug line flags set", [](Record& x) {
    x.start.state.HoverPrimary = x.start.state.HoverRanking = x.start.state.JinglePending = true;
    x.start.state.DebugOverlay = true;
  });
  resealed("drop-100", "start drop slot 100 elsewhere (it comes into play from 950,000 points)",
           [](Record& x) {
             x.start.state.Drops[100] = Drop{77, 33, 12.5, 1.5};
           });
  resealed("sound-device", "the sound device not ready, so every cue stays pending",
           [](Record& x) { x.start.sound_ready = !x.start.sound_ready; });
  if (frames.size() > 300) {
    InputEvent f1{InputEvent::Kind::kKey};
    f1.key = VK_F1;
    resealed("f1-twice", "F1 at frame 150 and again at frame 300", [&](Record& x) {
      std::vector<FrameInputs> f = frames;
      f[149].events.push_back(f1);
      f[299].events.push_back(f1);
      x.inputs = EncodeInputs(f, x.start.pointer_x, x.start.pointer_y);
    });
    resealed("debug-line", "F1 at frame 150: the debug line on to the end", [&](Record& x) {
      std::vector<FrameInputs> f = frames;
      f[149].events.push_back(f1);
      x.inputs = EncodeInputs(f, x.start.pointer_x, x.start.pointer_y);
    });
    InputEvent reset{InputEvent::Kind::kDisplayInit};
    resealed("display-reset",
             "the start table's tenth place 0, filled by a display reset (Alt+F8) at frame 201",
             [&](Record& x) {
               x.start.state.HighScores.Scores[10] = 0;
               std::vector<FrameInputs> f = frames;
               f[200].events.push_back(reset);
               x.inputs = EncodeInputs(f, x.start.pointer_x, x.start.pointer_y);
             });
  }

  const auto overlong = [&](std::string name, std::string what, std::size_t at, const std::string& bytes) {
    Variant v{"overlong-" + std::move(name), std::move(what), r, 19};
    v.record.inputs = WithFrame(r, frames, at, bytes);
    out.push_back(std::move(v));
  };
  {  // frame 1's LagCount one byte longer
    std::string b(1, '\x03');
    Var(b, static_cast<std::uint64_t>(frames[0].lag), true);
    overlong("lag", "frame 1: its LagCount as an overlong number", 0, b);
  }
  for (std::size_t i = 1; i < frames.size() && i < 1000; ++i) {  // a LagCount given where a step says it
    std::string written;
    WithFrame(r, frames, i, std::nullopt, &written);
    if ((written[0] & 3) == 3) continue;
    std::string b(1, static_cast<char>(written[0] | 3));
    Var(b, static_cast<std::uint64_t>(frames[i].lag));
    overlong("lag-given", "frame " + std::to_string(i + 1) + ": its LagCount given, not stepped", i,
             b + written.substr(1));
    break;
  }
  if (const auto at = OneMoveFrame(r, frames, 1, false)) {
    const std::size_t i = *at;
    std::int32_t px = 0, py = 0;
    PointerBefore(r, frames, i, px, py);
    const std::int64_t dx = std::int64_t{frames[i].events[0].x} - px,
                       dy = std::int64_t{frames[i].events[0].y} - py;
    const std::string frame = "frame " + std::to_string(i + 1) + ": ";
    std::string b = LagHead(frames, i, 1 << 3);
    Var(b, ZigZag(dx), true);
    Var(b, ZigZag(dy));
    overlong("move", frame + "a move's dx as an overlong number", i, b);
    b = LagHead(frames, i, 1 << 4);
    Var(b, 1, true);
    b += '\x01';
    Var(b, ZigZag(dx));
    Var(b, ZigZag(dy));
    overlong("count", frame + "a move as a list of events whose count is an overlong number", i, b);
    b = LagHead(frames, i, 1 << 4);
    b += "\x01\x01";
    Var(b, ZigZag(dx - 1));
    Var(b, ZigZag(dy));
    b += '\x01';
    Var(b, ZigZag(1));
    Var(b, ZigZag(0));
    overlong("two-moves", frame + "a move made of two moves in a row", i, b);
  }
  if (const auto at = OneMoveFrame(r, frames, 1, true)) {
    const std::size_t i = *at;
    std::int32_t px = 0, py = 0;
    PointerBefore(r, frames, i, px, py);
    std::string b = LagHead(frames, i, 1 << 3);
    Var(b, ZigZag(std::int64_t{frames[i].events[0].x} - px));
    Var(b, ZigZag(std::int64_t{frames[i].events[0].y} - py));
    overlong("short-move", "frame " + std::to_string(i + 1) + ": a short move in the long form", i, b);
  }
  return out;
}

}  // namespace potamop::records
