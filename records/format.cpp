#include "records/format.h"

#include "game/game.h"
#include "records/playback.h"
#include "records/sha256.h"

#include <zstd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace potamop::records {

namespace {

// --- little-endian writing ---
void PutU8(std::string& o, std::uint8_t v) { o.push_back(static_cast<char>(v)); }
void PutU16(std::string& o, std::uint16_t v) {
  PutU8(o, static_cast<std::uint8_t>(v));
  PutU8(o, static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::string& o, std::uint32_t v) {
  char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
  o.append(b, 4);
}
void PutU64(std::string& o, std::uint64_t v) {
  char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(v >> (8 * i));
  o.append(b, 8);
}
void PutI32(std::string& o, std::int32_t v) { PutU32(o, static_cast<std::uint32_t>(v)); }
void PutF64(std::string& o, double v) { PutU64(o, std::bit_cast<std::uint64_t>(v)); }
void PutVar(std::string& o, std::uint64_t v) {
  while (v >= 0x80) {
    PutU8(o, static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  PutU8(o, static_cast<std::uint8_t>(v));
}
std::uint64_t ZigZag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t UnZigZag(std::uint64_t v) {
  return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}
void PutText(std::string& o, const std::string& s) {  // u16 length, bytes
  PutU16(o, static_cast<std::uint16_t>(s.size()));
  o += s;
}

// --- reading with bounds; the first failure sticks ---
class Cursor {
 public:
  Cursor(const char* p, const char* end) : p_(p), end_(end) {}
  explicit Cursor(std::string_view s) : Cursor(s.data(), s.data() + s.size()) {}
  bool Ok() const { return ok_; }
  bool AtEnd() const { return p_ == end_; }
  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
  const char* Pos() const { return p_; }

  std::uint8_t U8() {
    if (!Need(1)) return 0;
    return static_cast<std::uint8_t>(*p_++);
  }
  std::uint16_t U16() {
    const std::uint16_t lo = U8();
    return static_cast<std::uint16_t>(lo | (U8() << 8));
  }
  std::uint32_t U32() {
    if (!Need(4)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(*p_++)) << (8 * i);
    return v;
  }
  std::uint64_t U64() {
    if (!Need(8)) return 0;
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(*p_++)) << (8 * i);
    return v;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  double F64() { return std::bit_cast<double>(U64()); }
  // LEB128 of at most 10 bytes that fits 64 bits.
  std::uint64_t Var() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = U8();
      if (!ok_) return 0;
      if (shift == 63 && b > 1) break;
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) return v;
    }
    ok_ = false;
    return 0;
  }
  std::string_view Bytes(std::size_t n) {
    if (!Need(n)) return {};
    std::string_view s(p_, n);
    p_ += n;
    return s;
  }
  bool Bool() {
    const std::uint8_t b = U8();
    if (b > 1) ok_ = false;
    return b == 1;
  }
  void Fail() { ok_ = false; }

 private:
  bool Need(std::size_t n) {
    if (!ok_ || Left() < n) {
      ok_ = false;
      return false;
    }
    return true;
  }
  const char* p_;
  const char* end_;
  bool ok_ = true;
};

bool FitsI32(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// Frame byte: bits 0-1 the LagCount (same, one more, one less, or a varint
// follows), bit 2 one short move (dx, dy in -8..7, one byte), bit 3 one move
// as two zigzag varints, bit 4 a list of events; at most one of bits 2-4.
constexpr std::uint8_t kLagSame = 0, kLagUp = 1, kLagDown = 2, kLagGiven = 3;
constexpr std::uint8_t kShortMove = 1 << 2, kLongMove = 1 << 3, kEventList = 1 << 4;

void PutEvent(std::string& o, const InputEvent& e, std::int32_t& px, std::int32_t& py) {
  PutU8(o, static_cast<std::uint8_t>(e.kind));
  switch (e.kind) {
    case InputEvent::Kind::kMove:
      PutVar(o, ZigZag(static_cast<std::int64_t>(e.x) - px));
      PutVar(o, ZigZag(static_cast<std::int64_t>(e.y) - py));
      px = e.x;
      py = e.y;
      break;
    case InputEvent::Kind::kDown:
      PutU8(o, e.button);
      break;
    case InputEvent::Kind::kKey:
      PutVar(o, e.key);
      PutU8(o, e.shift);
      break;
    case InputEvent::Kind::kDisplayInit:
      break;
  }
}

bool ReadMove(Cursor& c, std::int32_t& px, std::int32_t& py, InputEvent& e) {
  const std::int64_t x = static_cast<std::int64_t>(px) + UnZigZag(c.Var());
  const std::int64_t y = static_cast<std::int64_t>(py) + UnZigZag(c.Var());
  if (!c.Ok() || !FitsI32(x) || !FitsI32(y)) return false;
  e = InputEvent{};
  e.kind = InputEvent::Kind::kMove;
  e.x = px = static_cast<std::int32_t>(x);
  e.y = py = static_cast<std::int32_t>(y);
  return true;
}

void ReadState(Cursor& c, GameState& s) {
  s.ScreenState = c.U8();
  for (Drop& d : s.Drops) {
    d.x = c.I32();
    d.size = c.I32();
    d.y = c.F64();
    d.speed = c.F64();
  }
  for (std::int32_t* f : {&s.ActiveDrops, &s.RagX, &s.RagY, &s.RagLoad, &s.Limit, &s.Score,
                          &s.AbsorbedSinceAdd, &s.PlayPhase, &s.SoundCue, &s.NewRank, &s.LogoCounter})
    *f = c.I32();
  s.WringBonus = c.F64();
  for (std::int32_t& v : s.HighScores.Scores) v = c.I32();
  for (std::string& t : s.HighScores.Stamps) {
    const std::uint16_t n = c.U16();
    if (n > kMaxTableStampBytes) c.Fail();
    t = std::string(c.Bytes(n));
  }
  s.JinglePending = c.Bool();
  s.HoverPrimary = c.Bool();
  s.HoverRanking = c.Bool();
  s.DebugOverlay = c.Bool();
}

// Values the game itself never leaves in a drop that could then overflow
// its arithmetic; a start state with them is no game's.
bool DropsInRange(const GameState& s) {
  for (const Drop& d : s.Drops) {
    if (d.size < -1000 || d.size > 1000 || d.x < -100000 || d.x > 100000) return false;
  }
  return true;
}

bool ReadStart(std::string_view bytes, StartState& start) {
  Cursor c(bytes);
  start.seed = c.U32();
  start.sound_ready = c.Bool();
  start.pointer_x = c.I32();
  start.pointer_y = c.I32();
  ReadState(c, start.state);
  return c.Ok() && c.AtEnd();
}

// The state's fields after the drop slots.
void AppendAfterDrops(std::string& o, const GameState& s) {
  for (std::int32_t v : {s.ActiveDrops, s.RagX, s.RagY, s.RagLoad, s.Limit, s.Score, s.AbsorbedSinceAdd,
                         s.PlayPhase, s.SoundCue, s.NewRank, s.LogoCounter})
    PutI32(o, v);
  PutF64(o, s.WringBonus);
  for (std::int32_t v : s.HighScores.Scores) PutI32(o, v);
  for (const std::string& t : s.HighScores.Stamps) PutText(o, t);
  for (bool b : {s.JinglePending, s.HoverPrimary, s.HoverRanking, s.DebugOverlay}) PutU8(o, b ? 1 : 0);
}

}  // namespace

void AppendState(std::string& o, const GameState& s) {
  PutU8(o, s.ScreenState);
  for (const Drop& d : s.Drops) {  // slot 0 too: 101 slots of 24 bytes
    PutI32(o, d.x);
    PutI32(o, d.size);
    PutF64(o, d.y);
    PutF64(o, d.speed);
  }
  AppendAfterDrops(o, s);
}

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

std::string StartBytes(const StartState& start) {
  std::string o;
  PutU32(o, start.seed);
  PutU8(o, start.sound_ready ? 1 : 0);
  PutI32(o, start.pointer_x);
  PutI32(o, start.pointer_y);
  AppendState(o, start.state);
  return o;
}

// --- the input stream ---

void InputWriter::Event(const InputEvent& e) {
  if (e.kind == InputEvent::Kind::kMove && !pending_.empty() &&
      pending_.back().kind == InputEvent::Kind::kMove) {
    pending_.back() = e;  // the later move sets the same fields afresh
    return;
  }
  pending_.push_back(e);
}

bool InputWriter::Frame(std::int32_t lag) {
  if (pending_.size() > static_cast<std::size_t>(kMaxEventsPerFrame) || lag < 0) {
    pending_.clear();
    return false;
  }
  std::uint8_t head = kLagGiven;
  if (frames_ > 0 && lag == lag_) head = kLagSame;
  if (frames_ > 0 && static_cast<std::int64_t>(lag) == static_cast<std::int64_t>(lag_) + 1) head = kLagUp;
  if (frames_ > 0 && static_cast<std::int64_t>(lag) == static_cast<std::int64_t>(lag_) - 1) head = kLagDown;
  std::int64_t dx = 0, dy = 0;
  const bool one_move = pending_.size() == 1 && pending_[0].kind == InputEvent::Kind::kMove;
  if (one_move) {
    dx = static_cast<std::int64_t>(pending_[0].x) - px_;
    dy = static_cast<std::int64_t>(pending_[0].y) - py_;
    head |= (dx >= -8 && dx <= 7 && dy >= -8 && dy <= 7) ? kShortMove : kLongMove;
  } else if (!pending_.empty()) {
    head |= kEventList;
  }
  PutU8(out_, head);
  if ((head & 3) == kLagGiven) PutVar(out_, static_cast<std::uint32_t>(lag));
  if (head & kShortMove) {
    PutU8(out_, static_cast<std::uint8_t>(((dx + 8) << 4) | (dy + 8)));
    px_ = pending_[0].x;
    py_ = pending_[0].y;
  } else if (head & kLongMove) {
    PutVar(out_, ZigZag(dx));
    PutVar(out_, ZigZag(dy));
    px_ = pending_[0].x;
    py_ = pending_[0].y;
  } else if (head & kEventList) {
    PutVar(out_, pending_.size());
    for (const InputEvent& e : pending_) PutEvent(out_, e, px_, py_);
  }
  pending_.clear();
  lag_ = lag;
  ++frames_;
  return true;
}

bool InputReader::Next(std::vector<InputEvent>& events, std::int32_t& lag, std::string& reason) {
  events.clear();
  Cursor c(p_, end_);
  const auto fail = [&](const char* why) {
    reason = why;
    return false;
  };
  if (c.AtEnd()) return fail("the inputs end before the last frame");
  const std::uint8_t head = c.U8();
  if (head >> 5 != 0) return fail("unknown bits in a frame's inputs");
  const int kinds =
      ((head & kShortMove) ? 1 : 0) + ((head & kLongMove) ? 1 : 0) + ((head & kEventList) ? 1 : 0);
  if (kinds > 1) return fail("a frame's inputs mix their forms");
  std::int64_t next_lag = lag_;
  switch (head & 3) {
    case kLagUp:
      next_lag += 1;
      break;
    case kLagDown:
      next_lag -= 1;
      break;
    case kLagGiven:
      next_lag = static_cast<std::int64_t>(c.Var());
      break;
    default:
      break;
  }
  if (!c.Ok()) return fail("the inputs are cut short");
  if (next_lag < 0 || next_lag > std::numeric_limits<std::int32_t>::max())
    return fail("a LagCount out of range");
  if (head & kShortMove) {
    const std::uint8_t b = c.U8();
    InputEvent e;
    e.kind = InputEvent::Kind::kMove;
    const std::int64_t x = static_cast<std::int64_t>(px_) + (b >> 4) - 8;
    const std::int64_t y = static_cast<std::int64_t>(py_) + (b & 15) - 8;
    if (!FitsI32(x) || !FitsI32(y)) return fail("a pointer position out of range");
    e.x = px_ = static_cast<std::int32_t>(x);
    e.y = py_ = static_cast<std::int32_t>(y);
    events.push_back(e);
  } else if (head & kLongMove) {
    InputEvent e;
    if (!ReadMove(c, px_, py_, e)) return fail("a bad pointer move");
    events.push_back(e);
  } else if (head & kEventList) {
    const std::uint64_t n = c.Var();
    if (!c.Ok() || n == 0 || n > static_cast<std::uint64_t>(kMaxEventsPerFrame) || n > c.Left())
      return fail("a bad number of events in a frame");
    for (std::uint64_t i = 0; i < n; ++i) {
      InputEvent e;
      const std::uint8_t kind = c.U8();
      switch (kind) {
        case static_cast<std::uint8_t>(InputEvent::Kind::kMove):
          if (!ReadMove(c, px_, py_, e)) return fail("a bad pointer move");
          break;
        case static_cast<std::uint8_t>(InputEvent::Kind::kDown):
          e.kind = InputEvent::Kind::kDown;
          e.button = c.U8();
          if (e.button > 2) return fail("an unknown mouse button");
          break;
        case static_cast<std::uint8_t>(InputEvent::Kind::kKey): {
          e.kind = InputEvent::Kind::kKey;
          const std::uint64_t key = c.Var();
          e.shift = c.U8();
          if (key > 0xffff || e.shift > (ssShift | ssAlt | ssCtrl)) return fail("a bad key");
          e.key = static_cast<std::uint16_t>(key);
          break;
        }
        case static_cast<std::uint8_t>(InputEvent::Kind::kDisplayInit):
          e.kind = InputEvent::Kind::kDisplayInit;
          break;
        default:
          return fail("an unknown kind of event");
      }
      if (!c.Ok()) return fail("the inputs are cut short");
      events.push_back(e);
    }
  }
  if (!c.Ok()) return fail("the inputs are cut short");
  lag = lag_ = static_cast<std::int32_t>(next_lag);
  p_ = c.Pos();
  return true;
}

// --- the whole file ---
//
// Header (plain): magic, u16 version, u8 length + rules, u32 frames, i32
// score, game-over time (u16 year, u8 month, day, hour, minute, second), u8
// length + stamp, u32 body bytes, u32 packed bytes, then the packed body: one
// zstd frame of the start state (u32 length + bytes), the inputs (u32 length
// + bytes) and the check values (u64 each).

std::optional<std::string> EncodeRecord(const Record& r, std::string& error, int level) {
  const std::int64_t frames = r.result.frames;
  if (frames < 1 || frames > kMaxFrames) {
    error = "a game of " + std::to_string(frames) + " frames is beyond the record's limits";
    return std::nullopt;
  }
  if (static_cast<std::int64_t>(r.checks.size()) != CheckCount(frames)) {
    error = "the check values do not match the frames";
    return std::nullopt;
  }
  if (r.rules.empty() || r.rules.size() > kMaxRulesBytes || r.result.stamp.size() > kMaxStampBytes) {
    error = "rules or stamp too long";
    return std::nullopt;
  }
  for (const std::string& t : r.start.state.HighScores.Stamps) {
    if (t.size() > kMaxTableStampBytes) {
      error = "a stamp of the high-score table is too long";
      return std::nullopt;
    }
  }
  const DateTime& t = r.result.game_over;
  if (t.year < 0 || t.year > 65535) {
    error = "the clock's year is beyond the record's limits";
    return std::nullopt;
  }
  std::string body;
  const std::string start = StartBytes(r.start);
  PutU32(body, static_cast<std::uint32_t>(start.size()));
  body += start;
  PutU32(body, static_cast<std::uint32_t>(r.inputs.size()));
  body += r.inputs;
  for (std::uint64_t v : r.checks) PutU64(body, v);
  if (body.size() > kMaxBodyBytes ||
      body.size() > kMaxStateBytes + static_cast<std::size_t>(frames) * kMaxBodyBytesPerFrame) {
    error = "the game's inputs are beyond the record's limits";
    return std::nullopt;
  }

  std::string packed(ZSTD_compressBound(body.size()), '\0');
  const std::size_t n = ZSTD_compress(packed.data(), packed.size(), body.data(), body.size(), level);
  if (ZSTD_isError(n)) {
    error = std::string("compression failed: ") + ZSTD_getErrorName(n);
    return std::nullopt;
  }
  packed.resize(n);

  std::string o(kMagic);
  PutU16(o, kFormatVersion);
  PutU8(o, static_cast<std::uint8_t>(r.rules.size()));
  o += r.rules;
  PutU32(o, static_cast<std::uint32_t>(frames));
  PutI32(o, r.result.score);
  PutU16(o, static_cast<std::uint16_t>(t.year));
  for (int v : {t.month, t.day, t.hour, t.minute, t.second}) PutU8(o, static_cast<std::uint8_t>(v));
  PutU8(o, static_cast<std::uint8_t>(r.result.stamp.size()));
  o += r.result.stamp;
  PutU32(o, static_cast<std::uint32_t>(body.size()));
  PutU32(o, static_cast<std::uint32_t>(packed.size()));
  o += packed;
  if (o.size() > kMaxFileBytes) {
    error = "the record is beyond the file size limit";
    return std::nullopt;
  }
  return o;
}

std::optional<Record> DecodeRecord(std::string_view bytes, std::int64_t max_frames, std::string& reason) {
  const auto fail = [&](std::string why) -> std::optional<Record> {
    reason = std::move(why);
    return std::nullopt;
  };
  if (bytes.size() > kMaxFileBytes) return fail("larger than any record may be");
  if (bytes.size() < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic) {
    if (bytes.size() < kMagic.size() && kMagic.substr(0, bytes.size()) == bytes) return fail("truncated");
    return fail("not a game record");
  }
  Cursor c(bytes.substr(kMagic.size()));
  const std::uint16_t version = c.U16();
  if (!c.Ok()) return fail("truncated");
  if (version != kFormatVersion) return fail("unknown record format version " + std::to_string(version));
  Record r;
  const std::uint8_t rules_len = c.U8();
  if (rules_len == 0 || rules_len > kMaxRulesBytes)
    return c.Ok() ? fail("bad rules identifier") : fail("truncated");
  r.rules = std::string(c.Bytes(rules_len));
  if (!c.Ok()) return fail("truncated");
  if (r.rules != kRulesId) {
    const bool printable = std::all_of(r.rules.begin(), r.rules.end(), [](char ch) {
      return ch >= 0x20 && ch < 0x7f && ch != '"' && ch != '\\';
    });
    return fail(printable ? "unknown rules \"" + r.rules + "\"" : std::string("unknown rules"));
  }
  const std::uint32_t frames = c.U32();
  r.result.frames = frames;
  r.result.score = c.I32();
  DateTime& t = r.result.game_over;
  t.year = c.U16();
  t.month = c.U8();
  t.day = c.U8();
  t.hour = c.U8();
  t.minute = c.U8();
  t.second = c.U8();
  const std::uint8_t stamp_len = c.U8();
  r.result.stamp = std::string(c.Bytes(stamp_len));
  const std::uint32_t body_len = c.U32();
  const std::uint32_t packed_len = c.U32();
  if (!c.Ok()) return fail("truncated");
  if (frames < 1 || frames > kMaxFrames) return fail("claims " + std::to_string(frames) + " frames");
  if (frames > max_frames)
    return fail("claims " + std::to_string(frames) + " frames, more than the " + std::to_string(max_frames) +
                " allowed");
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 60)
    return fail("bad game-over time");
  const std::int64_t checks = CheckCount(frames);
  if (body_len > kMaxBodyBytes || body_len > kMaxStateBytes + std::size_t{frames} * kMaxBodyBytesPerFrame)
    return fail("claims a body of " + std::to_string(body_len) + " bytes");
  if (body_len < 8 + static_cast<std::uint64_t>(frames) + static_cast<std::uint64_t>(checks) * 8)
    return fail("claims a body too small for its frames");
  if (packed_len > c.Left()) return fail("truncated");
  if (packed_len < c.Left()) return fail("bytes after the end of the record");
  const std::string_view packed = c.Bytes(packed_len);

