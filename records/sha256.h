// SHA-256 of a byte string: the records' check values and digests. On a
// processor with SHA instructions they do the work (proving a record hashes
// its state every 60 frames, and libmd's C code was a third of a blind
// re-run); elsewhere libmd's, a small library of message digests: loading a
// whole cryptography library for this one function cost every start of the
// game a millisecond.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace potamop::records {

std::array<unsigned char, 32> Sha256(std::string_view bytes);

// Whether Sha256 uses the processor's instructions, and the same digest
// always from libmd (for the tests, which hold the two to each other).
bool Sha256UsesInstructions();
std::array<unsigned char, 32> Sha256Portable(std::string_view bytes);
// The same in plain C++ (records/sha256_plain.cpp): the browser's build
// of the records has neither the instructions nor libmd.
std::array<unsigned char, 32> Sha256Plain(std::string_view bytes);

// SHA-256's compression over `blocks` whole 64-byte blocks, as Sha256 does
// it (the processor's instructions or libmd's; plain C++ in the browser).
void Sha256Blocks(std::uint32_t state[8], const unsigned char* data, std::size_t blocks);
void Sha256PlainBlocks(std::uint32_t state[8], const unsigned char* data, std::size_t blocks);

// The SHA-256 of bytes that come in pieces, for a digest worked out frame by
// frame without keeping what it covers (records/sha256_plain.cpp).
class Sha256Stream {
 public:
  void Add(std::string_view bytes);
  // The hash of everything added so far; more may be added after.
  std::array<unsigned char, 32> Finish() const;

 private:
  std::uint32_t state_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  unsigned char block_[64] = {};
  std::size_t used_ = 0;      // bytes of block_ filled
  std::uint64_t length_ = 0;  // bytes added
};

}  // namespace potamop::records
