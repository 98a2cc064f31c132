/*
 * Turns a game state, alone or inside a start state, into bytes and back. Writing and reading both
 * walk ForEachStateField and choose the encoding from each field's type at compile time, so their
 * order cannot drift apart. Reading does not stop at a bad value: the cursor holds the failure and
 * ReadStart asks for it once at the end.
 */
#include "records/state_fields.h"

#include <type_traits>

#include "records/bytes.h"

namespace potamop::records {

namespace {

// decltype of a walked field is a reference, const when writing, so both are stripped before
// comparing.
template <typename T, typename U>
constexpr bool kIs = std::is_same_v<std::remove_cvref_t<T>, U>;

// A field of a kind the list may not hold stops the build here.
template <typename T>
struct UnknownField : std::false_type {};

}  // namespace

void AppendState(std::string& o, const GameState& s, StateFields which) {
  // The size first, so that the bytes go straight into their place.
  std::size_t size = 0;
  ForEachStateField(
      s,
      [&size](const auto& f) {
        using F = decltype(f);
        if constexpr (kIs<F, std::string>) {
          // Two bytes of length, then the text: a 19-character stamp takes 21.
          size += 2 + f.size();
        } else if constexpr (kIs<F, bool>) {
          size += 1;
        } else {
          size += sizeof f;
        }
      },
      which);
  // Existing content stays in front: StartBytes has already put 13 bytes there, so its state
  // begins at 13.
  const std::size_t at = o.size();
  o.resize(at + size);
  // The sizes summed above must match what is written below, type for type, or the writes miss the
  // space made for them.
  BytesInPlace out(o.data() + at);
  ForEachStateField(
      s,
      [&out](const auto& f) {
        using F = decltype(f);
        if constexpr (kIs<F, std::uint8_t>) {
          out.U8(f);
        } else if constexpr (kIs<F, std::int32_t>) {
          out.I32(f);
        } else if constexpr (kIs<F, double>) {
          out.F64(f);
        } else if constexpr (kIs<F, bool>) {
          out.U8(f ? 1 : 0);
        } else if constexpr (kIs<F, std::string>) {
          out.Text(f);
        } else {
          static_assert(UnknownField<F>::value, "a state field of a kind the record cannot hold");
        }
      },
      which);
}

void ReadState(Cursor& c, GameState& s) {
  ForEachStateField(s, [&c](auto& f) {
    using F = decltype(f);
    if constexpr (kIs<F, std::uint8_t>) {
      f = c.U8();
    } else if constexpr (kIs<F, std::int32_t>) {
      f = c.I32();
    } else if constexpr (kIs<F, double>) {
      f = c.F64();
    } else if constexpr (kIs<F, bool>) {
      f = c.Bool();
    } else if constexpr (kIs<F, std::string>) {
      const std::uint16_t n = c.U16();
      if (n > kMaxTableStampBytes) c.Fail();
      f = std::string(c.Bytes(n));
    } else {
      static_assert(UnknownField<F>::value, "a state field of a kind the record cannot hold");
    }
  });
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

// On false, start may already be partly overwritten, so its values must not be used.
bool ReadStart(std::string_view bytes, StartState& start) {
  Cursor c(bytes);
  start.seed = c.U32();
  start.sound_ready = c.Bool();
  start.pointer_x = c.I32();
  start.pointer_y = c.I32();
  ReadState(c, start.state);
  return c.Ok() && c.AtEnd();
}

}  // namespace potamop::records
