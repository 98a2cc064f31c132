// Shift-JIS (code page 932) text, as the ranking board reads stamps from the
// high-score file, turned into UTF-8 for the text canvas.
#pragma once

#include <string>
#include <string_view>

namespace potamop {

// Decodes code page 932. Every byte that does not decode becomes U+FFFD; a
// lead byte whose next byte cannot complete it gives one U+FFFD, and an
// ASCII next byte is then read on its own. Never throws.
std::string ShiftJisToUtf8(std::string_view bytes);

}  // namespace potamop
