// The record format's bytes: little-endian numbers, LEB128 varints and
// zigzag signs appended to a string, and a cursor that reads them back
// within bounds. Nothing here knows the game.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace potamop::records {

// --- writing ---
inline void PutU8(std::string& o, std::uint8_t v) { o.push_back(static_cast<char>(v)); }
inline void PutU16(std::string& o, std::uint16_t v) {
  PutU8(o, static_cast<std::uint8_t>(v));
  PutU8(o, static_cast<std::uint8_t>(v >> 8));
}
inline void PutU32(std::string& o, std::uint32_t v) {
  char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
  o.append(b, 4);
}
inline void PutU64(std::string& o, std::uint64_t v) {
  char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(v >> (8 * i));
  o.append(b, 8);
}
inline void PutI32(std::string& o, std::int32_t v) { PutU32(o, static_cast<std::uint32_t>(v)); }
inline void PutF64(std::string& o, double v) { PutU64(o, std::bit_cast<std::uint64_t>(v)); }
// LEB128: seven bits a byte, low bits first, the top bit set on all but the last.
void PutVar(std::string& o, std::uint64_t v);
// u16 length, then the bytes (at most 65535 of them).
void PutText(std::string& o, std::string_view s);

// Signed numbers as unsigned ones, small magnitudes small: 0, -1, 1, -2, ...
constexpr std::uint64_t ZigZag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
constexpr std::int64_t UnZigZag(std::uint64_t v) {
  return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

constexpr bool FitsI32(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// Writing into room made beforehand, a word at a time: for the state's
// bytes, hashed every 60 frames of a re-run and for every frame's inputs in
// a digest. The caller makes room for every byte written.
class BytesInPlace {
 public:
  explicit BytesInPlace(char* at) : p_(at) {}
  void U8(std::uint8_t v) { *p_++ = static_cast<char>(v); }
  void U16(std::uint16_t v) { Store(v, 2); }
  void U32(std::uint32_t v) { Store(v, 4); }
  void U64(std::uint64_t v) { Store(v, 8); }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F64(double v) { U64(std::bit_cast<std::uint64_t>(v)); }
  // As PutText: u16 length, then every byte.
  void Text(std::string_view s) {
    U16(static_cast<std::uint16_t>(s.size()));
    if (!s.empty()) std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }
  char* Pos() const { return p_; }

 private:
  void Store(std::uint64_t v, int n) {
    char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(v >> (8 * i));
    std::memcpy(p_, b, static_cast<std::size_t>(n));
    p_ += n;
  }
  char* p_;
};

// --- reading with bounds; the first failure sticks and every later read gives 0 ---
class Cursor {
 public:
  Cursor(const char* p, const char* end) : p_(p), end_(end) {}
  explicit Cursor(std::string_view s) : Cursor(s.data(), s.data() + s.size()) {}
  bool Ok() const { return ok_; }
  bool AtEnd() const { return p_ == end_; }
  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
  const char* Pos() const { return p_; }
  void Fail() { ok_ = false; }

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
  // A LEB128 of at most 10 bytes that fits 64 bits.
  std::uint64_t Var();
  // 0 or 1; any other byte fails.
  bool Bool() {
    const std::uint8_t b = U8();
    if (b > 1) ok_ = false;
    return b == 1;
  }
  std::string_view Bytes(std::size_t n) {
    if (!Need(n)) return {};
    std::string_view s(p_, n);
    p_ += n;
    return s;
  }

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

}  // namespace potamop::records
