// The word a page gives the visitor whose own submission it just entered
// ("登録しました。いま N 位です"). The submission's answer sends the visitor
// to the board with a token that names the new entry, lasts ten minutes and
// is signed with the board's own key, so that nobody can make a link that
// says so of an entry they did not enter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace potamop::ranking {

inline constexpr std::int64_t kAddedForUs = std::int64_t{10} * 60 * 1'000'000;

// "ID.EXPIRES.MAC": the entry, the second it stops counting (Unix time) and
// 16 bytes of HMAC-SHA256 of the two under `key`, in hexadecimal.
std::string AddedToken(std::string_view key, std::int64_t id, std::int64_t now_us);

// The entry a token names, while it lasts and when it was signed with `key`;
// else nullopt.
std::optional<std::int64_t> AddedEntry(std::string_view key, std::string_view token, std::int64_t now_us);

}  // namespace potamop::ranking
