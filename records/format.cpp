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

  std::optional<std::string> packed = PackBody(body, level, error);
  if (!packed) return std::nullopt;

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
  if (o.size() > kMaxFileBytes) {
    error = "the record is beyond the file size limit";
    return std::nullopt;
  }
  return o;
}

namespace {

// The body as the file holds it: one zstd frame, or (in the unpacked form)
// the body itself; kEither tells them apart.
enum class BodyForm { kPacked, kUnpacked, kEither };
constexpr std::string_view kZstdMagic{"\x28\xb5\x2f\xfd", 4};

// What DecodeRecord reads; for the unpacked form, also the header's length
// up to the packed length and the body unpacked.
std::optional<Record> Decode(std::string_view bytes, std::int64_t max_frames, std::string& reason,
                             BodyForm form, std::size_t* header_bytes = nullptr,
                             std::string* body_out = nullptr) {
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

  if (header_bytes != nullptr) *header_bytes = static_cast<std::size_t>(packed.data() - bytes.data()) - 4;
  std::string body;
  if (form == BodyForm::kEither)
    form =
        packed_len == body_len && !packed.starts_with(kZstdMagic) ? BodyForm::kUnpacked : BodyForm::kPacked;
  if (form == BodyForm::kUnpacked) {
    if (packed_len != body_len) return fail("not unpacked");
    body = std::string(packed);
  } else if (!UnpackBody(packed, body_len, body)) {
    return fail("truncated or damaged body");
  }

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
  if (body_out != nullptr) *body_out = std::move(body);
  return r;
}

}  // namespace

std::optional<Record> DecodeRecord(std::string_view bytes, std::int64_t max_frames, std::string& reason) {
  return Decode(bytes, max_frames, reason, BodyForm::kPacked);
}

std::optional<std::string> UnpackRecordFile(std::string_view bytes, std::int64_t max_frames,
                                            std::string& reason) {
  std::size_t header = 0;
  std::string body;
  if (!Decode(bytes, max_frames, reason, BodyForm::kEither, &header, &body)) return std::nullopt;
  std::string o(bytes.substr(0, header));
  PutU32(o, static_cast<std::uint32_t>(body.size()));
  o += body;
  return o;
}

std::optional<Record> DecodeUnpackedRecord(std::string_view bytes, std::int64_t max_frames,
                                           std::string& reason) {
  return Decode(bytes, max_frames, reason, BodyForm::kUnpacked);
}

std::optional<Record> DecodeRecordOfEitherForm(std::string_view bytes, std::int64_t max_frames,
                                               std::string& reason) {
  return Decode(bytes, max_frames, reason, BodyForm::kEither);
}

}  // namespace potamop::records
