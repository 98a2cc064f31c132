/*
 * Answers with an empty span, so no embedded arrays are needed.
 */
#include "web/files.h"

namespace potamop::web {

std::span<const File> ViewerFiles() { return {}; }

}  // namespace potamop::web
