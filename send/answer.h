// What the ranking answers a record with, read from its JSON: the entry it
// made ({"id","place","score","verified"}) or its refusal ({"error":"…"}).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace potamop::send {

struct Entry {
  std::int64_t id = 0;
  std::int64_t place = 0;
  std::int64_t score = 0;
};

// The entry of a 201 answer; nullopt when the body is not a JSON object
// with a whole-number "id", "place" and "score".
std::optional<Entry> ReadEntry(std::string_view body);

// The "error" text of a refusal; nullopt when the body is not a JSON object
// with a string "error" (a page of a proxy, say).
std::optional<std::string> ReadRefusal(std::string_view body);

}  // namespace potamop::send
