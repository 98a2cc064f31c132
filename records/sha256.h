// SHA-256 of a byte string: the records' check values and digests. libmd's,
// a small library of message digests: loading a whole cryptography library
// for this one function cost every start of the game a millisecond.
#pragma once

#include <array>
#include <string_view>

namespace potamop::records {

std::array<unsigned char, 32> Sha256(std::string_view bytes);

}  // namespace potamop::records
