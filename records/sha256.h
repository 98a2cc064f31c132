// SHA-256 (FIPS 180-4) of a byte string: the records' check values and
// digests. Our own few lines, so the game links no cryptography library
// for them (loading one costs every start a millisecond).
#pragma once

#include <array>
#include <string_view>

namespace potamop::records {

std::array<unsigned char, 32> Sha256(std::string_view bytes);

}  // namespace potamop::records
