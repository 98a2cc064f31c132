#include "records/sha256.h"

#include <sha2.h>  // libmd

#include <cstdint>

namespace potamop::records {

std::array<unsigned char, 32> Sha256(std::string_view bytes) {
  SHA2_CTX ctx;
  SHA256Init(&ctx);
  SHA256Update(&ctx, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  std::array<unsigned char, 32> out{};
  SHA256Final(out.data(), &ctx);
  return out;
}

}  // namespace potamop::records
