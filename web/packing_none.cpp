// The browser builds have no zstd: they read records in the unpacked form
// only, and write them so. A body "packed" here is the body itself, so the
// file EncodeRecord makes is the unpacked form (packed length equal to the
// body's), which the ranking takes as it takes a packed one.
#include "records/packing.h"

namespace potamop::records {

base::Result<std::string> PackBody(std::string_view body, int) { return std::string(body); }

bool PackedBodyDeclares(std::string_view, std::size_t) { return false; }
bool UnpackBody(std::string_view, char*, std::size_t) { return false; }

}  // namespace potamop::records
