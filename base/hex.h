// Hexadecimal digits, read one at a time, and bytes written as them.
#pragma once

#include <cstddef>
#include <string>

namespace potamop::base {

// The value of a hexadecimal digit of either case; -1 for any other char.
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The digit of a value 0 to 15: lower case, or upper case as percent
// escapes are written.
constexpr char HexDigitOf(unsigned value, bool upper = false) {
  return (upper ? "0123456789ABCDEF" : "0123456789abcdef")[value & 15];
}

// Bytes as lower-case hexadecimal, two digits each, the high one first.
inline std::string Hex(const unsigned char* bytes, std::size_t count) {
  std::string hex;
  hex.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    hex += HexDigitOf(bytes[i] >> 4);
    hex += HexDigitOf(bytes[i]);
  }
  return hex;
}

}  // namespace potamop::base
