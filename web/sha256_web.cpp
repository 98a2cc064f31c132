// The records' SHA-256 in the browser build: the plain C++ one.
#include "records/sha256.h"

namespace potamop::records {

std::array<unsigned char, 32> Sha256(std::string_view bytes) { return Sha256Plain(bytes); }
std::array<unsigned char, 32> Sha256Portable(std::string_view bytes) { return Sha256Plain(bytes); }
bool Sha256UsesInstructions() { return false; }
void Sha256Blocks(std::uint32_t state[8], const unsigned char* data, std::size_t blocks) {
  Sha256PlainBlocks(state, data, blocks);
}

}  // namespace potamop::records
