// SHA-256 of a byte string: the records' check values and digests. On a
// processor with SHA instructions they do the work (proving a record hashes
// its state every 60 frames, and libmd's C code was a third of a blind
// re-run); elsewhere libmd's, a small library of message digests: loading a
// whole cryptography library for this one function cost every start of the
// game a millisecond.
#pragma once

#include <array>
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

}  // namespace potamop::records
