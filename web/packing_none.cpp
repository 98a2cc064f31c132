// The browser build reads records in their unpacked form only: it has no
// zstd, and packs nothing.
#include "records/packing.h"

namespace potamop::records {

base::Result<std::string> PackBody(std::string_view, int) {
  return base::Fail("records are not packed in the browser");
}

bool PackedBodyDeclares(std::string_view, std::size_t) { return false; }
bool UnpackBody(std::string_view, char*, std::size_t) { return false; }

}  // namespace potamop::records
