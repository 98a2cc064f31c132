// SHA-256 in plain C++, for the browser's build of the records, which has
// neither the processor's instructions nor libmd.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "records/sha256.h"
#include "records/sha256_constants.h"

namespace potamop::records {

namespace {

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined.
constexpr std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void Compress(std::uint32_t h[8], const unsigned char* block) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a byte of 0x80 or
    // more shifted by 24 would not fit.
    w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
           std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  // k is the eighth working variable here, as h already names the state.
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t t1 =
        k + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kSha256RoundConstants[i] + w[i];
    const std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The order matters: each variable is overwritten only after its old value has moved on, and e
    // takes d + t1 before d changes.
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // Adding to the old state, not replacing it, chains this block to those before it.
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += k;
}

}  // namespace

void Sha256PlainBlocks(std::uint32_t state[8], const unsigned char* data, std::size_t blocks) {
  for (; blocks > 0; --blocks, data += 64) Compress(state, data);
}

std::array<unsigned char, 32> Sha256Plain(std::string_view bytes) {
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  for (; left >= 64; left -= 64, p += 64) Compress(h, p);
  // The tail, the 0x80 byte and the length in bits: one block or two.
  unsigned char tail[128] = {};
  for (std::size_t i = 0; i < left; ++i) tail[i] = p[i];
  tail[left] = 0x80;
  // With 60 bytes left, the 0x80 byte and the 8 length bytes would reach 69, so a second block is
  // used and the length ends at tail[127].
  const std::size_t blocks = left < 56 ? 1 : 2;
  const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
  for (int i = 0; i < 8; ++i) tail[blocks * 64 - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  for (std::size_t i = 0; i < blocks; ++i) Compress(h, tail + 64 * i);
  std::array<unsigned char, 32> out{};
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<unsigned char>(h[i] >> (24 - 8 * j));
  }
  return out;
}

// Tops up a part-filled block first, then compresses whole blocks straight from the input and
// keeps the rest. With used_ at 50, adding 100 bytes fills the block with 14, compresses 64 more
// and leaves used_ at 22.
void Sha256Stream::Add(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  length_ += left;
  if (used_ > 0) {
    const std::size_t n = std::min(left, sizeof block_ - used_);
    std::memcpy(block_ + used_, p, n);
    used_ += n;
    p += n;
    left -= n;
    // Still short of a block, so the input is used up. Between calls used_ therefore stays below
    // 64.
    if (used_ < sizeof block_) return;
    Sha256Blocks(state_, block_, 1);
    used_ = 0;
  }
  const std::size_t whole = left / 64;
  if (whole > 0) Sha256Blocks(state_, p, whole);
  p += whole * 64;
  left -= whole * 64;
  if (left > 0) std::memcpy(block_, p, left);
  used_ = left;
}

std::array<unsigned char, 32> Sha256Stream::Finish() const {
  // Pads and compresses a copy, which leaves state_ and block_ unchanged so that Add can go on
  // afterwards.
  std::uint32_t h[8];
  std::memcpy(h, state_, sizeof h);
  // The rest, the 0x80 byte, zeros and the length in bits: one block or two.
  unsigned char tail[128] = {};
  std::memcpy(tail, block_, used_);
  tail[used_] = 0x80;
  const std::size_t blocks = used_ < 56 ? 1 : 2;
  const std::uint64_t bits = length_ * 8;
  for (int i = 0; i < 8; ++i) tail[blocks * 64 - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  Sha256Blocks(h, tail, blocks);
  std::array<unsigned char, 32> out{};
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<unsigned char>(h[i] >> (24 - 8 * j));
  }
  return out;
}

}  // namespace potamop::records
