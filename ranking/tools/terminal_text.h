// Text from the board (players' names and whatever else strangers wrote) as
// it may be written to an operator's terminal: nothing in it can move the
// cursor, change colours or turn the line around.
#pragma once

#include <string>
#include <string_view>

namespace potamop::ranking {

// The text with control characters (C0, DEL, C1), bidirectional controls
// (U+061C, U+200E-200F, U+202A-202E, U+2066-2069) and bytes that begin no
// UTF-8 written as escapes (\u{202e}, \xff), and a backslash or a double
// quote with one before it, so that it can stand inside double quotes.
std::string ForTerminal(std::string_view text);

}  // namespace potamop::ranking
