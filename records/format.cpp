#include "records/format.h"

#include <algorithm>

#include "game/game_state.h"
#include "records/bytes.h"
#include "records/packing.h"

namespace potamop::records {

namespace {

// Values the game itself never leaves in a drop that could then overflow
// its arithmetic; a start state with them is no game's.
bool DropsInRange(const GameState& s) {
  for (const Drop& d : s.Drops) {
    if (d.size < -1000 || d.size > 1000 || d.x < -100000 || d.x > 100000) return false;
  }
  return true;
}

}  // namespace

// --- the whole file ---
//
// Header (plain): magic, u16 version, u8 length + rules, u32 frames, i32
// score, game-over time (u16 year, u8 month, day, hour, minute, second), u8
// length + stamp, u32 body bytes, u32 packed bytes, then the packed body: one
// zstd frame of the start state (u32 length + bytes), the inputs (u32 length
// + bytes) and the check values (u64 each).

base::Result<std::string> EncodeRecord(const Record& r, int level) {
  const std::int64_t frames = r.result.frames;
  if (frames < 1 || frames > kMaxFrames)
    return base::Fail("a game of " + std::to_string(frames) + " frames is beyond the record's limits");
  if (static_cast<std::int64_t>(r.checks.size()) != CheckCount(frames))
    return base::Fail("the check values do not match the frames");
  if (r.rules.empty() || r.rules.size() > kMaxRulesBytes || r.result.stamp.size() > kMaxStampBytes)
    return base::Fail("rules or stamp too long");
  for (const std::string& t : r.start.state.HighScores.Stamps) {
    if (t.size() > kMaxTableStampBytes) return base::Fail("a stamp of the high-score table is too long");
  }
  const DateTime& t = r.result.game_over;
  if (t.year < 0 || t.year > 65535) return base::Fail("the clock's year is beyond the record's limits");
  std::string body;
  const std::string start = StartBytes(r.start);
  PutU32(body, static_cast<std::uint32_t>(start.size()));
  body += start;
  PutU32(body, static_cast<std::uint32_t>(r.inputs.size()));
  body += r.inputs;
  for (std::uint64_t v : r.checks) PutU64(body, v);
  if (body.size() > kMaxBodyBytes ||
      body.size() > kMaxStateBytes + static_cast<std::size_t>(frames) * kMaxBodyBytesPerFrame)
    return base::Fail("the game's inputs are beyond the record's limits");

  base::Result<std::string> packed = PackBody(body, level);
  if (!packed) return packed.failure();
  if (body.size() > kMaxUnpackRatio * packed->size() + kMaxStateBytes)
    return base::Fail("the game's inputs are beyond the record's limits");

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
  PutU32(o, static_cast<std::uint32_t>(packed->size()));
  o += *packed;
  if (o.size() > kMaxFileBytes) return base::Fail("the record is beyond the file size limit");
  return o;
}

namespace {

// The body as the file holds it: one zstd frame, or (in the unpacked form)
// the body itself; kEither tells them apart by the file.
enum class BodyForm { kPacked, kUnpacked, kEither };
constexpr std::string_view kZstdMagic{"\x28\xb5\x2f\xfd", 4};

BodyForm FormOf(Forms forms) { return forms == Forms::kPacked ? BodyForm::kPacked : BodyForm::kEither; }

// The header read and checked, and where the body lies in the file.
struct Header {
  RecordHeader fields;
  std::size_t prefix = 0;  // the file's bytes before the packed length
  std::string_view body;   // as the file holds it
  bool unpacked = false;   // the body as it is
};

base::Result<Header> ReadHeader(std::string_view bytes, std::int64_t max_frames, BodyForm form) {
  const auto fail = [](std::string why) -> base::Result<Header> { return base::Fail(std::move(why)); };
  if (bytes.size() > kMaxFileBytes) return fail("larger than any record may be");
  if (bytes.size() < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic) {
    if (bytes.size() < kMagic.size() && kMagic.substr(0, bytes.size()) == bytes) return fail("truncated");
    return fail("not a game record");
  }
  Cursor c(bytes.substr(kMagic.size()));
  const std::uint16_t version = c.U16();
  if (!c.Ok()) return fail("truncated");
  if (version != kFormatVersion) return fail("unknown record format version " + std::to_string(version));
  Header h;
  RecordHeader& r = h.fields;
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
  h.prefix = static_cast<std::size_t>(c.Pos() - bytes.data());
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
    return fail("claims a body of " + std::to_string(body_len) + " bytes for " + std::to_string(frames) +
                " frames");
  if (body_len < 8 + static_cast<std::uint64_t>(frames) + static_cast<std::uint64_t>(checks) * 8)
    return fail("claims a body too small for its frames");
  if (packed_len > c.Left()) return fail("truncated");
  if (packed_len < c.Left()) return fail("bytes after the end of the record");
  if (form == BodyForm::kEither)
    form = packed_len == body_len && !bytes.substr(h.prefix + 4).starts_with(kZstdMagic) ? BodyForm::kUnpacked
                                                                                         : BodyForm::kPacked;
  h.unpacked = form == BodyForm::kUnpacked;
  if (form == BodyForm::kUnpacked && packed_len != body_len) return fail("not unpacked");
  // Before anything is unpacked: a small file cannot make a reader allocate
  // and walk a large body.
  if (body_len > kMaxUnpackRatio * std::size_t{packed_len} + kMaxStateBytes)
    return fail("claims a body of " + std::to_string(body_len) + " bytes packed into " +
                std::to_string(packed_len));
  h.body = c.Bytes(packed_len);
  if (form == BodyForm::kPacked && !PackedBodyDeclares(h.body, body_len))
    return fail("truncated or damaged body");
  r.body_bytes = body_len;
  r.packed_bytes = packed_len;
  return h;
}

// The body's parts, checked in one pass over the body, where it lies: the
// start state read, the inputs and the check values as the body's bytes.
struct BodyParts {
  std::string_view inputs;
  std::string_view checks;
};

base::Status ReadBody(std::string_view body, std::int64_t frames, StartState& start, BodyParts& parts) {
  const auto fail = [](std::string why) -> base::Status { return base::Fail(std::move(why)); };
  Cursor b(body);
  const std::uint32_t start_len = b.U32();
  if (!b.Ok() || start_len > kMaxStateBytes || start_len > b.Left()) return fail("bad start state");
  if (!ReadStart(b.Bytes(start_len), start)) return fail("bad start state");
  if (start.state.ScreenState != kGameSetUp) return fail("the start state is not a game's set-up");
  if (!DropsInRange(start.state)) return fail("a drop of the start state out of range");
  const std::uint32_t inputs_len = b.U32();
  if (!b.Ok() || inputs_len > b.Left()) return fail("bad inputs");
  parts.inputs = b.Bytes(inputs_len);
  if (b.Left() != static_cast<std::size_t>(CheckCount(frames)) * 8) return fail("bad number of check values");
  parts.checks = b.Bytes(b.Left());

  // The inputs must hold exactly the frames claimed, each in the one form the
  // game writes: what they decode to, written again, gives back the bytes
  // read. So the same inputs have one stream only (no overlong number, no
  // list where a move form fits, no two moves in a row, no LagCount given
  // where a step says it). Each frame is written again on its own, so
  // nothing of the stream is held twice.
  InputReader in(parts.inputs, start.pointer_x, start.pointer_y);
  InputWriter canonical(start.pointer_x, start.pointer_y);
  std::vector<InputEvent> events;
  std::int32_t lag = 0;
  std::string why;
  std::size_t done = 0;
  for (std::int64_t f = 1; f <= frames; ++f) {
    if (!in.Next(events, lag, why)) return fail("frame " + std::to_string(f) + ": " + why);
    // What came before the set-up frame is in the start state; a record
    // holds its game from its set-up on.
    if (f == 1 && !events.empty()) return fail("frame 1: inputs before the game's set-up");
    for (const InputEvent& e : events) canonical.Event(e);
    const std::size_t read = parts.inputs.size() - in.Left();
    if (!canonical.Frame(lag) || parts.inputs.substr(done, read - done) != canonical.Bytes())
      return fail("frame " + std::to_string(f) + ": the input stream is not in its canonical form");
    canonical.ForgetBytes();
    done = read;
  }
  if (!in.AtEnd()) return fail("inputs after the last frame");
  return {};
}

std::vector<std::uint64_t> CheckValues(std::string_view bytes) {
  Cursor c(bytes);
  std::vector<std::uint64_t> v(bytes.size() / 8);
  for (std::uint64_t& x : v) x = c.U64();
  return v;
}

// The record from its header and its body's parts; the inputs taken from
// `body`, which holds them (a string of the body, or of the inputs alone).
Record Assemble(RecordHeader&& h, StartState&& start, const BodyParts& parts, std::string&& body) {
  Record r;
  r.rules = std::move(h.rules);
  r.result = std::move(h.result);
  r.start = std::move(start);
  r.checks = CheckValues(parts.checks);
  // The inputs moved to the front of the body's own memory: no copy of them
  // is made, and the string keeps the rest of the body's room (the start
  // state and the check values, a small part of it).
  const std::size_t at = static_cast<std::size_t>(parts.inputs.data() - body.data());
  const std::size_t n = parts.inputs.size();
  body.erase(0, at);
  body.resize(n);
  r.inputs = std::move(body);
  return r;
}

}  // namespace

base::Result<RecordHeader> CheckRecordHeader(std::string_view bytes, std::int64_t max_frames, Forms forms) {
  base::Result<Header> h = ReadHeader(bytes, max_frames, FormOf(forms));
  if (!h) return h.failure();
  return std::move(h->fields);
}

base::Result<Record> DecodeRecord(std::string_view bytes, std::int64_t max_frames, Forms forms) {
  base::Result<Header> h = ReadHeader(bytes, max_frames, FormOf(forms));
  if (!h) return h.failure();
  if (h->unpacked) return DecodeUnpackedRecord(bytes, max_frames);
  std::string body(h->fields.body_bytes, '\0');
  if (!UnpackBody(h->body, body.data(), body.size())) return base::Fail("truncated or damaged body");
  StartState start;
  BodyParts parts;
  if (base::Status read = ReadBody(body, h->fields.result.frames, start, parts); !read) return read.failure();
  return Assemble(std::move(h->fields), std::move(start), parts, std::move(body));
}

base::Result<std::string> UnpackRecordFile(std::string_view bytes, std::int64_t max_frames, Forms forms) {
  base::Result<Header> h = ReadHeader(bytes, max_frames, FormOf(forms));
  if (!h) return h.failure();
  if (h->unpacked) {
    StartState start;
    BodyParts parts;
    if (base::Status read = ReadBody(h->body, h->fields.result.frames, start, parts); !read)
      return read.failure();
    return std::string(bytes);
  }
  // The header as it stands, the body's length as its packed length, then
  // the body unpacked in place.
  const std::size_t at = h->prefix + 4;
  std::string o(at + h->fields.body_bytes, '\0');
  o.replace(0, h->prefix, bytes.substr(0, h->prefix));
  BytesInPlace(o.data() + h->prefix).U32(static_cast<std::uint32_t>(h->fields.body_bytes));
  if (!UnpackBody(h->body, o.data() + at, h->fields.body_bytes))
    return base::Fail("truncated or damaged body");
  StartState start;
  BodyParts parts;
  if (base::Status read = ReadBody(std::string_view(o).substr(at), h->fields.result.frames, start, parts);
      !read)
    return read.failure();
  return o;
}

base::Result<Record> DecodeUnpackedRecord(std::string_view bytes, std::int64_t max_frames) {
  base::Result<Header> h = ReadHeader(bytes, max_frames, BodyForm::kUnpacked);
  if (!h) return h.failure();
  StartState start;
  BodyParts parts;
  if (base::Status read = ReadBody(h->body, h->fields.result.frames, start, parts); !read)
    return read.failure();
  std::string inputs(parts.inputs);
  const BodyParts own{inputs, parts.checks};
  return Assemble(std::move(h->fields), std::move(start), own, std::move(inputs));
}

}  // namespace potamop::records
