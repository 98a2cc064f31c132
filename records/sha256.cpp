/*
 * Hashes with the processor's SHA-256 instructions where a run-time check finds them, and with
 * libmd elsewhere. The check's answer steers both the whole-string hash and the raw block
 * function. On the instruction path the whole 64-byte blocks are read straight from the caller's
 * memory, then a padded tail built on the stack goes through the same compression. Either path
 * takes the state as eight words, a to h.
 */
#include "records/sha256.h"

#include <sha2.h>  // libmd

#include <cstdint>
#include <cstring>

#include "records/sha256_constants.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define POTAMOP_SHA_INSTRUCTIONS 1
#endif

namespace potamop::records {

namespace {

#if POTAMOP_SHA_INSTRUCTIONS

// The processor's SHA-256 instructions (and the SSSE3 and SSE4.1 ones they
// come with), where it has them.
bool HasShaInstructions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  // Read out of c now, because the second query overwrites all four registers.
  const bool ssse3 = (c & bit_SSSE3) != 0, sse41 = (c & bit_SSE4_1) != 0;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return ssse3 && sse41 && (b & bit_SHA) != 0;
}

// Runs the compression function over `blocks` 64-byte blocks. The state
// lives in two registers as the instructions want it: ABEF and CDGH.
__attribute__((target("sha,ssse3,sse4.1"))) void Compress(std::uint32_t state[8], const unsigned char* data,
                                                          std::size_t blocks) {
  // Reverses the bytes in each 32-bit word, since SHA-256 reads its message big-endian: bytes 01
  // 02 03 04 become 0x01020304.
  const __m128i swap_bytes = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // The names list the words from the highest lane to the lowest, so dcba has a, state[0], in its
  // lowest.
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abef_before = abef, cdgh_before = cdgh;
    // w[k % 4] holds the schedule's words 4k .. 4k+3.
    __m128i w[4];
    for (int k = 0; k < 4; ++k)
      w[k] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k)), swap_bytes);
    for (int k = 0; k < 16; ++k) {
      __m128i m = _mm_add_epi32(
          w[k % 4], _mm_load_si128(reinterpret_cast<const __m128i*>(&kSha256RoundConstants[4 * k])));
      // Does two rounds with the low two words of m. The result is the new ABEF and the old ABEF
      // serves as the new CDGH, so the registers trade roles; the shuffle then brings down m's
      // upper words for the next two rounds.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, m);
      m = _mm_shuffle_epi32(m, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, m);
      // The pass at k = 11 makes words 60 to 63, the last that the 64 rounds use.
      if (k < 12) {
        // Words 4k+16 .. 4k+19 from 4k .. 4k+15, in the place of 4k .. 4k+3.
        __m128i next = _mm_sha256msg1_epu32(w[k % 4], w[(k + 1) % 4]);
        // Adds the word seven back from each new one: 4k+9 .. 4k+12, which straddle two registers.
        next = _mm_add_epi32(next, _mm_alignr_epi8(w[(k + 3) % 4], w[(k + 2) % 4], 4));
        w[k % 4] = _mm_sha256msg2_epu32(next, w[(k + 3) % 4]);
      }
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }

  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}

std::array<unsigned char, 32> Sha256WithInstructions(std::string_view bytes) {
  std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t whole = bytes.size() / 64;
  Compress(state, data, whole);
  // The rest, the 0x80 byte, zeros and the length in bits, big-endian: one
  // block or two.
  unsigned char tail[128] = {};
  const std::size_t rest = bytes.size() % 64;
  // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
  if (rest > 0) std::memcpy(tail, data + whole * 64, rest);
  tail[rest] = 0x80;
  // The 0x80 byte and the length need 9 places: 55 left-over bytes fill one block exactly, 56
  // spill into a second.
  const std::size_t tail_blocks = rest < 56 ? 1 : 2;
  const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
  for (int i = 0; i < 8; ++i) tail[tail_blocks * 64 - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  Compress(state, tail, tail_blocks);
  std::array<unsigned char, 32> out{};
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<unsigned char>(state[i] >> (24 - 8 * j));
  }
  return out;
}

#endif

}  // namespace

std::array<unsigned char, 32> Sha256Portable(std::string_view bytes) {
  SHA2_CTX ctx;
  SHA256Init(&ctx);
  SHA256Update(&ctx, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  std::array<unsigned char, 32> out{};
  SHA256Final(out.data(), &ctx);
  return out;
}

bool Sha256UsesInstructions() {
#if POTAMOP_SHA_INSTRUCTIONS
  // Initialized once, on the first call, even when several threads arrive together.
  static const bool has = HasShaInstructions();
  return has;
#else
  return false;
#endif
}

// Adds no padding or length, so the caller must finish the hash itself; zero blocks leave the
// state as it was.
void Sha256Blocks(std::uint32_t state[8], const unsigned char* data, std::size_t blocks) {
#if POTAMOP_SHA_INSTRUCTIONS
  if (Sha256UsesInstructions()) {
    Compress(state, data, blocks);
    return;
  }
#endif
  for (; blocks > 0; --blocks, data += 64) SHA256Transform(state, data);
}

std::array<unsigned char, 32> Sha256(std::string_view bytes) {
#if POTAMOP_SHA_INSTRUCTIONS
  if (Sha256UsesInstructions()) return Sha256WithInstructions(bytes);
#endif
  return Sha256Portable(bytes);
}

}  // namespace potamop::records
