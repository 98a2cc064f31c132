/*
 * Turns a page cursor into four decimal numbers joined by dots and back, in the order score, time,
 * id, offset; both functions must keep that order. Score 1200, time 5, id 7 and offset 10 give
 * "1200.5.7.10".
 */
#include "ranking/board/cursor.h"

#include <array>
#include <charconv>

namespace potamop::ranking {

std::string EncodeCursor(const PageCursor& c) {
  return std::to_string(c.score) + "." + std::to_string(c.submitted_us) + "." + std::to_string(c.id) + "." +
         std::to_string(c.offset);
}

namespace {
constexpr std::int64_t kMostOffset = 1'000'000'000'000;
}  // namespace

std::optional<PageCursor> DecodeCursor(std::string_view token) {
  std::array<std::int64_t, 4> v{};
  const char* p = token.data();
  const char* const end = token.data() + token.size();
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) {
      if (p == end || *p != '.') return std::nullopt;
      ++p;
    }
    const auto [next, error] = std::from_chars(p, end, v[i]);
    if (error != std::errc() || next == p) return std::nullopt;
    p = next;
  }
  // No board holds a trillion entries: an offset beyond is no page's.
  if (p != end || v[0] < 0 || v[0] > INT32_MAX || v[3] < 0 || v[3] > kMostOffset) return std::nullopt;
  return PageCursor{static_cast<std::int32_t>(v[0]), v[1], v[2], v[3]};
}

}  // namespace potamop::ranking