  // One zstd frame whose declared size is the body's.
  if (ZSTD_findFrameCompressedSize(packed.data(), packed.size()) != packed.size())
    return fail("truncated or damaged body");
  const unsigned long long declared = ZSTD_getFrameContentSize(packed.data(), packed.size());
  if (declared != body_len) return fail("damaged body");
  std::string body(body_len, '\0');
  const std::size_t n = ZSTD_decompress(body.data(), body.size(), packed.data(), packed.size());
  if (ZSTD_isError(n) || n != body_len) return fail("damaged body");

  Cursor b(body);
  const std::uint32_t start_len = b.U32();
  if (!b.Ok() || start_len > kMaxStateBytes || start_len > b.Left()) return fail("bad start state");
  if (!ReadStart(b.Bytes(start_len), r.start)) return fail("bad start state");
  if (r.start.state.ScreenState != kGameSetUp) return fail("the start state is not a game's set-up");
  if (!DropsInRange(r.start.state)) return fail("a drop of the start state out of range");
  const std::uint32_t inputs_len = b.U32();
  if (!b.Ok() || inputs_len > b.Left()) return fail("bad inputs");
  r.inputs = std::string(b.Bytes(inputs_len));
  if (b.Left() != static_cast<std::size_t>(checks) * 8) return fail("bad number of check values");
  r.checks.reserve(static_cast<std::size_t>(checks));
  for (std::int64_t i = 0; i < checks; ++i) r.checks.push_back(b.U64());

