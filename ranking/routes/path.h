// Addresses taken apart by name: the part of a path under a prefix
// ({base}/games/ + "12.png"), never by counting characters.
#pragma once

#include <optional>
#include <string_view>

namespace potamop::ranking {

// What follows `prefix` in `path`; nullopt when `path` does not begin with it.
inline std::optional<std::string_view> After(std::string_view path, std::string_view prefix) {
  if (!path.starts_with(prefix)) return std::nullopt;
  return path.substr(prefix.size());
}

// `text` cut at the first `mark`: what comes before it, and the rest from
// the mark on ("" when there is none). "12.png" at '.' is "12" and ".png".
struct Split {
  std::string_view head, tail;
};
inline Split SplitAt(std::string_view text, char mark) {
  const auto at = text.find(mark);
  if (at == std::string_view::npos) return {text, {}};
  return {text.substr(0, at), text.substr(at)};
}

}  // namespace potamop::ranking
