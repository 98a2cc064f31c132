#include "records/packing.h"

#include <zstd.h>

namespace potamop::records {

base::Result<std::string> PackBody(std::string_view body, int level) {
  std::string packed(ZSTD_compressBound(body.size()), '\0');
  const std::size_t n = ZSTD_compress(packed.data(), packed.size(), body.data(), body.size(), level);
  if (ZSTD_isError(n)) return base::Fail(std::string("compression failed: ") + ZSTD_getErrorName(n));
  packed.resize(n);
  return packed;
}

bool PackedBodyDeclares(std::string_view packed, std::size_t body_bytes) {
  return ZSTD_findFrameCompressedSize(packed.data(), packed.size()) == packed.size() &&
         ZSTD_getFrameContentSize(packed.data(), packed.size()) == body_bytes;
}

bool UnpackBody(std::string_view packed, char* body, std::size_t body_bytes) {
  // Straight into the body's own memory: zstd keeps no window of its own
  // when it writes the whole frame into one buffer, and writes nothing past
  // its end (a frame that would is an error).
  if (!PackedBodyDeclares(packed, body_bytes)) return false;
  const std::size_t n = ZSTD_decompress(body, body_bytes, packed.data(), packed.size());
  return !ZSTD_isError(n) && n == body_bytes;
}

}  // namespace potamop::records
