#include "records/digest.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/hex.h"
#include "records/bytes.h"
#include "records/rerun.h"
#include "records/state_fields.h"

namespace potamop::records {

namespace {

// A real's bits as play tells reals apart: no step of play sets 0.0 and -0.0
// apart, or one NaN from another (each compares and rounds alike).
std::uint64_t PlayBits(double v) {
  if (std::isnan(v)) return 0x7ff8000000000000u;
  if (v == 0.0) return 0;
  return std::bit_cast<std::uint64_t>(v);
}

}  // namespace

std::uint64_t StateCheck(const GameState& s, std::uint32_t seed) {
  std::string bytes;
  bytes.reserve(3072);
  AppendState(bytes, s);
  PutU32(bytes, seed);
  const auto md = Sha256(bytes);
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(md[static_cast<std::size_t>(i)]) << (8 * i);
  return v;
}

GameDigester::GameDigester(std::string_view rules) {
  std::string head;
  PutU8(head, static_cast<std::uint8_t>(rules.size()));
  head += rules;
  hash_.Add(head);
}

void GameDigester::BeforeFrame(std::int64_t frame, const GameState& s) {
  // The set-up frame sets anew everything it reads.
  if (frame < 2) return;
  // The slots play reads in this frame: those in play, each hashed the first
  // time it is. One that a frame of this game placed follows from what was
  // hashed before it (hashed again, it sets no two games apart); one that
  // came into play as the score went up holds what the frames before the
  // game left there.
  char bytes[1 + kDropSlots * 25 + 8];
  BytesInPlace out(bytes + 1);
  std::uint8_t first = 0;
  const int count = std::min(s.ActiveDrops, kDropSlots);
  for (int n = 1; n <= count; ++n) {
    if (read_[static_cast<std::size_t>(n)]) continue;
    read_[static_cast<std::size_t>(n)] = true;
    const Drop& d = s.Drops[static_cast<std::size_t>(n)];
    out.U8(static_cast<std::uint8_t>(n));
    out.I32(d.x);
    out.I32(d.size);
    out.U64(PlayBits(d.y));
    out.U64(PlayBits(d.speed));
    ++first;
  }
  bytes[0] = static_cast<char>(first);
  // The rag where this frame's events left it: the rag's path.
  out.I32(s.RagX);
  out.I32(s.RagY);
  hash_.Add(std::string_view(bytes, static_cast<std::size_t>(out.Pos() - bytes)));
}

void GameDigester::AfterFrame(std::int64_t frame, const GameState& s, std::uint32_t seed) {
  char bytes[40];
  BytesInPlace out(bytes);
  if (frame == 1) {
    // What the set-up frame leaves for play (all set anew there, whatever
    // the start state held), and the generator.
    out.U32(seed);
    for (std::int32_t v : {s.ActiveDrops, s.RagLoad, s.Limit, s.Score, s.AbsorbedSinceAdd, s.PlayPhase})
      out.I32(v);
    out.U64(PlayBits(s.WringBonus));
  } else {
    // What the rag soaked up and wrung out.
    out.I32(s.Score);
    out.I32(s.RagLoad);
  }
  hash_.Add(std::string_view(bytes, static_cast<std::size_t>(out.Pos() - bytes)));
  frames_ = frame;
}

std::string GameDigester::Hex() const {
  Sha256Stream closed = hash_;
  std::string count;
  PutU32(count, static_cast<std::uint32_t>(frames_));
  closed.Add(count);
  const auto digest = closed.Finish();
  return base::Hex(digest.data(), digest.size());
}

std::string Digest(const Record& record, std::string* reason) {
  Rerun rerun(record);
  while (rerun.Step()) {
  }
  if (!rerun.Refusal().empty()) {
    if (reason != nullptr) *reason = "frame " + std::to_string(rerun.Frame()) + ": " + rerun.Refusal();
    return {};
  }
  return rerun.Digest();
}

}  // namespace potamop::records
