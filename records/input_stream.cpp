/*
 * Packs each frame's handler calls and LagCount into a few bytes, and unpacks them again. The
 * writer holds events back until the frame closes, then writes one head byte, the LagCount if the
 * head cannot express it, and the events. Moves and the LagCount are stored as differences from
 * the previous ones, so writer and reader must start from the same pointer position and go through
 * the frames in order from the first. The reader accepts some streams the writer would not
 * produce; DecodeRecord finds those by writing the events again.
 */
#include "records/input_stream.h"

#include <limits>

#include "platform/keys.h"
#include "records/bytes.h"

namespace potamop::records {

namespace {

// Frame byte: bits 0-1 the LagCount (same, one more, one less, or a varint
// follows), bit 2 one short move (dx, dy in -8..7, one byte), bit 3 one move
// as two zigzag varints, bit 4 a list of events; at most one of bits 2-4.
constexpr std::uint8_t kLagSame = 0, kLagUp = 1, kLagDown = 2, kLagGiven = 3;
constexpr std::uint8_t kShortMove = 1 << 2, kLongMove = 1 << 3, kEventList = 1 << 4;

// Writes one entry of an event list: the kind byte, then what that kind carries. A move updates px
// and py, so a second move in the same list is relative to the first.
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

// Inverse of the move in PutEvent, x before y. px and py change only once both coordinates are
// known to fit.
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

}  // namespace

// Only the last pending event is merged: move, click, move stays three events, so the click keeps
// its place between the two positions.
void InputWriter::Event(const InputEvent& e) {
  if (e.kind == InputEvent::Kind::kMove && !pending_.empty() &&
      pending_.back().kind == InputEvent::Kind::kMove) {
    pending_.back() = e;  // the later move sets the same fields afresh
    return;
  }
  pending_.push_back(e);
}

// A refused frame writes nothing and leaves the LagCount and frame count alone, but its events are
// dropped.
bool InputWriter::Frame(std::int32_t lag) {
  if (pending_.size() > static_cast<std::size_t>(kMaxEventsPerFrame) || lag < 0) {
    pending_.clear();
    return false;
  }
  // The first frame has no predecessor, so its LagCount is written out even when it is 0. The sums
  // below are 64-bit because lag_ + 1 could overflow.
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
  // A frame without events whose LagCount is unchanged is this one byte, 0.
  PutU8(out_, head);
  if ((head & 3) == kLagGiven) PutVar(out_, static_cast<std::uint32_t>(lag));
  if (head & kShortMove) {
    // Each difference is shifted into 0..15 to fill half a byte: dx 3, dy -2 gives 11 and 6, the
    // byte 0xB6.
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

// Works on a cursor of its own; the stream position and LagCount advance only when the whole frame
// was read. After a failure events may hold part of the frame and the pointer may have moved, so
// reading cannot resume there.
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
  // Also catches a step below 0 or past the maximum, and a varint that turned negative in the
  // cast.
  if (next_lag < 0 || next_lag > std::numeric_limits<std::int32_t>::max())
    return fail("a LagCount out of range");
  if (head & kShortMove) {
    const std::uint8_t b = c.U8();
    InputEvent e;
    e.kind = InputEvent::Kind::kMove;
    // 0xB6 gives back 11 - 8 = 3 and 6 - 8 = -2.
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
    // Every event takes at least its kind byte, so a count above the bytes left cannot be true. An
    // empty list is refused, as a frame without events has no list bit.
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
          // The key is tested before it is narrowed; otherwise 0x10041 would pass as 0x41.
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

}  // namespace potamop::records
