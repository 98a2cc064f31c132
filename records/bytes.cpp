/*
 * Writes varints and length-prefixed text, and reads varints back under the cursor's sticky
 * failure.
 */
#include "records/bytes.h"

namespace potamop::records {

void PutVar(std::string& o, std::uint64_t v) {
  while (v >= 0x80) {
    PutU8(o, static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  PutU8(o, static_cast<std::uint8_t>(v));
}

void PutText(std::string& o, std::string_view s) {
  PutU16(o, static_cast<std::uint16_t>(s.size()));
  o += s;
}

std::uint64_t Cursor::Var() {
  std::uint64_t v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    const std::uint8_t b = U8();
    if (!ok_) return 0;
    // The tenth byte has room for one bit, at shift 63, so a value above 1 would overflow.
    if (shift == 63 && b > 1) break;
    v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
    if ((b & 0x80) == 0) return v;
  }
  ok_ = false;
  return 0;
}

}  // namespace potamop::records