  // The inputs must hold exactly the frames claimed, each in the one form the
  // game writes: what they decode to, written again, gives back the bytes
  // read. So the same inputs have one stream only (no overlong number, no
  // list where a move form fits, no two moves in a row, no LagCount given
  // where a step says it).
  InputReader in(r.inputs, r.start.pointer_x, r.start.pointer_y);
  InputWriter canonical(r.start.pointer_x, r.start.pointer_y);
  std::vector<InputEvent> events;
  std::int32_t lag = 0;
  std::string why;
  std::size_t done = 0;
  for (std::uint32_t f = 1; f <= frames; ++f) {
    if (!in.Next(events, lag, why)) return fail("frame " + std::to_string(f) + ": " + why);
    for (const InputEvent& e : events) canonical.Event(e);
    const std::size_t read = r.inputs.size() - in.Left();
    if (!canonical.Frame(lag) || canonical.Bytes().size() != read ||
        canonical.Bytes().compare(done, read - done, r.inputs, done, read - done) != 0)
      return fail("frame " + std::to_string(f) + ": the input stream is not in its canonical form");
    done = read;
  }
  if (!in.AtEnd()) return fail("inputs after the last frame");
  return r;
}

std::string GameDigest(const Record& r, const GameState& set_up, std::uint32_t seed) {
  QuietShell shell;
  InputReader in(r.inputs, r.start.pointer_x, r.start.pointer_y);
  std::vector<InputEvent> events;
  std::int32_t lag = 0;
  std::string why;
  in.Next(events, lag, why);  // frame 1's, if any, are in the set-up state

  // The state frame 2 runs from: nothing reads the set-up frame's state
  // before frame 2's events (a move there sets the rag the set-up frame
  // left alone).
  GameState first = set_up;
  if (r.result.frames >= 2 && in.Next(events, lag, why)) {
    for (const InputEvent& e : events) ApplyEvent(first, e, shell);
  }
  std::string bytes;
  PutU8(bytes, static_cast<std::uint8_t>(r.rules.size()));
  bytes += r.rules;
  AppendState(bytes, first);
  PutU32(bytes, seed);
  PutU8(bytes, r.start.sound_ready ? 1 : 0);
  PutU32(bytes, static_cast<std::uint32_t>(r.result.frames));

  // The inputs of frames 3 on, by what they do. Between two frames of a game
  // that is not over the state is in play, and the handlers read only what
  // they set themselves or what no frame of play changes (the screen, the
  // play phase, the hover flags, DebugOverlay, the table). So they are
  // played on a probe that keeps only their own doings, and a frame counts
  // by the fields its events left changed: a click, a key that does
  // nothing, F1 twice or a move to where the rag already is leave none.
  // The LagCount is not hashed: only the logo animation reads it, a screen
  // no frame of a record reaches before game over. Moves are positions, so
  // where the pointer started does not count either.
  GameState& probe = first;
  for (std::string& t : probe.HighScores.Stamps) t.clear();  // no handler reads a stamp
  // Each frame leaves the state in play (the set-up frame an Alt+Up asked
  // for has run); the play phase stays as the set-up frame left it.
  probe.ScreenState = kPlay;
  std::string before, after;
  PutU8(before, probe.ScreenState);
  AppendAfterDrops(before, probe);
  for (std::int64_t f = 3; f <= r.result.frames && in.Next(events, lag, why); ++f) {
    if (events.empty()) continue;
    for (const InputEvent& e : events) ApplyEvent(probe, e, shell);
    after.clear();
    PutU8(after, probe.ScreenState);
    AppendAfterDrops(after, probe);
    probe.ScreenState = kPlay;
    if (after != before) {
      // What changed: the bytes between the longest run kept at the start
      // and the longest run kept at the end after it.
      const std::size_t head = static_cast<std::size_t>(
          std::mismatch(before.begin(), before.end(), after.begin(), after.end()).first - before.begin());
      const std::size_t tail = static_cast<std::size_t>(
          std::mismatch(before.rbegin(), before.rend() - static_cast<std::ptrdiff_t>(head), after.rbegin(),
                        after.rend() - static_cast<std::ptrdiff_t>(head))
              .first -
          before.rbegin());
      PutU32(bytes, static_cast<std::uint32_t>(f));
      PutU32(bytes, static_cast<std::uint32_t>(head));
      PutU32(bytes, static_cast<std::uint32_t>(tail));
      PutU32(bytes, static_cast<std::uint32_t>(after.size() - head - tail));
      bytes.append(after, head, after.size() - head - tail);
    }
    before.swap(after);
    before[0] = static_cast<char>(kPlay);
  }

  const auto md = Sha256(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : md) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

}  // namespace potamop::records
