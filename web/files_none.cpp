/*
 * Defines both functions with empty results, so callers link without embedded files.
 */
#include "web/files.h"

namespace potamop::web {

std::span<const File> ViewerFiles() { return {}; }
std::string_view FilesVersion() { return {}; }

}  // namespace potamop::web
