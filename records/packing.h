// Packing a record's body: zstd in the game and its tools; the browser's
// viewer reads only the unpacked form and packs nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace potamop::records {

// The body packed at `level`, or the reason it could not be.
base::Result<std::string> PackBody(std::string_view body, int level);
// Whether `packed` is one whole zstd frame, with nothing after it, that
// declares `body_bytes` bytes of content: read from the frame's own headers
// (one per block of up to 128 KiB), nothing unpacked.
bool PackedBodyDeclares(std::string_view packed, std::size_t body_bytes);
// Unpacks such a frame into the `body_bytes` bytes at `body`, in one pass and
// never beyond them; false for a frame that is damaged or of another size.
bool UnpackBody(std::string_view packed, char* body, std::size_t body_bytes);

}  // namespace potamop::records
