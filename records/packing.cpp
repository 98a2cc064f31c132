/*
 * Packs a body into one zstd frame and unpacks it again for a caller that knows the body's length,
 * which the frame's own header must repeat before any memory is set aside.
 */
#include "records/packing.h"

#include <zstd.h>

namespace potamop::records {

std::optional<std::string> PackBody(std::string_view body, int level, std::string& error) {
  std::string packed(ZSTD_compressBound(body.size()), '\0');
  const std::size_t n = ZSTD_compress(packed.data(), packed.size(), body.data(), body.size(), level);
  if (ZSTD_isError(n)) {
    error = std::string("compression failed: ") + ZSTD_getErrorName(n);
    return std::nullopt;
  }
  packed.resize(n);
  return packed;
}

bool UnpackBody(std::string_view packed, std::size_t body_bytes, std::string& body) {
  // One zstd frame whose declared size is the body's.
  if (ZSTD_findFrameCompressedSize(packed.data(), packed.size()) != packed.size()) return false;
  // An undeclared or unreadable size comes back as a huge value, which no real body length equals.
  if (ZSTD_getFrameContentSize(packed.data(), packed.size()) != body_bytes) return false;
  body.assign(body_bytes, '\0');
  const std::size_t n = ZSTD_decompress(body.data(), body.size(), packed.data(), packed.size());
  return !ZSTD_isError(n) && n == body_bytes;
}

}  // namespace potamop::records
