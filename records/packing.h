// Packing a record's body: zstd in the game and its tools; the browser's
// viewer reads only the unpacked form and packs nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace potamop::records {

// The body packed at `level`; nothing on failure, with the reason.
std::optional<std::string> PackBody(std::string_view body, int level, std::string& error);
// Unpacks one whole frame declaring exactly `body_bytes` into `body`; false
// for a frame that is truncated, damaged, followed by more bytes or of
// another size.
bool UnpackBody(std::string_view packed, std::size_t body_bytes, std::string& body);

}  // namespace potamop::records
